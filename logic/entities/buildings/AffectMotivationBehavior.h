#pragma once

#include "core/FieldTable.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace GGL {

class CPlayerStatus;

// "MotivationEffect": what the building adds to its player's motivation.
class CAffectMotivationBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xB31BF57D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    float motivationEffect = 0.0f;
};

// Changes the owner's motivation by the type's amount once the building is
// finished (0x17005, or 0x17019) and takes the change back when the building
// is destroyed. The change is applied once: further completions change nothing.
class CAffectMotivationBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x6280C00D;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    void OnEntityDestroyed(bool keepLinks) override;

    float GetMotivationEffect() const { return m_props ? m_props->motivationEffect : 0.0f; }

    static const QN::CFieldInfo* GetFieldTable();

    int32_t playerId = 0;
    bool motivationAffected = false;

private:
    // The status of "PlayerID" while that player is in the game; null otherwise.
    CPlayerStatus* GetPlayer() const;
    void OnQueryEffect(QN::CEvent* event);
    void Apply(QN::CEvent* event);

    const CAffectMotivationBehaviorProps* m_props = nullptr;
};

}  // namespace GGL
