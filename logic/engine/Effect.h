#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Handlers.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/EffectDisplay.h"

#include <cstdint>
#include <map>
#include <memory>

namespace QN {
class CEvent;
}

namespace EGL {

class CEffect;

// What makes an effect: type, player and position.
class CGLEEffectCreator : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x78BD3AED;
    uint32_t GetClassIdentifier() const override { return ClassId; }

    uint32_t effectType = 0;
    uint32_t reserved = 0;
    int32_t playerId = 0;
    C2DVector position;
};

// What makes a flying effect: also where it starts and where it goes.
class CFlyingEffectCreator : public CGLEEffectCreator {
public:
    static constexpr uint32_t ClassId = 0x3EA0B0BD;
    uint32_t GetClassIdentifier() const override { return ClassId; }

    C2DVector startPosition;
    C2DVector targetPosition;
    float extra = 0.0f;
};

// The attachable part of an effect.
class CEffectAttachmentProxy final : public CGLEAttachableBase {
public:
    explicit CEffectAttachmentProxy(const CEffect& owner) : CGLEAttachableBase(true), m_owner(owner) {}
    uint32_t GetOwnerID() const override;

private:
    const CEffect& m_owner;
};

// A short-lived thing of the world that is no entity: it has a type, a
// player, a position and a start turn, takes events through its handlers and
// links to entities and effects. It enters the effect store (which gives its
// id) and its block list when constructed and leaves both when deleted; the
// store deletes it when its type's lifetime has passed. Made by the world's
// CreateEffect from a creator.
class CEffect : public QN::IObject, public IEffectDisplay {
public:
    static constexpr uint32_t ClassId = 0xF8536CED;
    static constexpr uint32_t HasLifetimeFlag = 1;

    CEffect();
    ~CEffect() override;
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }

    // Type, position and player from the creator, then OnCreated.
    virtual void InitFromCreator(const CGLEEffectCreator& creator);
    // The lifetime flag from the type and its sound (event 0x22001).
    virtual void OnCreated();
    // After a saved game was loaded.
    virtual void OnLoaded() {}
    // Once a turn.
    virtual void Tick() {}
    // Calls the handlers of the event's id registered when the dispatch began.
    virtual void DispatchEvent(QN::CEvent& event);
    // The entity the effect was spawned on.
    virtual void SetTarget(uint32_t /*entityId*/) {}

    // The effect owns the handler.
    void AddEventHandler(uint32_t eventId, IEventHandler* handler);
    // Moves the effect, also between block lists.
    void SetPosition(const C2DVector& position);
    void SetType(uint32_t type) { m_type = type; }
    void SetPlayer(int32_t player) { m_player = player; }

    uint32_t GetID() const { return m_id; }
    uint32_t GetType() const { return m_type; }
    int32_t GetPlayer() const { return m_player; }
    const C2DVector& GetPosition() const { return m_position; }
    uint32_t GetStartTurn() const { return m_startTurn; }
    uint32_t GetFlags() const { return m_flags; }
    // "Duration" in turns; -1 (the default) is endless.
    int32_t GetDuration() const { return m_displayExtra; }
    CGLEAttachableBase& GetAttachable() { return m_attachable; }

    // The saved fields: "TGLEAttachable", "Position", "StartTurn", "Duration",
    // "EffectType", "EffectFlags", "PlayerID".
    static const QN::CFieldInfo* GetFieldTable();

    // IEffectDisplay
    uint32_t GetDisplayEffectType() const override { return m_type; }
    void GetDisplayTypeAndID(uint32_t& type, uint32_t& id) const override;
    void GetDisplayTimeAndPosition(uint32_t& startTurn, int32_t& extra, C2DVector& position) const override;
    int32_t GetDisplayPlayer() const override { return m_player; }

protected:
    // The type props; null when the type has none.
    const class CGLEEffectProps* GetTypeProps() const;
    void SetStartTurn(uint32_t turn) { m_startTurn = turn; }
    void SetDuration(int32_t turns) { m_displayExtra = turns; }

private:
    friend struct CEffectFields;

    CEffectAttachmentProxy m_attachable;
    C2DVector m_position;
    uint32_t m_startTurn = 0;
    int32_t m_displayExtra = -1;
    uint32_t m_type = 0;
    uint32_t m_flags = 0;
    int32_t m_player = 0;
    uint32_t m_id = 0;
    std::multimap<uint32_t, std::unique_ptr<IEventHandler>> m_handlers;
};

// The live effect of an id; null for 0, a stale id or without a store.
CEffect* GetEffectByIDChecked(uint32_t id);

}  // namespace EGL
