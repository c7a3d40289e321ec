#pragma once

#include "logic/behaviours/heroes/HeroAbility.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <cstdint>
#include <optional>

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

// The base of a hero ability that walks to a point and sets something down
// there (a bomb, a torch, a keg). It keeps where the hero stood, where it
// goes and whether the thing stands: an interruption before then gives the
// charge back, one after keeps it spent. The derived ability saves the three
// fields through PlacementRows, under its own name for the flag.
class CPlacementAbility : public CHeroAbility {
public:
    static constexpr uint32_t Interrupted = HeroEvents::AbilityInterrupted;

    EGL::C2DVector startPosition;
    EGL::C2DVector targetPosition;
    bool placed = false;

protected:
    // The rows "StartPosition", "TargetPosition" and the flag under its name, for a derived field table.
    static QN::CFieldInfo StartRow();
    static QN::CFieldInfo TargetRow();
    static QN::CFieldInfo PlacedRow(const char* name);

    // Registers the walk to the target under the task id.
    template <int Task>
    void AddGoTask(EGL::CGLEEntity& hero);
    // Registers the walk back to a free place near the start under the task id.
    template <int Task>
    void AddRetreatTask(EGL::CGLEEntity& hero);
    // Registers the interruption that gives back the charge of an unplaced order.
    void AddInterruptedHandler(EGL::CGLEEntity& hero);

    // Takes an order to a position: spends the charge, keeps the start and
    // the target (made reachable), and puts the battle behaviour into the
    // ability command. False (nothing more to do) when the event is no
    // position, the charge is not full or no place is reachable; `thing`
    // names what the log says finds no place.
    bool TakePositionOrder(QN::CEvent* event, const char* thing);
    // Puts the battle behaviour into the ability command; the interruption
    // that reports does not give the charge back.
    void EnterAbilityCommand(EGL::CGLEEntity& hero);
    // The hero's last walk ended standing.
    bool LastMoveArrived() const;
    // Creates an entity of the type at the target for the hero's player. When
    // the hero did not arrive, gives the charge back and creates nothing;
    // nothing either without a hero. The new entity's id (0 when creating failed).
    std::optional<uint32_t> PlaceAtTarget(uint32_t type);
    // Sends the hero to the position.
    void Walk(const EGL::C2DVector& to);

private:
    void OnInterrupted(QN::CEvent* event);
    int OnGoToTarget(EGL::CGLETaskArgs* task);
    int OnRetreat(EGL::CGLETaskArgs* task);
};

template <int Task>
void CPlacementAbility::AddGoTask(EGL::CGLEEntity& hero) {
    using Self = CPlacementAbility;
    hero.AddTaskHandler(Task, new EGL::TTaskHandler<Task, EGL::CGLETaskArgs, Self>(this, &Self::OnGoToTarget));
}

template <int Task>
void CPlacementAbility::AddRetreatTask(EGL::CGLEEntity& hero) {
    using Self = CPlacementAbility;
    hero.AddTaskHandler(Task, new EGL::TTaskHandler<Task, EGL::CGLETaskArgs, Self>(this, &Self::OnRetreat));
}

}  // namespace GGL
