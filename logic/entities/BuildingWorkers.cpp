/*
 * Handles the workers, overtime and research of a CBuilding and picks the good a thief takes from
 * it. Employment is held in attachment links of type ATTACHMENT_WORKER_WORKPLACE: AddWorker makes
 * them, and the worker limit, the task list choice and overtime read them back. Overtime runs in a
 * cycle through isOvertimeActive and overtimeRechargeTime: start, stop, then ticks until it may
 * start again. For research the building remembers just the current technology, while the state of
 * that technology is kept in the player's technologyStates.
 */
#include "logic/entities/Building.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/BuildingProps.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The people a building employs: workers and their limit, the task lists
// they run, the spacing of their departures, overtime, research at the
// building and what a thief takes from it.
namespace GGL {

namespace {

constexpr int32_t Gold = 1;

// Player 0 counts as no player, so callers get null for an unowned building as well as before a
// game exists.
CPlayerStatus* PresentPlayer(int32_t player) {
    CGLGameLogic* game = GetGameLogic();
    return game && player != 0 ? game->GetPlayerManager().GetPlayer(player) : nullptr;
}

uint32_t FirstWorkplace(EGL::CGLEEntity& worker) {
    return EGL::GetFirst(worker.GetAttachable().LinksToEntities(), ATTACHMENT_WORKER_WORKPLACE);
}

}  // namespace

// Workers.

int32_t CBuilding::AddWorker(uint32_t workerId) {
    // The limit is tested before the worker is looked up, so a full building answers with its
    // worker count whatever id it is given.
    const int32_t count = static_cast<int32_t>(GetAttachedEntities(ATTACHMENT_WORKER_WORKPLACE).size());
    if (count >= maxNumWorkers)
        return count;
    EGL::CGLEEntity* worker = EGL::GetEntityByID(workerId);
    if (!worker)
        return 0;
    // A worker has one workplace at a time. If it is already employed, here or elsewhere, the id
    // of that building is returned and no second link is made.
    if (const uint32_t workplace = FirstWorkplace(*worker))
        return static_cast<int32_t>(workplace);
    // The link names an event for each side, so the building hears WorkerLeft and the worker hears
    // WorkplaceLost when it breaks.
    EGL::AttachEntity(&worker->GetAttachable(), ATTACHMENT_WORKER_WORKPLACE, m_id, BuildingEvents::WorkerLeft,
                      WorkerEvents::WorkplaceLost);
    EGL::CEvent1Entity added(BuildingEvents::WorkerAdded, workerId);
    DispatchEvent(added);
    return 0;
}

void CBuilding::SetCurrentMaxNumWorkers(int32_t count) {
    if (m_player == 0 || count < 0 || count > GetMaxWorkersOfType() || count == maxNumWorkers)
        return;
    // Read before LeaveAttraction so that the later decision to register again rests on the state
    // at entry. The limit changes between leaving and registering.
    const bool wasRegistered = isRegistered;
    LeaveAttraction();
    maxNumWorkers = count;
    // Dismisses from the front until the limit holds. The list is fetched anew on each pass
    // because the events and RemoveWorker can change the links. With 5 workers and a new limit of
    // 3, two passes dismiss one each and the third finds 3 and stops.
    for (;;) {
        const std::vector<uint32_t> workers = GetAttachedEntities(ATTACHMENT_WORKER_WORKPLACE);
        if (static_cast<int32_t>(workers.size()) <= count)
            break;
        EGL::CGLEEntity* first = EGL::GetEntityByID(workers.front());
        if (first) {
            EGL::CEvent1Entity dismissed(WorkerEvents::WorkplaceLost, m_id);
            first->DispatchEvent(dismissed);
        }
        RemoveWorker(workers.front());
        // A link to a worker that no longer resolves is dropped here.
        if (!first || GetAttachedEntities(ATTACHMENT_WORKER_WORKPLACE).size() == workers.size())
            GetAttachable().RemoveLinkFromEntity(ATTACHMENT_WORKER_WORKPLACE, workers.front());
    }
    if (wasRegistered)
        RegisterWithPlayer();
}

uint32_t CBuilding::GetFreeWorkTaskList() const {
    const CGLBuildingProps* props = GetProps();
    if (!props || props->workTaskList.empty())
        return 0;
    std::vector<uint32_t> running;
    for (uint32_t id : GetAttachedEntities(ATTACHMENT_WORKER_WORKPLACE)) {
        if (const EGL::CGLEEntity* worker = EGL::GetEntityByID(id))
            running.push_back(worker->GetTaskListID());
    }
    // A pair is taken as soon as a worker runs either of its lists. With pairs (1,2) and (3,4) and
    // one worker running list 2, the answer is 3. When all pairs are taken, workers share the last
    // one.
    for (const CWorkTaskList& pair : props->workTaskList) {
        bool used = false;
        for (uint32_t list : running)
            used = used || list == pair.start || list == pair.work;
        if (!used)
            return pair.start;
    }
    return props->workTaskList.back().start;
}

// Departures.

int32_t CBuilding::ScheduleDeparture() {
    EGL::CGLEGameLogic* world = GetWorld();
    if (!world)
        return mostRecentDepartureTurn;
    // The remainder is 0 to 2, which gives a spacing of 10 to 12 turns.
    const int32_t spacing = 10 + static_cast<int32_t>((world->RandomDraw() >> 16) % 3);
    const int32_t now = static_cast<int32_t>(world->GetCurrentTurn());
    // In 64 bits: a saved turn near the end of the range must not overflow.
    const int64_t last = mostRecentDepartureTurn;
    // A departure close behind the last one queues up after it; otherwise it leaves next turn. At
    // turn 100 with spacing 11, a last departure at 95 gives 106, while one at 80 gives 101. Zero
    // means that none has been scheduled.
    const int64_t next = last != 0 && last >= int64_t{now} - spacing ? last + spacing : int64_t{now} + 1;
    mostRecentDepartureTurn = static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX));
    return mostRecentDepartureTurn;
}

