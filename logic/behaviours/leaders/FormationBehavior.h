#pragma once

#include "logic/behaviours/leaders/Formation.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/FreeLineNote.h"
#include "logic/interfaces/C2DVector.h"

#include <cstddef>
#include <cstdint>

namespace QN {
class CEvent;
}
namespace EGL {
class CGLEEntity;
class CGLETaskArgs;
class CMovementBehavior;
class CMovingEntity;
}  // namespace EGL

namespace GGL {

class CBehaviorDefaultMovement;
class CDorvain;
class CFormationBehaviorProperties;
class CLeaderBehavior;
class CSoldierMovement;

// Keeps a soldier in its place around its leader ("TL_FORMATION"): the
// place follows the leader's formation type, way point and orientation; the
// soldier walks there faster when it has fallen behind (task state 15), and
// stands there with weighted random idle animations (task state 14). The
// movement asks the place with 0x1101E; the walking state hands its step the
// place it found while this behaviour alone would answer. Game thread only;
// finding the place allocates nothing.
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
    // The soldier's movement when it is its only one and a dispatch would
    // reach it: then it alone answers the speed-factor events (0x20022,
    // 0x2000E) and may be called instead. Null otherwise.
    EGL::CMovementBehavior* SoleMovement();

    // The base's table, then "AnimStartTurn", "AnimDuration".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t animStartTurn = 0;
    int32_t animDuration = 0;

private:
    // What finding the place did beyond answering it.
    struct SPlaceNotes {
        bool nudged = false;    // the leader was nudged
        bool keptGoal = false;  // the old goal was kept
        bool stayed = false;    // the soldier's own position was answered
    };
    // The place found by the walking state, answered to the one question of
    // the movement step that the state runs next, while the soldier still
    // stands where it stood (the same question, asked again, finds the same).
    struct SStepPlace {
        EGL::C2DVector place;
        EGL::C2DVector from;
        uint32_t leaderId = 0;
        bool valid = false;
    };

    // FormationPlace for the soldier entity (null when it is no person unit).
    EGL::C2DVector FindPlace(EGL::CGLEEntity& leader, CDorvain* soldier, SPlaceNotes& notes);
    // The soldier as a person unit; null when it is none.
    CDorvain* Person();
    static EGL::CGLEEntity* LeaderOf(EGL::CGLEEntity& soldier);
    EGL::CMovementBehavior* SoleMovement(EGL::CGLEEntity& soldier);
    // Finds the sole movement again for a changed handler table; kept out of
    // the frequent check above.
    [[gnu::noinline]] void FindSoleMovement(EGL::CGLEEntity& soldier);
    // 0x20022 and 0x2000E, or the same on `movement` (SoleMovement).
    float SpeedFactor(EGL::CGLEEntity& e, const EGL::CMovementBehavior* movement);
    void SetSpeedFactor(EGL::CGLEEntity& e, EGL::CMovementBehavior* movement, float factor);
    // Finds the leader's behaviours that alone would answer the queries sent
    // to it; false when a dispatch to it would reach no handler.
    bool FindLeaderAnswerers(EGL::CGLEEntity& leader);
    // Finds them again for another leader or a changed handler table.
    [[gnu::noinline]] void NoteLeaderAnswerers(EGL::CGLEEntity& leader);
    // The leader's way point (0x1100E, preset to its position), read from its
    // movement when a dispatch would reach that alone; then `answerersFound`
    // is set: the answerers stay found while nothing is dispatched to the leader.
    EGL::C2DVector WayPointOf(EGL::CGLEEntity& leader, bool& answerersFound);
    // The leader's formation type (0x15019), read from its leader behaviour
    // when a dispatch would reach that alone.
    int32_t FormationTypeOf(EGL::CGLEEntity& leader, bool answerersFound);
    int OnAssumePosition(EGL::CGLETaskArgs* task);
    int OnIdleInFormation(EGL::CGLETaskArgs* task);
    void OnTakeUpFormation(QN::CEvent* event);
    void OnGetPlace(QN::CEvent* event);
    int OnStandingState(int thousandths);
    int OnWalkingState(int thousandths);
    void PlayIdleAnimation();

    const CFormationBehaviorProperties* m_props = nullptr;
    SStepPlace m_stepPlace;
    Formation::CPlaceNote m_place;
    // The free line from the way point to the place: asked every turn, it
    // mostly has the same ends on an unchanged grid.
    EGL::CFreeLineNote m_freeLine;
    const EGL::CGLEEntity* m_castFor = nullptr;
    CDorvain* m_person = nullptr;
    // Found again when the soldier's handlers change; owned by the same entity.
    size_t m_checkedHandlers = 0;
    EGL::CMovementBehavior* m_movement = nullptr;
    CSoldierMovement* m_soldierMovement = nullptr;
    // This behaviour alone answers the place (0x1101E); the movement alone takes the step (0x20008).
    bool m_soleGetPlace = false;
    bool m_soleStep = false;
    // Found again when the leader (entity or id) or its handlers change.
    const EGL::CGLEEntity* m_typeLeader = nullptr;
    uint32_t m_typeLeaderId = 0;
    size_t m_typeLeaderHandlers = 0;
    const CLeaderBehavior* m_leaderBehavior = nullptr;
    const CBehaviorDefaultMovement* m_leaderMovement = nullptr;
    const EGL::CMovingEntity* m_leaderMoving = nullptr;  // the leader, answered for by m_leaderMovement
};

}  // namespace GGL
