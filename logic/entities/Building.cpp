/*
 * Carries a building from placement to removal. Creating its behaviours puts it on the ground or
 * attaches it to a base. Reaching full construction progress completes it, which adjusts its
 * health, tells scripts and behaviours, and registers it with its player. The turn step then
 * drives upgrade, repair and the change to the destroyed state, and two separate clean-up paths
 * undo the registration through one shared flag. Type values come from props that may be absent,
 * so readers supply a fallback, while balance factors come from the game rules. Outside code
 * mostly asks through events, whose handlers write the answer into the event itself.
 */
#include "logic/entities/Building.h"

#include "core/ClassFactory.h"
#include "core/PlatformUtils.h"
#include "core/TypeHandler.h"
#include "logic/engine/Effect.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/BuildingServices.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "script/ScriptCallbacks.h"

#include <algorithm>
#include <cmath>

namespace GGL {

using EGL::C2DVector;

namespace {

const EGL::CStaticEffectTypeID EffectTypeCrushBuilding("FXCrushBuilding");

// Callers never need a null check: while no logic properties exist, a default-constructed set
// stands in. The pointer is asked for again on each call, so properties that appear later are
// picked up.
const CLogicProperties& Rules() {
    static const CLogicProperties defaults;
    const CLogicProperties* rules = GetLogicProperties();
    return rules ? *rules : defaults;
}

// Player 0 means no owner here, so it gives null just as a missing game does. Callers must test
// the result.
CPlayerStatus* PresentPlayer(int32_t player) {
    CGLGameLogic* game = GetGameLogic();
    return game && player != 0 ? game->GetPlayerManager().GetPlayer(player) : nullptr;
}

// Truncates toward zero; values from files and saves beyond the int range (or NaN) are held in it.
int32_t Truncate(float value) {
    // The negated comparison also catches NaN, for which every comparison is false; NaN then fails
    // the second test too and becomes 0, while -3e9 becomes -2000000000. Casting such values
    // directly would be undefined behaviour.
    if (!(value > -2.0e9f))
        return value < 0.0f ? -2000000000 : 0;
    return value < 2.0e9f ? static_cast<int32_t>(value) : 2000000000;
}

float Clamp01(float value) {
    // Negated for the same reason: NaN ends up as 0 instead of slipping through both comparisons
    // into the stored progress.
    if (!(value > 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

}  // namespace

CBuilding::CBuilding() {
    using Self = CBuilding;
    // Query handlers take the plain event type and cast it to a value event inside, so whoever
    // dispatches one of these ids must pass the matching bool or int event.
    AddEventHandler(KindQueries::CanBeHurt,
                    new EGL::TEventHandler<KindQueries::CanBeHurt, QN::CEvent, Self>(this, &Self::OnCanBeHurt));
    AddEventHandler(BuildingEvents::Convertible,
                    new EGL::TEventHandler<BuildingEvents::Convertible, QN::CEvent, Self>(this, &Self::OnConvertible));
    AddEventHandler(BattleEvents::ArmorClass,
                    new EGL::TEventHandler<BattleEvents::ArmorClass, QN::CEvent, Self>(this, &Self::OnArmorClass));
    AddEventHandler(BattleEvents::Armor,
                    new EGL::TEventHandler<BattleEvents::Armor, QN::CEvent, Self>(this, &Self::OnArmorAmount));
    AddEventHandler(
        BattleEvents::AttackedBy,
        new EGL::TEventHandler<BattleEvents::AttackedBy, EGL::CEvent1Entity, Self>(this, &Self::OnAttacked));
    AddEventHandler(BattleEvents::AlarmOn,
                    new EGL::TEventHandler<BattleEvents::AlarmOn, QN::CEvent, Self>(this, &Self::OnAlarmOn));
    AddEventHandler(BattleEvents::AlarmOff,
                    new EGL::TEventHandler<BattleEvents::AlarmOff, QN::CEvent, Self>(this, &Self::OnAlarmOff));
    AddEventHandler(
        KindQueries::IsMilitaryBuilding,
        new EGL::TEventHandler<KindQueries::IsMilitaryBuilding, QN::CEvent, Self>(this, &Self::OnIsMilitary));
}

CBuilding::~CBuilding() = default;

CBuilding* CBuilding::FromEntity(EGL::CGLEEntity* entity) {
    if (!entity)
        return nullptr;
    // An exact class id allows the cheap static cast. Classes derived from the building that
    // report another id, such as sites, fall through to the dynamic cast below.
    if (entity->GetClassIdentifier() == ClassId)
        return static_cast<CBuilding*>(entity);
    // Asked of many units: no building moves, and a failing cast is slow.
    if (entity->AsMovingEntity())
        return nullptr;
    return dynamic_cast<CBuilding*>(entity);
}

// Null both when the type has no props and when its props are of another class, so each caller
// checks before reading.
const CGLBuildingProps* CBuilding::GetProps() const {
    return dynamic_cast<const CGLBuildingProps*>(GetTypeProps());
}

bool CBuilding::IsWall() const {
    const CGLBuildingProps* props = GetProps();
    return props && props->isWall;
}

// Creation.

void CBuilding::InitFromCreator(const EGL::CGLEEntityCreator& creator) {
    // Worked on as a copy because the creator is const and the position may have to be snapped
    // before the base class reads it.
    EGL::CGLEEntityCreator record = creator;
    if (SnapsToGrid(record.type)) {
        // One axis off the 100-unit grid is enough to round both. A coordinate already on the grid
        // rounds to itself.
        const bool offGrid = std::fabs(std::fmod(record.position.x, 100.0f)) > 1e-8f ||
                             std::fabs(std::fmod(record.position.y, 100.0f)) > 1e-8f;
        if (offGrid) {
            // Rounds to the nearest multiple of 100: 1240 gives 12.4 + 0.5, floored to 12, so
            // 1200, and 1260 gives 1300. Floor instead of plain truncation keeps this right for
            // negative coordinates: -1260 becomes -1300.
            record.position.x = static_cast<float>(Truncate(std::floor(record.position.x * 0.01f + 0.5f))) * 100.0f;
            record.position.y = static_cast<float>(Truncate(std::floor(record.position.y * 0.01f + 0.5f))) * 100.0f;
        }
    }
    EGL::CGLEEntity::InitFromCreator(record);
    // Progress is 1.0 by default, so without this flag a new building counts as finished. Going
    // down to 0 does not trigger completion.
    if (record.flags & 2)
        SetConstructionProgress(0.0f);
}

void CBuilding::CreateBehaviors() {
    if (const CGLBuildingProps* props = GetProps()) {
        // A type without build-on entries stands on the ground itself, which is levelled first
        // unless it is a wall. Other types attach to an existing base entity instead.
        if (props->buildOn.empty()) {
            if (!props->isWall)
                props->LevelBuildBlock(*this);
            m_blockingOff = false;
            PlaceOnGround(true);
        } else {
            AttachToBuildOnBase(true);
        }
    }
    EGL::CGLEEntity::CreateBehaviors();
    // An entity that is not registered at this point gets no completion event, script call or
    // player registration.
    if (!IsRegistered())
        return;
    // An initial limit of 0 means the type sets none, so the full limit applies: 0 and 6 give 6,
    // while 2 and 6 give 2.
    if (const CGLBuildingProps* props = GetProps())
        maxNumWorkers = props->initialMaxWorkers != 0 ? props->initialMaxWorkers : props->maxWorkers;
    // Completion is called directly because a building created finished never crosses 1.0 in
    // SetConstructionProgress. At progress 0 it starts with the reduced site health; values in
    // between leave the health as it is.
    if (m_constructionProgress == 1.0f)
        Complete();
    else if (m_constructionProgress == 0.0f)
        SetHealth(GetMaxHealthNow());
    SetTaskState(0);
}

// Construction.

void CBuilding::SetConstructionProgress(float progress) {
    // Kept because completion depends on the crossing, not on the value: 0.9 to 1.2 is stored as
    // 1.0 and completes the building.
    const float before = m_constructionProgress;
    m_constructionProgress = Clamp01(progress);
    // Only the step that finishes the building completes it; storing 1.0 again changes nothing.
    if (m_constructionProgress == 1.0f && before < 1.0f)
        Complete();
}

void CBuilding::Complete() {
    const int32_t maxHealth = GetMaxHealth();
    if (m_health < maxHealth) {
        const int32_t siteHealth = Truncate(static_cast<float>(maxHealth) * Rules().constructionSiteHealthFactor);
        // Damage taken during construction is carried over. With a maximum of 1000 and a factor of
        // 0.5 the site had 500; if 400 are left, the finished building gets 1000 - (500 - 400) =
        // 900. The 64-bit arithmetic prevents overflow before the clamp.
        const int64_t health = static_cast<int64_t>(maxHealth) - (static_cast<int64_t>(siteHealth) - m_health);
        SetHealth(static_cast<int32_t>(std::clamp<int64_t>(health, 0, maxHealth)));
    }
    // Construction sites and the generic mine type complete without the script callback, but still
    // go through the steps below.
    if (!IsConstructionSite() && m_type != EntityTypeGenericMine.GetID()) {
        if (EScr::CLuaState* L = GetCallbackScriptState()) {
            EScr::CallFunction2Numbers(L, "GameCallback_OnBuildingConstructionComplete", static_cast<int>(m_id),
                                       m_player);
            QN::SetFloatingPointMode();
        }
    }
    // A building finished while its player's alarm is on takes over that state here, since it may
    // not have been there to receive the alarm event.
    if (const CPlayerStatus* status = PresentPlayer(m_player))
        workerAlarmModeActive = status->workerAlarmMode;
    // Sent before the building registers with its player, so on a first completion its listeners
    // still see isRegistered as false.
    QN::CEvent complete(BuildingEvents::ConstructionComplete);
    DispatchEvent(complete);
    RegisterWithPlayer();
}

void CBuilding::RegisterWithPlayer() {
    // Unowned buildings never enter the attraction count, and their flag stays false, so leaving
    // later does nothing for them.
    if (m_player == 0)
        return;
    GetBuildingServices().EnterAttraction(*this);
    isRegistered = true;
}

void CBuilding::LeaveAttraction() {
    // The flag makes this repeatable: OnDestroyed and the later Destroy both call it, but only the
    // first call reports the departure.
    if (!isRegistered)
        return;
    GetBuildingServices().LeaveAttraction(*this);
    isRegistered = false;
}

// Health, repair and exploration.

bool CBuilding::IsBelowClosedHealth(int32_t health) const {
    const int32_t maxHealth = GetMaxHealth();
    if (maxHealth == 0)
        return false;
    // The comparison is strict: with a factor of 0.5 and a maximum of 1000, 499 is below and 500
    // is not. The zero check above prevents the division by zero.
    return static_cast<float>(health) / static_cast<float>(maxHealth) < Rules().buildingClosedHealthFactor;
}

bool CBuilding::IsIdle() const {
    // Says that the building itself could operate, whatever its workers are doing: finished,
    // healthy enough to be open, not in upgrade and not destroyed.
    return IsConstructionFinished() && !IsBelowClosedHealth(m_health) && !isBeingUpgraded &&
           m_taskState != DestroyedTaskState;
}

int32_t CBuilding::GetMaxHealthNow() const {
    const int32_t maxHealth = GetMaxHealth();
    if (IsConstructionFinished())
        return maxHealth;
    // An unfinished building can hold only part of its health: 600 with a factor of 0.5 gives 300.
    return Truncate(static_cast<float>(maxHealth) * Rules().constructionSiteHealthFactor);
}

void CBuilding::OnHealthChanged(int32_t oldHealth) {
    // Inhabitants are told only on the way down through the limit. Further damage below it stays
    // silent until the health has risen above it again.
    if (!IsBelowClosedHealth(oldHealth) && IsBelowClosedHealth(m_health))
        NotifyInhabitants();
}

void CBuilding::RepairStep() {
    const int32_t maxHealth = GetMaxHealth();
    if (maxHealth <= 0)
        return;
    const float max = static_cast<float>(maxHealth);
    repairProgress = Clamp01(repairProgress);
    // repairProgress keeps fractions of a health point that the integer health cannot hold, so
    // slow repairs add up over turns. If the two no longer agree, for example after damage, the
    // progress is rebuilt from the actual health.
    if (Truncate(max * repairProgress) != m_health)
        repairProgress = static_cast<float>(m_health) / max;
    const size_t serfs = GetAttachedEntities(ATTACHMENT_SERF_CONSTRUCTION_SITE).size();
    const CGLDorvainProps* serf = GetDorvainPropsOfType(EntityTypeSerf);
    // A larger repair factor makes repair slower. With a maximum of 1000 and a factor of 0.1 the
    // product is 1000, so each serf adds 0.001 a step and three serfs restore about 3 health.
    // Without serf props the product is 0, and the guarded division below yields no progress.
    const float product = max * (serf ? serf->repairFactor : 0.0f) * 10.0f;
    const float rate = product > 0.0f ? 1.0f / product : 0.0f;
    repairProgress = Clamp01(repairProgress + static_cast<float>(serfs) * rate);
    SetHealth(Truncate(max * repairProgress));
}

float CBuilding::GetExploration() const {
    const CGLBuildingProps* props = GetProps();
    if (!props)
        return 0.0f;
    float exploration = GetBuildingServices().ApplyModifiers(m_player, props->modifyExploration, props->exploration);
    // Returns before the weather is looked at, so rain and snow do not reduce the range of an
    // unfinished building.
    if (!IsConstructionFinished())
        return exploration * Rules().buildingUnderConstructionExplorationFactor;
    const int32_t weather = GetBuildingServices().GetWeatherState();
    if (weather == 2)
        exploration *= Rules().weatherExplorationBuildingRainFactor;
    else if (weather == 3)
        exploration *= Rules().weatherExplorationBuildingSnowFactor;
    return exploration;
}

// The turn.

void CBuilding::Tick() {
    if (isBeingUpgraded) {
        AdvanceUpgrade(0.1f);
        // A completed upgrade has replaced the building.
        if (m_destroyed)
            return;
    }
    // Repair applies only to finished buildings. The builders are released in the very step that
    // reaches full health, because this block is not entered again until new damage.
    if (IsConstructionFinished() && m_health < GetMaxHealth()) {
        RepairStep();
        if (m_health == GetMaxHealth())
            ReleaseBuilders();
    }
    // The state check keeps the destroyed state from being set anew on every turn while health
    // stays at 0.
    if (m_health == 0 && m_taskState != DestroyedTaskState)
        SetTaskState(DestroyedTaskState);
    TickOvertime();
    EGL::CGLEEntity::Tick();
}

// Destruction.

void CBuilding::Destroy(bool keepLinks) {
    if (m_destroyed)
        return;
    // The upgrade site and the registration go in every case; keepLinks only spares the base link
    // or the build block.
    RemoveUpgradeSite();
    LeaveAttraction();
    if (!keepLinks) {
        if (HasBuildOnTypes(m_type))
            ReleaseBase();
        else
            ClearBuildBlock();
    }
    EGL::CGLEEntity::Destroy(keepLinks);
}

void CBuilding::ReleaseBase() {
    const uint32_t baseId = GetAttachedTo(ATTACHMENT_BUILDING_BASE);
    if (baseId != 0) {
        GetAttachable().DetachEntity(ATTACHMENT_BUILDING_BASE, baseId, false);
        const CGLBuildingProps* props = GetProps();
        // The base may already be gone, so it is looked up by id. A base hidden under the building
        // is filed in the regions again, unless it already is, so it is not filed twice.
        EGL::CGLEEntity* base = EGL::GetEntityByID(baseId);
        if (props && props->hideBase && base && !base->IsFiledInRegions())
            base->RegisterInRegions();
    }
    // Sent even when no base was attached.
    QN::CEvent released(BuildingEvents::BaseReleased);
    DispatchEvent(released);
}

void CBuilding::OnDestroyed() {
    EGL::CNetEventEntityID destroyed(FeedbackEvents::EntityRemoved);
    destroyed.entityId = m_id;
    EGL::CGlobalEventPoster::GetInstance().Post(destroyed);
    if (m_player != 0)
        GetBuildingServices().CancelResearch(*this);
    if (EGL::CGLEGameLogic* world = GetWorld()) {
        EGL::CGLEEffectCreator crush;
        crush.effectType = EffectTypeCrushBuilding;
        crush.playerId = m_player;
        crush.position = m_position;
        // A type id of 0 names no effect, so nothing is created.
        if (crush.effectType != 0)
            world->CreateEffect(crush);
    }
    SetTaskState(DestroyedTaskState);
    SetEntityState(StateDying);
    LeaveAttraction();
    // Only types built on a base move their occupants out here.
    if (HasBuildOnTypes(m_type))
        MoveInhabitantsOut();
}

void CBuilding::MoveInhabitantsOut() {
    EGL::CGLEGameLogic* world = GetWorld();
    EGL::CGLELandscape* landscape = world ? world->GetLandscape() : nullptr;
    // The ids are a copy, so detaching units inside the loop does not disturb the iteration.
    for (uint32_t id : GetAttachedEntities(ATTACHMENT_DORVAIN_ENTERED_BUILDING)) {
        EGL::CGLEEntity* unit = EGL::GetEntityByID(id);
        if (!unit)
            continue;
        auto firstLink = [unit](uint32_t type) {
            const auto found = unit->GetAttachable().LinksToEntities().find(type);
            return found != unit->GetAttachable().LinksToEntities().end() ? found->second.id : 0u;
        };
        // A unit whose village centre is this building is killed rather than moved out. The loop
        // then moves on, because the unit must not be used after that.
        if (firstLink(ATTACHMENT_WORKER_VILLAGE_CENTER) == m_id) {
            unit->Kill(false);
            continue;
        }
        const C2DVector approach = GetApproachPosition();
        C2DVector target = approach;
        if (landscape) {
            // The search starts at the approach point; a result outside the world is dropped in
            // favour of that point itself.
            target = landscape->FindFreePosition(approach, EGL::CGrid::Blocked, nullptr);
            if (!landscape->IsInWorld(target))
                target = approach;
        }
        unit->GetAttachable().DetachEntity(ATTACHMENT_DORVAIN_ENTERED_BUILDING, m_id, false);
        unit->SetPosition(target);
        QN::CEvent moved(EGL::EventId::StopMoving);
        unit->DispatchEvent(moved);
        // RemoveWorker cuts the link and tells the building first; only then does the worker hear
        // that its workplace is lost.
        if (firstLink(ATTACHMENT_WORKER_WORKPLACE) == m_id) {
            RemoveWorker(id);
            EGL::CEvent1Entity dismissed(WorkerEvents::WorkplaceLost, m_id);
            unit->DispatchEvent(dismissed);
        }
        if (firstLink(ATTACHMENT_WORKER_SUPPLIER) == m_id) {
            unit->GetAttachable().DetachEntity(ATTACHMENT_WORKER_SUPPLIER, m_id, false);
            EGL::CEvent1Entity cut(BuildingEvents::SupplierGone, m_id);
            unit->DispatchEvent(cut);
        }
    }
}

void CBuilding::RemoveWorker(uint32_t workerId) {
    EGL::CGLEEntity* worker = EGL::GetEntityByID(workerId);
    if (!worker)
        return;
    // Only a link to this building is cut, so a worker already employed elsewhere keeps its new
    // workplace. The event below is sent either way.
    if (EGL::GetFirst(worker->GetAttachable().LinksToEntities(), ATTACHMENT_WORKER_WORKPLACE) == m_id)
        worker->GetAttachable().DetachEntity(ATTACHMENT_WORKER_WORKPLACE, m_id, false);
    EGL::CEvent1Entity removed(BuildingEvents::WorkerRemoved, workerId);
    DispatchEvent(removed);
}

void CBuilding::NotifyInhabitants() {
    for (uint32_t type : {static_cast<uint32_t>(ATTACHMENT_WORKER_RESIDENCE), static_cast<uint32_t>(ATTACHMENT_WORKER_FARM),
                          static_cast<uint32_t>(ATTACHMENT_WORKER_WORKPLACE)}) {
        // A unit attached under two of these types gets the notice twice. Iterating over a copied
        // list lets a handler change links meanwhile.
        for (uint32_t id : GetAttachedEntities(type)) {
            if (EGL::CGLEEntity* entity = EGL::GetEntityByID(id)) {
                EGL::CEvent1Entity notice(WorkerEvents::BuildingNotice, m_id);
                entity->DispatchEvent(notice);
            }
        }
    }
}

void CBuilding::ExpelInhabitants() {
    // Units inside (types 9 and 53) resolve their blocked position themselves:
    // the entity base does nothing there, the person unit brings its own.
}

// Links.

std::vector<uint32_t> CBuilding::GetAttachedEntities(uint32_t type) const {
    std::vector<uint32_t> ids;
    // The cast is needed because the attachment accessor is not const; the links are only read.
    // The result is a snapshot that later link changes do not touch.
    auto& attachable = const_cast<CBuilding*>(this)->GetAttachable();
    const auto [first, last] = attachable.LinksFromEntities().equal_range(type);
    for (auto it = first; it != last; ++it)
        ids.push_back(it->second.id);
    return ids;
}

uint32_t CBuilding::GetAttachedTo(uint32_t type) const {
    auto& attachable = const_cast<CBuilding*>(this)->GetAttachable();
    const auto found = attachable.LinksToEntities().find(type);
    return found != attachable.LinksToEntities().end() ? found->second.id : 0;
}

CBuilding* CBuilding::GetConstructionSite() const {
    const std::vector<uint32_t> sites = GetAttachedEntities(ATTACHMENT_CONSTRUCTION_SITE_BUILDING);
    if (sites.empty())
        return nullptr;
    // Only the first attached entity is considered, and one that no longer exists or is not a site
    // gives null.
    auto* site = dynamic_cast<CBuilding*>(EGL::GetEntityByID(sites.front()));
    return site && site->IsConstructionSite() ? site : nullptr;
}

uint32_t CBuilding::GetIdleWorker() {
    const std::vector<uint32_t> workers = GetAttachedEntities(ATTACHMENT_WORKER_WORKPLACE);
    // Walks from the latest link back, so the worker attached last is preferred. Ids without a
    // living entity are skipped, and 0 means that no worker is in task state 0.
    for (auto it = workers.rbegin(); it != workers.rend(); ++it) {
        const EGL::CGLEEntity* worker = EGL::GetEntityByID(*it);
        if (worker && worker->GetTaskState() == 0)
            return *it;
    }
    return 0;
}

// Type reads.

int32_t CBuilding::GetMaxWorkersOfType() const {
    const CGLBuildingProps* props = GetProps();
    return props ? props->maxWorkers : 0;
}

uint32_t CBuilding::GetWorkerType() const {
    const CGLBuildingProps* props = GetProps();
    return props ? props->worker : 0;
}

uint32_t CBuilding::GetUpgradeCategory() const {
    const CGLBuildingProps* props = GetProps();
    return props ? props->upgrade.category : 0;
}

float CBuilding::GetKegEffectFactor() const {
    const CGLBuildingProps* props = GetProps();
    // Without props the factor is a neutral 1.0, where the other type reads fall back to 0.
    return props ? props->kegEffectFactor : 1.0f;
}

float CBuilding::GetUpgradeTime() const {
    const CGLBuildingProps* props = GetProps();
    return props ? props->upgrade.time : 0.0f;
}

// Event handlers.

void CBuilding::OnCanBeHurt(QN::CEvent* event) {
    static_cast<EGL::CEventGetValueBool*>(event)->SetValue(CanBeHurt());
}

void CBuilding::OnConvertible(QN::CEvent* event) {
    const CGLBuildingProps* props = GetProps();
    // A type without props counts as convertible.
    static_cast<EGL::CEventGetValueBool*>(event)->SetValue(props ? props->convertible : true);
}

void CBuilding::OnArmorClass(QN::CEvent* event) {
    const CGLBuildingProps* props = GetProps();
    static_cast<EGL::CEventGetValueInt*>(event)->SetValue(
        static_cast<int>(props ? props->armorClass : CGLBuildingProps::DefaultArmorClass));
}

void CBuilding::OnArmorAmount(QN::CEvent* event) {
    const CGLBuildingProps* props = GetProps();
    // Modifiers work on a float and the result is truncated, so a modified armour of 5.9 is
    // reported as 5. Without props the armour is 0.
    const float armor = props ? GetBuildingServices().ApplyModifiers(m_player, props->modifyArmor,
                                                                    static_cast<float>(props->armorAmount))
                              : 0.0f;
    static_cast<EGL::CEventGetValueInt*>(event)->SetValue(Truncate(armor));
}

void CBuilding::OnAttacked(EGL::CEvent1Entity*) {
    EGL::CGLEGameLogic* world = GetWorld();
    latestAttackTurn = world ? static_cast<int32_t>(world->GetCurrentTurn()) : 0;
}

void CBuilding::OnAlarmOn(QN::CEvent*) {
    workerAlarmModeActive = true;
}

void CBuilding::OnAlarmOff(QN::CEvent*) {
    workerAlarmModeActive = false;
    // During an upgrade the end of the alarm also sends the building notice to residents, eaters
    // and workers.
    if (isBeingUpgraded)
        NotifyInhabitants();
}

void CBuilding::OnIsMilitary(QN::CEvent* event) {
    // Writes only a positive answer. For other buildings the event keeps the value it came with,
    // so the asker must start it at false.
    if (IsInCategory(CategoryMilitary) || IsInCategory(CategoryMilitaryBuilding))
        static_cast<EGL::CEventGetValueBool*>(event)->SetValue(true);
}

}  // namespace GGL
