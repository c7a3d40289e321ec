#include "ai/RecordWorld.h"

#include "core/Exception.h"
#include "core/Formatter.h"
#include "core/IDManager.h"
#include "logic/engine/EngineIDManagers.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventValue.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/entities/DorvainQueries.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/GameLogicAccessors.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/StaticCategoryIDs.h"

#include <cmath>
#include <cstring>

namespace GAI::RecordWorld {

namespace {

const QN::CBlockDesc VectorTag(0xEFC835AE, 1, "GAIVectorTag");
const QN::CBlockDesc TimerTag(0xEFC835AE, 1, "GAITimer");
const QN::CBlockDesc StateTag(0xEFC835AE, 1, "GAIState");
const QN::CBlockDesc DeploymentTag(0x30A3E16E, 1, "GAIDeploymentTag");

struct SKindName {
    const char* name;
    int32_t kind;
};

// The entity types the computer players sort into kinds.
constexpr SKindName KindNames[] = {
    {"XD_Iron1", 3},          {"XD_IronPit1", 4},         {"XD_Sulfur1", 5},        {"XD_SulfurPit1", 6},
    {"XD_Stone1", 7},         {"XD_StonePit1", 8},        {"XD_Clay1", 10},         {"XD_ClayPit1", 11},
    {"PU_Serf", 12},          {"PB_Barracks1", 13},       {"PB_Barracks2", 13},     {"PB_Stable1", 14},
    {"PB_Stable2", 14},       {"PB_Archery1", 15},        {"PB_Archery2", 15},      {"PB_Foundry1", 16},
    {"PB_Foundry2", 16},      {"PB_Farm1", 17},           {"PB_Farm2", 17},         {"PB_Farm3", 17},
    {"PB_Residence1", 18},    {"PB_Residence2", 18},      {"PB_Residence3", 18},    {"PB_Monastery1", 19},
    {"PB_Monastery2", 19},    {"PB_Monastery3", 19},      {"PB_Tower1", 20},        {"PB_Tower2", 20},
    {"PB_Tower3", 20},        {"PB_Sawmill1", 21},        {"PB_Sawmill2", 21},      {"PB_Brickworks1", 22},
    {"PB_Brickworks2", 22},   {"PB_University1", 23},     {"PB_University2", 23},   {"PB_Bank1", 25},
    {"PB_Bank2", 25},         {"PB_Blacksmith1", 26},     {"PB_Blacksmith2", 26},   {"PB_Blacksmith3", 26},
    {"PB_StoneMason1", 27},   {"PB_StoneMason2", 27},     {"PB_Alchemist1", 28},    {"PB_Alchemist2", 28},
    {"PB_VillageCenter1", 29}, {"PB_VillageCenter2", 29}, {"PB_VillageCenter3", 29}, {"PB_IronMine1", 31},
    {"PB_IronMine2", 31},     {"PB_IronMine3", 31},       {"PB_SulfurMine1", 32},   {"PB_SulfurMine2", 32},
    {"PB_SulfurMine3", 32},   {"PB_StoneMine1", 33},      {"PB_StoneMine2", 33},    {"PB_StoneMine3", 33},
    {"PB_ClayMine1", 34},     {"PB_ClayMine2", 34},       {"PB_ClayMine3", 34},
};

int32_t KindOfType(uint32_t type) {
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    const char* name = types ? types->GetNameByID(type) : nullptr;
    if (!name)
        return KindNone;
    for (const SKindName& entry : KindNames) {
        if (std::strcmp(entry.name, name) == 0)
            return entry.kind;
    }
    return KindNone;
}

EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* engine = GGL::GetEngineLogic();
    return engine ? engine->GetLandscape() : nullptr;
}

}  // namespace

bool IsEntityValid(uint32_t entityId) {
    return entityId != 0 && EGL::GetEntityByID(entityId) != nullptr;
}

SVector GridCell(uint32_t entityId) {
    const EGL::CGLEEntity* entity = entityId ? EGL::GetEntityByID(entityId) : nullptr;
    if (!entity)
        return {};
    const EGL::C2DVector& p = entity->GetPosition();
    return {std::floor(p.x * 0.01f + 0.5f), std::floor(p.y * 0.01f + 0.5f)};
}

int32_t Kind(uint32_t entityId) {
    EGL::CGLEEntity* entity = entityId ? EGL::GetEntityByID(entityId) : nullptr;
    if (!entity)
        return KindNone;
    const int32_t kind = KindOfType(entity->GetType());
    if (kind == KindNone && GGL::CConstructionSite::FromEntity(entity))
        return KindConstructionSite;
    return kind;
}

bool InCategory(uint32_t entityId, const GGL::CStaticCategoryID& category) {
    const EGL::CGLEEntity* entity = entityId ? EGL::GetEntityByID(entityId) : nullptr;
    return entity && category.GetID() != 0 && entity->IsInCategory(category.GetID());
}