// Overtime.

void CBuilding::StartOvertime() {
    if (isOvertimeActive || overtimeRechargeTime != 0)
        return;
    isOvertimeActive = true;
    for (uint32_t id : GetAttachedEntities(ATTACHMENT_WORKER_WORKPLACE)) {
        if (EGL::CGLEEntity* worker = EGL::GetEntityByID(id)) {
            QN::CEvent goToWork(WorkerEvents::GoToWorkNow);
            worker->DispatchEvent(goToWork);
        }
    }
}

void CBuilding::StopOvertime() {
    if (!isOvertimeActive)
        return;
    isOvertimeActive = false;
    const CLogicProperties* rules = GetLogicProperties();
    // Without loaded properties, the default value of a fresh CLogicProperties is used.
    overtimeRechargeTime = rules ? rules->overtimeRechargeTimeInMs : CLogicProperties().overtimeRechargeTimeInMs;
}

// Takes 100 off per call and may pass below zero, which the next call sets back to 0: 250 goes to
// 150, 50, -50, 0. StartOvertime waits for exactly 0.
void CBuilding::TickOvertime() {
    if (overtimeRechargeTime > 0)
        overtimeRechargeTime -= 100;
    else
        overtimeRechargeTime = 0;
}

// Research.

void CBuilding::StartResearch(uint32_t technology) {
    CPlayerStatus* status = PresentPlayer(m_player);
    if (!status || status->technologyStates.GetState(technology) != CTechnologyStates::StateResearchable)
        return;
    currentTechnology = technology;
    status->technologyStates.StartResearch(technology, m_id);
}

void CBuilding::CancelResearch() {
    if (currentTechnology == 0)
        return;
    // The player's state is touched only while the technology is really in research, but the
    // building forgets it in either case.
    if (CPlayerStatus* status = PresentPlayer(m_player);
        status && status->technologyStates.GetState(currentTechnology) == CTechnologyStates::StateInResearch)
        status->technologyStates.CancelResearch(currentTechnology);
    currentTechnology = 0;
}

uint32_t CBuilding::GetTechnologyInResearch() const {
    const CPlayerStatus* status = PresentPlayer(m_player);
    if (!status || currentTechnology == 0)
        return 0;
    const uint32_t state = status->technologyStates.GetState(currentTechnology);
    // A technology in some other state, such as one already finished, is reported as 0 even though
    // currentTechnology still holds it.
    return state == CTechnologyStates::StateResearchable || state == CTechnologyStates::StateInResearch
               ? currentTechnology
               : 0;
}

// Thieves.

bool CBuilding::CanGoodsBeStolen() const {
    return IsInCategory(CategoryResidence) || IsInCategory(CategoryFarm) ||
           IsInCategory(CategorySerfConversionBuilding) || IsInCategory(CategoryWorkplace);
}

bool CBuilding::CanSecureStolenGoods() const {
    return IsInCategory(CategoryThiefRefuge);
}

uint32_t CBuilding::GetGoodToSteal() {
    const CPlayerStatus* status = PresentPlayer(m_player);
    // Gives the good itself if the player has some of it, otherwise the good numbered one higher.
    // For 11 with none in stock the answer is 12; without a player it is also the higher number.
    auto orRaw = [status](int32_t good) {
        return static_cast<uint32_t>(status && status->resources.Get(good) > 0.0f ? good : good + 1);
    };
    if (CanGoodsBeStolen() && IsInCategory(CategoryWorkplace)) {
        std::vector<int32_t> goods;
        const struct {
            const CStaticCategoryID& category;
            int32_t good;
        } suppliers[] = {{CategoryClaySupplier, 11},
                         {CategoryWoodSupplier, 13},
                         {CategoryStoneSupplier, 5},
                         {CategoryIronSupplier, 7},
                         {CategorySulfurSupplier, 9}};
        for (const auto& supplier : suppliers) {
            if (IsInCategory(supplier.category))
                goods.push_back(supplier.good);
        }
        EGL::CGLEGameLogic* world = GetWorld();
        // A workplace may match several supplier categories, and then one of their goods is drawn
        // at random. With no match it falls through to the refiner question and finally to Gold.
        if (!goods.empty() && world)
            return orRaw(goods[(world->RandomDraw() >> 16) % goods.size()]);
    }
    EGL::CEventGetValueBool holdsGoods(KindQueries::IsRefiner);
    DispatchEvent(holdsGoods);
    if (holdsGoods.GetValue()) {
        EGL::CEventGetValueInt good(WorkerEvents::ResourceToRefine);
        DispatchEvent(good);
        return orRaw(good.GetValue());
    }
    return orRaw(Gold);
}

}  // namespace GGL
