#pragma once

#include "core/Event.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>
#include <vector>

namespace GGL {

class CKegBehaviorProperties : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x9D419467;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    float radius = 0.0f;
    int32_t damage = 0;
    float delay = 0.0f;
    int32_t damagePercentage = 50;
    uint32_t explodeEffectID = 0;
    std::vector<uint32_t> affectedEntityType;  // read, not used
};

// Tells a keg which building it was set against.
class CEventKegInfo : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x0EAF8187;
    CEventKegInfo(uint32_t eventId, uint32_t building) : QN::CEvent(eventId), buildingId(building) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    uint32_t buildingId = 0;
};

// A powder keg. Unarmed, it vanishes as soon as no thief is arming it; armed,
// it counts "Delay" seconds down and blows up: its building loses a share of
// its maximum health (a bridge all of it), a thief disarming it within 3
// dies, everything hostile around takes "Damage", and it is gone. A thief
// that disarms it in time makes it vanish.
class CKegBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x14A85A47;
    static constexpr uint32_t NotArmed = 0xFFFFFFFF;
    static constexpr int CountdownState = 0;

    // A disarming thief closer than this dies in the blast.
    static constexpr float DisarmerDeathDistance = 3.0f;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;

    // ceil(turns x 0.1), -1 when not armed.
    int32_t SecondsLeft() const;

    // The base's fields, then "IsArmed", "TurnsUntilBlast".
    static const QN::CFieldInfo* GetFieldTable();

    bool isArmed = false;
    uint32_t turnsUntilBlast = NotArmed;

private:
    void Blast();

    void OnTargetInfo(QN::CEvent* event);
    void OnArmed(QN::CEvent* event);
    void OnRemove(QN::CEvent* event);
    void OnCanBeDisarmed(QN::CEvent* event);
    void OnSecondsToBlast(QN::CEvent* event);
    int OnCountdown(int thousandths);

    const CKegBehaviorProperties* m_props = nullptr;
};

}  // namespace GGL
