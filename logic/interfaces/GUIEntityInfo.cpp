/*
 * Fills the GUI's info record for one entity. GetEntityInfo clears a few members, looks the entity
 * up, may swap a resource pile for its mine, and then takes one of three paths: unit, building, or
 * anything else. The unit path reads through the entity profile and puts its cache back
 * afterwards; the building path combines the building with its construction site. Most values come
 * from queries sent to the entity or from counting its attachment links. Members that a path does
 * not write keep the caller's values.
 */
#include "logic/interfaces/CGLGUIInterface.h"

#include "logic/engine/Entity.h"
#include "logic/engine/LogicFPMode.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/EntityProfile.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/game/AttachmentEvents.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/GUIQueries.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/AttachmentEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGL {

using namespace GUIQuery;

namespace {

constexpr int TaskStateWorking = 19;
constexpr float BuildingSize = 600.0f;
constexpr float CavalrySize = 310.0f;
constexpr float UnitSize = 200.0f;
constexpr int32_t ClassCavalryLight = 3;
constexpr int32_t ClassCavalryHeavy = 4;
// Progress has to exceed this to count; at or below it BuildingProgress turns to its next source.
constexpr float ProgressShown = 0.01f;

CPlayerStatus* Status(int32_t player) {
    CGLGameLogic* logic = GetGameLogic();
    return logic ? logic->GetPlayerManager().GetPlayer(player) : nullptr;
}

// A zero whole gives 0 instead of a division by zero. The result is not clamped, so a part larger
// than the whole gives more than 1.
float Fraction(float part, float whole) {
    return whole != 0.0f ? part / whole : 0.0f;
}

void FillUnitFromProfile(CDorvain& unit, CEntityProfile& profile, SGUIEntityInfo& info) {
    info.unit = &unit;
    // The first profile value refreshes the unit's group record.
    const float health = profile.Modify(CEntityProfile::Health, 0.0f);
    info.healthFraction = Fraction(health, static_cast<float>(unit.GetMaxHealth()));
    info.isHero = AskBool(&unit, KindQueries::IsHero);
    if (info.isHero) {
        info.camouflageFraction = Fraction(static_cast<float>(AskInt(&unit, HeroEvents::CamouflageLeft)),
                                           static_cast<float>(AskInt(&unit, HeroEvents::CamouflageDuration)));
    }
    // Written as a negation so that a NaN counts as no health too. The test does not look at
    // isHero; for a unit with health left both resurrection members stay as the caller set them.
    if (!(info.healthFraction > 0.0f)) {
        info.heroResurrectionElapsed = AskFloat(&unit, HeroEvents::ComaTime);
        const CLogicProperties* rules = GetLogicProperties();
        info.heroResurrectionTime = rules ? static_cast<float>(rules->heroResurrectionTime) : 0.0f;
    }
    const int32_t kind = profile.GetUnitKind();
    info.isWorker = kind == CEntityProfile::KindWorker;
    info.isSerf = kind == CEntityProfile::KindSerf;
    info.isSoldier = kind == CEntityProfile::KindSoldier;
    info.isLeader = kind == CEntityProfile::KindLeader;
    if (info.isWorker) {
        info.workerFleeing = AskBool(&unit, WorkerEvents::Fleeing);
        info.workTimeFraction = Fraction(static_cast<float>(AskInt(&unit, WorkerEvents::WorkTimeLeft)),
                                         static_cast<float>(AskInt(&unit, WorkerEvents::MaxWorkTime)));
    }
    // Zeroed first because only a leader gets a level below; otherwise a reused record would show
    // the level of the entity it described before.
    info.experienceLevel = 0;
    if (info.isLeader) {
        info.kegPlacerProgress = AskFloat(&unit, SabotageEvents::ArmingProgress);
        // An arming value of exactly 1 gives way to the disarming progress: 0.4 is shown as it is,
        // while 1.0 is replaced by whatever the disarming query answers.
        if (info.kegPlacerProgress == 1.0f)
            info.kegPlacerProgress = AskFloat(&unit, SabotageEvents::DisarmingProgress);
        info.soldierCount = static_cast<int32_t>(profile.Modify(CEntityProfile::Soldiers, 0.0f));
        info.leaderValue = static_cast<int32_t>(profile.Modify(CEntityProfile::LeaderValue, 0.0f));
        info.experienceLevel = static_cast<int32_t>(profile.Modify(CEntityProfile::ExperienceLevel, 0.0f));
    }
    info.scriptInformation = unit.GetScriptInformation();
    info.workValue = profile.Modify(CEntityProfile::WorkValue, 0.0f);
    info.taskListName = profile.GetCurrentTaskListName();
    const uint32_t related = profile.GetGroupLeaderID();
    // The leader id is passed on only if it still names an entity, so the GUI gets 0 rather than a
    // stale id.
    info.relatedEntity = Entity(related) ? related : 0;
    const int32_t experienceClass = profile.GetExperienceClass();
    info.sizeValue =
        experienceClass == ClassCavalryLight || experienceClass == ClassCavalryHeavy ? CavalrySize : UnitSize;
}

// The query lives on the stack and carries its answer back: the building's handlers write it
// during the dispatch, and it is read straight after.
int32_t AttachmentLimitOf(CBuilding& building, uint32_t type) {
    CEventAttachmentTypeGetInteger query(AttachmentEvents::GetLimit, type);
    building.DispatchEvent(query);
    return query.answer;
}

// The profile keeps its cache as the game left it.
void FillUnit(CDorvain& unit, SGUIEntityInfo& info) {
    CEntityProfile& profile = unit.GetProfile();
    // Taken before the first Modify and put back after the last, since reading values can change
    // the cache and a GUI read must leave game state as it was. An early return between the two
    // would skip the restore.
    const CEntityProfile::CCacheState kept = profile.GetCacheState();
    FillUnitFromProfile(unit, profile, info);
    profile.SetCacheState(kept);
}

// Tries upgrade, research and trade in that order and takes the first that exceeds ProgressShown.
// With an upgrade at 0 and research at 40 percent the result is 0.4. Trade comes last and is
// returned however small, but a finished trade, 1 or more, shows as 0.
float BuildingProgress(CBuilding& building) {
    float progress = building.upgradeProgress;
    if (!(progress > ProgressShown)) {
        const uint32_t technology = building.GetTechnologyInResearch();
        const CPlayerStatus* status = Status(building.GetPlayer());
        if (technology != 0 && status)
            progress = static_cast<float>(status->technologyStates.GetProgressPercent(technology)) * 0.01f;
    }
    if (!(progress > ProgressShown)) {
        const float trade = AskFloat(&building, BuildingEvents::TradeProgress);
        progress = trade >= 1.0f ? 0.0f : trade;
    }
    return progress;
}

void FillBuilding(CBuilding& building, CConstructionSite* site, SGUIEntityInfo& info) {
    info.building = &building;
    info.constructionSite = site;
    // The record now names the building shown, which differs from the id asked for when the caller
    // passed a construction site.
    info.entityId = building.GetID();
    info.sizeValue = BuildingSize;
    info.overtime = building.isOvertimeActive;
    if (EGL::CGLEEntity* thief = Entity(FirstLinkFrom(building, ATTACHMENT_THIEF_TARGET_BUILDING)))
        info.thiefProgress = AskFloat(thief, SabotageEvents::StealProgress);
    // The lock flag is written only for a village center whose player has a status while the logic
    // properties exist; in other cases the caller's value stays.
    if (building.IsInCategory(CategoryVillageCenter)) {
        const CPlayerStatus* status = Status(building.GetPlayer());
        const CLogicProperties* rules = GetLogicProperties();
        if (status && rules)
            info.villageCenterLocked =
                status->GetAverageMotivation(0) < rules->averageMotivationVillageCenterLockThreshold;
    }
    // While the building is under construction the health bar follows the construction progress,
    // so a half-built one shows 0.5 whatever its health.
    info.healthFraction = building.IsConstructionFinished()
                              ? Fraction(static_cast<float>(building.GetHealth()),
                                         static_cast<float>(building.GetMaxHealth()))
                              : building.GetConstructionProgress();
    if (building.GetPlayer() != 0)
        info.progress = BuildingProgress(building);
    info.experienceLevel = 0;
    info.isRefiner = AskBool(&building, KindQueries::IsRefiner);
    info.taskState19 = building.GetTaskState() == TaskStateWorking;
    info.workers = static_cast<int32_t>(CountLinksFrom(building, ATTACHMENT_WORKER_WORKPLACE));
    const CGLBuildingProps* props = building.GetProps();
    info.maxWorkers = props ? props->maxWorkers : 0;
    info.residents = static_cast<int32_t>(CountLinksFrom(building, ATTACHMENT_WORKER_RESIDENCE));
    info.entered = static_cast<int32_t>(CountLinksFrom(building, ATTACHMENT_DORVAIN_ENTERED_BUILDING));
    info.residentLimit = AttachmentLimitOf(building, ATTACHMENT_WORKER_RESIDENCE);
    info.farmUsers = static_cast<int32_t>(CountLinksFrom(building, ATTACHMENT_WORKER_FARM));
    info.farmLimit = AttachmentLimitOf(building, ATTACHMENT_WORKER_FARM);
    // Serfs are linked to the site, not to the building, so they are counted there. Without a site
    // both members keep the caller's values.
    if (site) {
        info.serfsBuilding = static_cast<int32_t>(CountLinksFrom(*site, ATTACHMENT_SERF_CONSTRUCTION_SITE));
        info.siteValue = site->GetNumberOfBuilderSlots();
    }
    info.constructionProgress = building.GetConstructionProgress();
    info.isMerchant = AskBool(&building, BuildingEvents::IsMerchant);
}

}  // namespace

