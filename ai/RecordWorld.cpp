/*
 * Answers questions about leaders, player records and the map by asking the game logic, and guards
 * the reading of saved values against numbers that are not finite. The leader queries share one
 * path: id 0 or an id without entity ends them early, then an event asks whether the entity is a
 * leader, and only then is the real question put. The load helpers let an object read its own
 * block and check the values through its getters afterwards. No state is kept here.
 */
#include "ai/RecordWorld.h"

#include "ai/Deployment.h"
#include "ai/LogicQueries.h"
#include "ai/State.h"
#include "ai/Timer.h"
#include "core/Exception.h"
#include "core/Formatter.h"
#include "core/IDManager.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/entities/DorvainQueries.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"

#include <cmath>

namespace GAI::RecordWorld {

namespace {

// A leader attached so is in training.
constexpr uint32_t TrainingAttachment = 42;

// Refuses NaN as well as both infinities. A plain range test would let NaN through, because
// ordered comparisons with NaN are false.
void CheckFinite(float value) {
    if (!std::isfinite(value))
        throw QN::CMessageException("A computer-player value in ai.bin is not a finite number!");
}

bool IsLeader(EGL::CGLEEntity& entity) {
    EGL::CEventGetValueBool isLeader(GGL::KindQueries::IsLeader);
    entity.DispatchEvent(isLeader);
    return isLeader.GetValue();
}

}  // namespace

CVector EntityCell(uint32_t entityId) {
    CVector cell;
    GetEntityGridPosition(entityId, cell.x, cell.y);
    return cell;
}

const char* TypeName(uint32_t type) {
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    const char* name = types ? types->GetNameByID(type) : nullptr;
    return name ? name : "?";
}

// Cells count from 0, so the centre is half the last index: a width of 101 gives 50, a width of
// 100 gives 49.5. If the size query leaves the zeros in place, the result is (-0.5, -0.5).
CVector MapCentre() {
    float width = 0.0f;
    float height = 0.0f;
    GetMapSizeInCells(width, height);
    return {(width - 1.0f) / 2.0f, (height - 1.0f) / 2.0f};
}

GGL::CPlayerStatus* PlayerStatus(uint32_t player) {
    GGL::CGLGameLogic* logic = GGL::GetGameLogic();
    if (!logic || player < 1 || player > 8)
        return nullptr;
    return logic->GetPlayerManager().GetPlayer(static_cast<int>(player));
}

float TroopsOf(uint32_t entityId) {
    EGL::CGLEEntity* entity = entityId ? EGL::GetEntityByID(entityId) : nullptr;
    if (!entity || !IsLeader(*entity))
        return 0.0f;
    EGL::CEventGetValueInt soldiers(GGL::BattleEvents::SoldierCount);
    entity->DispatchEvent(soldiers);
    // The 1 stands for the leader: with 4 soldiers the answer is 5, and a leader without soldiers
    // still counts 1.
    return static_cast<float>(soldiers.GetValue() + 1);
}

int32_t SoldiersOf(uint32_t entityId) {
    EGL::CGLEEntity* entity = entityId ? EGL::GetEntityByID(entityId) : nullptr;
    // The answer is -1 and not 0 here, because 0 is a real count: a leader who has no soldiers.
    if (!entity || !IsLeader(*entity))
        return -1;
    EGL::CEventGetValueInt soldiers(GGL::BattleEvents::SoldierCount);
    entity->DispatchEvent(soldiers);
    return soldiers.GetValue();
}

bool IsAvailableLeader(uint32_t entityId) {
    EGL::CGLEEntity* entity = entityId ? EGL::GetEntityByID(entityId) : nullptr;
    if (!entity || !IsLeader(*entity))
        return false;
    // A single link of the training kind is enough to make the leader unavailable; links of other
    // kinds do not matter.
    return EGL::Count(entity->GetAttachable().LinksToEntities(), TrainingAttachment) == 0;
}

float ReadFiniteFloat(QN::IFormatter& formatter) {
    const float value = formatter.ReadFloat32();
    CheckFinite(value);
    return value;
}

CVector ReadFiniteVector(QN::IFormatter& formatter) {
    const CVector v = ReadVector(formatter);
    CheckFinite(v.x);
    CheckFinite(v.y);
    return v;
}

// The timer has already taken the values when they are checked, so after an exception it still
// holds what was read.
void LoadFinite(CTimer& timer, QN::IFormatter& formatter) {
    timer.Load(formatter);
    CheckFinite(timer.GetLastTime());
    CheckFinite(timer.GetInterval());
}

void LoadFinite(CState& state, QN::IFormatter& formatter) {
    state.Load(formatter);
    CheckFinite(state.GetEntered());
    CheckFinite(state.GetDuration());
}

void LoadFinite(CDeployment& deployment, QN::IFormatter& formatter) {
    deployment.Load(formatter);
    CheckFinite(deployment.GetPosition().x);
    CheckFinite(deployment.GetPosition().y);
    CheckFinite(deployment.GetDirection().x);
    CheckFinite(deployment.GetDirection().y);
}

}  // namespace GAI::RecordWorld
