#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/C2DVector.h"

#include <cstdint>

namespace QN {
class CEvent;
}
namespace EGL {
class CGLEEntity;
class CGLETaskArgs;
}  // namespace EGL

namespace GGL {

class CFormationBehaviorProperties;

// Keeps a soldier in its place around its leader ("TL_FORMATION"): the
// place follows the leader's formation type, way point and orientation; the
// soldier walks there faster when it has fallen behind (task state 15), and
// stands there with weighted random idle animations (task state 14). The
// movement asks the place with 0x1101E. Game thread only; finding the place
// allocates nothing.
class CFormationBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0xC9C36977;
    static constexpr int StandingState = 14;
    static constexpr int WalkingState = 15;
    static constexpr const char* TaskListName = "TL_FORMATION";

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // Runs "TL_FORMATION" when the replaced soldier ran it.
    void CopyStateFrom(EGL::CGLEEntity* oldEntity) override;

    // The soldier's place in its leader's formation, on free ground.
    EGL::C2DVector FormationPlace(EGL::CGLEEntity& leader);
    // The soldier's leader; null when it has none.
    EGL::CGLEEntity* Leader() const;

    // The base's table, then "AnimStartTurn", "AnimDuration".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t animStartTurn = 0;
    int32_t animDuration = 0;

private:
    int OnAssumePosition(EGL::CGLETaskArgs* task);
    int OnIdleInFormation(EGL::CGLETaskArgs* task);
    void OnTakeUpFormation(QN::CEvent* event);
    void OnGetPlace(QN::CEvent* event);
    int OnStandingState(int thousandths);
    int OnWalkingState(int thousandths);
    void PlayIdleAnimation();

    const CFormationBehaviorProperties* m_props = nullptr;
};

}  // namespace GGL