void CGLGUIInterface::GetEntityInfo(int32_t /*player*/, SGUIEntityInfo& info) {
    EGL::CLogicFPMode fpMode;
    // Cleared ahead of the lookup, so a record whose id names no entity comes back without old
    // pointers or progress.
    info.camouflageFraction = 0.0f;
    info.thiefProgress = 0.0f;
    info.kegValue = 0;
    info.unit = nullptr;
    info.building = nullptr;
    info.constructionSite = nullptr;
    EGL::CGLEEntity* entity = Entity(info.entityId);
    if (!entity)
        return;
    // A pile under a mine shows the mine.
    info.showsMine = false;
    if (CResourceDoodad::FromEntity(entity)) {
        if (EGL::CGLEEntity* mine = Entity(FirstLinkFrom(*entity, ATTACHMENT_MINE_RESOURCE))) {
            info.showsMine = true;
            // The id is rewritten along with the entity, so everything from here on, the lifespan
            // queries included, describes the mine and the caller learns its id.
            info.entityId = mine->GetID();
            entity = mine;
        }
    }
    const float lifespan = static_cast<float>(AskInt(entity, HeroEvents::LifespanSeconds));
    const float secondsLeft = static_cast<float>(AskInt(entity, HeroEvents::LifespanSecondsLeft));
    // The share of the lifespan still left: 15 of 60 seconds gives 0.25. It is 0 when either
    // answer is 0, as for an entity without a lifespan.
    info.lifespanFraction = lifespan != 0.0f && secondsLeft != 0.0f ? secondsLeft / lifespan : 0.0f;
    if (CDorvain* unit = CDorvain::FromEntity(entity)) {
        FillUnit(*unit, info);
        return;
    }
    if (CBuilding* building = CBuilding::FromEntity(entity)) {
        // A site is shown as the building it makes.
        CConstructionSite* site = CConstructionSite::FromEntity(entity);
        // A site that has no building yet is shown as itself.
        CBuilding* shown = site ? site->GetBuilding() : building;
        if (!shown)
            shown = building;
        // The caller may also have asked for the building; its site, if any, is then found from
        // the building's side, so both ways fill the site members.
        if (!site)
            site = CConstructionSite::FromEntity(building->GetConstructionSite());
        FillBuilding(*shown, site, info);
        return;
    }
    // Reached only by an entity that is neither unit nor building; for the others the value stays
    // at the 0 set above.
    info.kegValue = AskInt(entity, SabotageEvents::SecondsToBlast);
}

}  // namespace GGL
