#pragma once

#include "logic/entities/movement/BehaviorDefaultMovement.h"

namespace GGL {

// Workers and other person units: the worker search.
class CDorvainMovement final : public CBehaviorDefaultMovement {
public:
    static constexpr uint32_t ClassId = 0x0786A407;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The shared table under a base row: saved objects are told apart by their table.
    static const QN::CFieldInfo* GetFieldTable();

protected:
    EGL::CPath* CreatePath() override;
};

// Soldiers: the soldier search; in "TL_FORMATION", without a fine path and
// unobstructed, straight to the place answered to 0x1101E.
class CSoldierMovement final : public CBehaviorDefaultMovement {
public:
    static constexpr uint32_t ClassId = 0x19BC8A93;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    EGL::C2DVector GetNextWayPoint() override;
    // The next way point will be the place answered to 0x1101E.
    bool AsksFormationPlace() const;
    // The same for the behaviour's own entity, at hand as `entity`.
    bool AsksFormationPlace(const EGL::CGLEEntity& entity) const;
    // The next question for the place, while the entity still stands at
    // `from`, is answered `place` without the event: for the event's only
    // handler, which found the place just before. Kept until asked or cleared.
    void PresetFormationPlace(const EGL::C2DVector& place, const EGL::C2DVector& from);
    void ClearFormationPlace() { m_preset.valid = false; }
    // The shared table under a base row: saved objects are told apart by their table.
    static const QN::CFieldInfo* GetFieldTable();

protected:
    EGL::CPath* CreatePath() override;

private:
    struct SPresetPlace {
        EGL::C2DVector place;
        EGL::C2DVector from;
        bool valid = false;
    };
    SPresetPlace m_preset;
};

// Group leaders: the leader search.
class CLeaderMovement final : public CBehaviorDefaultMovement {
public:
    static constexpr uint32_t ClassId = 0xE66510C3;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The shared table under a base row: saved objects are told apart by their table.
    static const QN::CFieldInfo* GetFieldTable();

protected:
    EGL::CPath* CreatePath() override;
};

// Animals: the engine's search.
class CBehaviorAnimalMovement final : public CBehaviorDefaultMovement {
public:
    static constexpr uint32_t ClassId = 0x29093B37;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The shared table under a base row: saved objects are told apart by their table.
    static const QN::CFieldInfo* GetFieldTable();
};

}  // namespace GGL