float GameSeconds() {
    EGL::CGLEGameLogic* engine = GGL::GetEngineLogic();
    if (!engine)
        return 0.0f;
    const EGL::CGameTime& time = engine->GetGameTime();
    return static_cast<float>(time.currentTurn) * static_cast<float>(time.turnLength) * 0.001f;
}

SVector MapCentre() {
    EGL::CGLELandscape* land = Landscape();
    if (!land)
        return {};
    const EGL::CGLETerrainHiRes& grid = land->GetTerrainHiRes();
    return {(static_cast<float>(grid.GetSizeX()) - 1.0f) / 2.0f, (static_cast<float>(grid.GetSizeY()) - 1.0f) / 2.0f};
}

uint32_t SectorAt(const SVector& cell) {
    EGL::CGLELandscape* land = Landscape();
    if (!land)
        return 0;
    const EGL::CGLETerrainHiRes& grid = land->GetTerrainHiRes();
    if (cell.x < 0.0f || cell.y < 0.0f || cell.x >= static_cast<float>(grid.GetSizeX()) ||
        cell.y >= static_cast<float>(grid.GetSizeY()))
        return 0;
    return land->GetSectorAt({std::trunc(cell.x) * 100.0f, std::trunc(cell.y) * 100.0f});
}

GGL::CPlayerStatus* PlayerStatus(uint32_t player) {
    GGL::CGLGameLogic* logic = GGL::GetGameLogic();
    if (!logic || player < 1 || player > 8)
        return nullptr;
    return logic->GetPlayerManager().GetPlayer(static_cast<int>(player));
}

float TroopsOf(uint32_t entityId) {
    EGL::CGLEEntity* entity = entityId ? EGL::GetEntityByID(entityId) : nullptr;
    if (!entity)
        return 0.0f;
    EGL::CEventGetValueBool isLeader(GGL::DorvainEvent::IsLeader);
    entity->DispatchEvent(isLeader);
    if (!isLeader.GetValue())
        return 0.0f;
    EGL::CEventGetValueInt soldiers(GGL::DorvainEvent::NumberOfSoldiers);
    entity->DispatchEvent(soldiers);
    return static_cast<float>(soldiers.GetValue() + 1);
}

SVector Normalized(const SVector& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length <= 1.1920929e-7f)
        return v;
    return {v.x / length, v.y / length};
}

float ReadFiniteFloat(QN::IFormatter& formatter) {
    const float value = formatter.ReadFloat32();
    if (!std::isfinite(value))
        throw QN::CMessageException("A computer-player value is not a finite number!");
    return value;
}

void WriteVector(QN::IFormatter& formatter, const SVector& v) {
    formatter.WriteBlockBegin(VectorTag);
    formatter.WriteFloat32(v.x);
    formatter.WriteFloat32(v.y);
    formatter.WriteBlockEnd(VectorTag);
}

SVector ReadVector(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(VectorTag, QN::IFormatter::DescriptorVersion);
    SVector v;
    v.x = ReadFiniteFloat(formatter);
    v.y = ReadFiniteFloat(formatter);
    formatter.ReadBlockEnd(VectorTag);
    return v;
}

bool CIntervalTimer::IsDue() {
    const float now = GameSeconds();
    if (m_last != 0.0f && now - m_last < m_interval)
        return false;
    m_last = now;
    return true;
}

void CIntervalTimer::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(TimerTag);
    formatter.WriteFloat32(m_last);
    formatter.WriteFloat32(m_interval);
    formatter.WriteBlockEnd(TimerTag);
}

void CIntervalTimer::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(TimerTag, QN::IFormatter::DescriptorVersion);
    m_last = ReadFiniteFloat(formatter);
    m_interval = ReadFiniteFloat(formatter);
    formatter.ReadBlockEnd(TimerTag);
}

void SDeployment::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(DeploymentTag);
    WriteVector(formatter, position);
    WriteVector(formatter, direction);
    formatter.WriteUInt32(mode);
    formatter.WriteBlockEnd(DeploymentTag);
}

void SDeployment::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(DeploymentTag, QN::IFormatter::DescriptorVersion);
    position = ReadVector(formatter);
    direction = ReadVector(formatter);
    mode = formatter.ReadUInt32();
    formatter.ReadBlockEnd(DeploymentTag);
}

void SState::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(StateTag);
    formatter.WriteInt32(state);
    formatter.WriteFloat32(time);
    formatter.WriteFloat32(duration);
    formatter.WriteBlockEnd(StateTag);
}

void SState::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(StateTag, QN::IFormatter::DescriptorVersion);
    state = formatter.ReadInt32();
    time = ReadFiniteFloat(formatter);
    duration = ReadFiniteFloat(formatter);
    formatter.ReadBlockEnd(StateTag);
}

}  // namespace GAI::RecordWorld
