#pragma once

#include "gui/game/CommandTarget.h"

#include "core/Object.h"

#include <cstdint>
#include <vector>

namespace QN {
class CEvent;
class CMouseEvent;
}

namespace GGL {
class IGLGUIInterface;
}

namespace GGUI {

class C3DViewHandler;
class CManager;

// A mouse state of the 3D view. The handler makes states through the class
// factory and owns the current one; a state changes the state only through
// the handler's RequestState. A script callback may switch states from
// inside a state's call: the handler keeps the replaced state alive until
// the call returns, and the state then leaves everything to the new one.
// The shared behaviour: nothing consumed, no target accepted, nothing sent.
class CState : public QN::IObject {
public:
    void SetHandler(C3DViewHandler* handler) { m_handler = handler; }
    C3DViewHandler* GetHandler() const { return m_handler; }
    // False once a script callback of the state made another state current.
    bool IsCurrent() const;

    // True when the event was consumed.
    virtual bool OnEvent(const QN::CEvent& /*event*/) { return false; }
    virtual void OnEnter(const SStateParameters* /*parameters*/) {}
    // True when the state gave way.
    virtual bool Cancel() { return false; }
    virtual const char* GetName() const = 0;
    // The selection changed; `idReplaced` when only an entity id was renewed.
    virtual void OnSelectionChanged(bool idReplaced);
    // Whether the target suits the actor (0: the last selected entity).
    virtual bool CheckTarget(const SCommandTarget& /*target*/, uint32_t /*actor*/) { return false; }
    // Runs the command for one actor (none: the last selected entity); true when a command was given.
    virtual bool Execute(const SCommandTarget& /*target*/, SActorRecord* /*actor*/) { return false; }
    // The target under a screen pixel.
    virtual void PickTarget(SCommandTarget& target, int32_t x, int32_t y);
    virtual void OnMouseMove(int32_t /*x*/, int32_t /*y*/) {}
    // Asks for the selection state at the next update; true.
    virtual bool ReturnToSelection();
    // The one actor a command state is bound to; 0 for any.
    virtual uint32_t GetFixedActor() const { return 0; }
    // True for the states aimed at a ground position.
    virtual bool AimsAtPosition() const { return false; }

protected:
    CManager& Manager() const;
    GGL::IGLGUIInterface* Logic() const;
    // The ground under the pixel: the terrain, or in snow weather the ice
    // when it lies higher; false when the ray hits nothing.
    bool PickPosition(int32_t x, int32_t y, float hit[3]) const;

private:
    C3DViewHandler* m_handler = nullptr;
};

// The base of the building placement and the command states: a mouse move
// goes to OnMouseMove, a left click picks and checks the target and runs the
// state for the selection, a right click cancels.
class CBasicState : public CState {
public:
    bool OnEvent(const QN::CEvent& event) override;
    bool Cancel() override { return ReturnToSelection(); }
};

// A state that aims one command, optionally bound to one actor.
class CCommandState : public CBasicState {
public:
    uint32_t GetFixedActor() const override { return m_fixedActor; }
    void SetFixedActor(uint32_t actor) { m_fixedActor = actor; }

protected:
    // The actor a check or an execute is about: the given one, else the last selected entity.
    uint32_t ActorOf(uint32_t actor) const;
    uint32_t ActorOf(const SActorRecord* actor) const;
    // The controlled player of the manager.
    int32_t Controlled() const;
    // The target's player is not 0, not the controlled player, and hostile (diplomacy state 3) to it.
    bool IsHostile(uint32_t entity) const;
    // Hands a player command to the manager's command sink.
    void Post(QN::CEvent& command) const;
    void Post(QN::CEvent&& command) const { Post(command); }
    void RequestSelection() const;

private:
    uint32_t m_fixedActor = 0;
};

// The states aimed at the entity under the mouse.
class CEntityCommandState : public CCommandState {
public:
    void PickTarget(SCommandTarget& target, int32_t x, int32_t y) override;
};

// The states aimed at the ground position under the mouse.
class CPositionCommandState : public CCommandState {
public:
    void PickTarget(SCommandTarget& target, int32_t x, int32_t y) override;
    bool AimsAtPosition() const override { return true; }
    // Sends the command for an actor at a world position (orientation -1: none).
    virtual void ExecuteAt(uint32_t actor, float x, float y, float orientation) = 0;
};

}  // namespace GGUI
