#pragma once

#include "logic/engine/Entity.h"

namespace EGL {

// The entity that can move and turn: a movement target (position in world
// units, orientation in radians 0..2 pi) that its movement behaviour drives it
// towards, a movement state, and drowning: an entity of a type that can drown
// standing on a walking-blocked cell under water loses its whole health.
class CMovingEntity : public CGLEEntity {
public:
    static constexpr uint32_t ClassId = 0x77D4E427;

    // Movement states: moving towards the target, standing, arrived.
    static constexpr int32_t MovementMoving = 0;
    static constexpr int32_t MovementStanding = 1;
    static constexpr int32_t MovementArrived = 2;

    uint32_t GetClassIdentifier() const override { return ClassId; }

    // Also makes the entity's position its target, with no target orientation.
    void InitFromCreator(const CGLEEntityCreator& creator) override;
    // On a blocked cell while moving, the target's sector when the movement
    // keeps to the blocking grid; else the behaviours' answer (0x20024).
    int32_t GetSector() override;
    // Drowns the entity instead of its tick when it stands in water it cannot survive.
    void Tick() override;
    // Also sets the movement state to arrived (2).
    void SetTaskState(int state) override;
    void CopyStateFrom(CGLEEntity& other) override;
    // Hurt by its whole health, then feedback 0x23003 with reason 4.
    virtual void Drown();
    CMovingEntity* AsMovingEntity() override { return this; }
    const CMovingEntity* AsMovingEntity() const override { return this; }

    // Also tells the region lists, which keep the targets of their entities.
    void SetTargetPosition(const C2DVector& position);
    const C2DVector& GetTargetPosition() const { return m_targetPosition; }
    // The turning flag; the angle is 0 when not turning.
    bool GetTargetOrientation(float& angle) const;
    // Brings the angle into 0..2 pi and sets turning.
    void SetTargetOrientation(float angle);
    void StopTurning() { m_targetOrientationValid = false; }
    // The position equals the target within 0.0001 in each coordinate.
    bool IsAtTarget() const;
    int32_t GetMovementState() const { return m_movementState; }
    void SetMovementState(int32_t state) { m_movementState = state; }

    // Where the region lists keep the entity's target: region index and slot, -1 for none.
    int32_t GetMoverRegion() const { return m_moverRegion; }
    int32_t GetMoverSlot() const { return m_moverSlot; }
    void SetMoverSlot(int32_t region, int32_t slot) {
        m_moverRegion = region;
        m_moverSlot = slot;
    }
    // Where the person cell lists filed the entity: its entry (-1 for none)
    // and the position its cell was taken from. A hint the lists check before use.
    int32_t GetCellEntry() const { return m_cellEntry; }
    const C2DVector& GetCellFiledAt() const { return m_cellFiledAt; }
    void SetCellEntry(int32_t entry, const C2DVector& filedAt) {
        m_cellEntry = entry;
        m_cellFiledAt = filedAt;
    }

    // The entity's table as the base part, then "TargetPos",
    // "TargetOrientationValid", "TargetOrientation", "MovementState".
    static const QN::CFieldInfo* GetFieldTable();

private:
    C2DVector m_targetPosition;
    bool m_targetOrientationValid = false;
    float m_targetOrientation = 0.0f;
    int32_t m_movementState = MovementStanding;
    int32_t m_moverRegion = -1;
    int32_t m_moverSlot = -1;
    int32_t m_cellEntry = -1;
    C2DVector m_cellFiledAt;
};

}  // namespace EGL
