/*
 * Turns game events and per-frame checks into what the player sees and hears about: minimap battle
 * signals, resource amounts, notes, selection updates and limit warnings. OnGameEvent handles the
 * few event types it knows and then forwards each event to the feedback manager and the view
 * services. Update drives the cursor, the network display and the feedback manager, then lets
 * WatchControlledPlayer compare the player's current figures with those kept in m_watch. What that
 * comparison finds is sent back through OnGameEvent, so raised events take the same path as
 * incoming ones.
 */
#include "gui/game/Manager.h"

#include "gui/game/FeedbackManager.h"
#include "gui/game/MiniMap.h"
#include "gui/game/MouseCursorAppearance.h"
#include "gui/game/MouseEffect.h"
#include "gui/game/ViewServices.h"

#include "core/IDManager.h"
#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "logic/interfaces/DiplomacyState.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/GLEGUIInterface.h"
#include "logic/interfaces/GLGUIInterface.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/events/GameFeedbackIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "script/ScriptCallbacks.h"

namespace GGUI {
namespace {

constexpr int32_t RawWood = 14;
constexpr uint32_t ResearchableNow = 2;
constexpr float NoteSeconds = 15.0f;

// The entity id of an event that names one, 0 otherwise.
uint32_t EntityOf(const QN::CEvent& event) {
    if (const auto* named = QN::CastByClassId<EGL::CNetEventEntityID>(&event))
        return named->entityId;
    // The const_cast is for the interface lookup; afterwards the event is only asked for its id.
    auto& object = const_cast<QN::CEvent&>(event);
    if (auto* one = static_cast<EGL::IEventEntityID*>(object.CastToIdentifier(EGL::IEventEntityID::InterfaceId)))
        return one->GetEntityID();
    return 0;
}

// The two entity ids of an event that names two; false otherwise.
bool EntitiesOf(const QN::CEvent& event, uint32_t& first, uint32_t& second) {
    // The concrete class is tried first and the interface second, so events that carry their ids
    // in either way are understood. On false, first and second keep the caller's values.
    if (const auto* pair = QN::CastByClassId<EGL::CNetEvent2Entities>(&event)) {
        first = pair->entityId1;
        second = pair->entityId2;
        return true;
    }
    auto& object = const_cast<QN::CEvent&>(event);
    if (auto* two = static_cast<EGL::IEvent2Entities*>(object.CastToIdentifier(EGL::IEvent2Entities::InterfaceId))) {
        first = two->GetEntityID1();
        second = two->GetEntityID2();
        return true;
    }
    return false;
}

}  // namespace

void CManager::OnGameEvent(const QN::CEvent& event) {
    const uint32_t id = event.GetEventType();
    if (id == GGL::FeedbackEvents::Battling) {
        if (const auto* battle = QN::CastByClassId<GGL::CFeedbackEventBattling>(&event)) {
            // Kind 0 is a battle in which the controlled player is attacker or target, and kind 1
            // one whose target is friendly to that player. Any other battle leaves -1 and gives no
            // signal.
            int32_t kind = -1;
            if (battle->playerId == m_controlledPlayer || battle->targetPlayerId == m_controlledPlayer)
                kind = 0;
            else if (m_guiInterface && m_guiInterface->GetDiplomacyState(battle->targetPlayerId, m_controlledPlayer) ==
                                           GGL::DiplomacyFriendly)
                kind = 1;
            if (kind >= 0) {
                m_services->AddMiniMapSignal(kind, battle->position.x, battle->position.y);
                if (CMiniMap* miniMap = CMiniMap::GetInstance())
                    miniMap->AddBattleSignal(battle->position.x, battle->position.y, kind);
            }
        }
    } else if (id == GGL::FeedbackEvents::ResourceMined) {
        if (const auto* gained = QN::CastByClassId<GGL::CFeedbackEventResource>(&event)) {
            // Without the GUI interface the resource type can't be asked for, so no amount is
            // shown; entities whose type is RawWood are left out as well.
            if (m_guiInterface && m_guiInterface->GetResourceTypeOfEntity(gained->entityId) != RawWood)
                m_services->ShowResourceAmount(gained->entityId, static_cast<int32_t>(gained->amount));
        }
    } else if (id == GGL::FeedbackEvents::EntitiesExchanged) {
        uint32_t oldId = 0;
        uint32_t newId = 0;
        if (EntitiesOf(event, oldId, newId)) {
            // The selection takes the new id before the script hears of the exchange, so a handler
            // that reads the selection no longer finds the old one. If the old id was selected,
            // the selection callback therefore runs before this one.
            ReplaceEntityID(oldId, newId);
            if (m_scriptState)
                EScr::CallFunction2Numbers(m_scriptState, "GameCallback_GUI_EntityIDChanged", static_cast<int>(oldId),
                                           static_cast<int>(newId));
        }
    } else if (id == GGL::FeedbackEvents::EntityRemoved) {
        // An event that names no entity gives 0, an id that SelectEntity refuses to add. The
        // selection callback runs only when an entry was really removed.
        if (RemoveFromSelection(EntityOf(event)))
            OnSelectionChanged(false);
    } else if (id == GGL::FeedbackEvents::GoodsSent || id == GGL::FeedbackEvents::GoodsReceived) {
        OnGoodsBetweenAllies(event);
    }
    // Events handled above come through here too; the branches add reactions and don't consume the
    // event.
    if (CFeedbackManager* feedback = CFeedbackManager::GetInstance())
        feedback->OnEvent(event);
    m_services->OnFeedbackEvent(event);
}

// Shows a note for goods sent or received by the controlled player. Each type other than GoodsSent
// gets the text for received goods, so the caller must pass only the two goods events.
void CManager::OnGoodsBetweenAllies(const QN::CEvent& event) {
    const auto* goods = QN::CastByClassId<EGL::CNetEventPlayerIDGoodTypeAndInteger>(&event);
    if (!goods || goods->playerId != m_controlledPlayer)
        return;
    const char* key = event.GetEventType() == GGL::FeedbackEvents::GoodsSent
                          ? "InGameMessages/Note_SendResourcesToAlly"
                          : "InGameMessages/Note_ReceivedResourceFromAlly";
    const char* text = EGUIX::GetStringTableText(key);
    if (!text)
        return;
    // The text comes from the data: it is checked against the arguments, never trusted as a format.
    const std::string note = QN::CTextFormat::Format(
        text, {QN::CFormatArgument(goods->value), QN::CFormatArgument(m_services->GetGoodName(static_cast<int32_t>(goods->goodType)))});
    m_services->AddNote(note, NoteSeconds);
}

// The watch runs last, so an event it raises reaches the feedback manager after that manager's
// update for this frame and is first advanced by the next one.
void CManager::Update(float seconds) {
    FeedCursor(seconds);
    m_services->UpdateNetworkProblem();
    if (CFeedbackManager* feedback = CFeedbackManager::GetInstance())
        feedback->Update(seconds);
    WatchControlledPlayer();
}

void CManager::FeedCursor(float seconds) {
    IMouseCursorAppearance* cursor = m_cursorAppearance;
    // Display mode 0: the system draws the cursor.
    if (!cursor || cursor->GetDisplayMode() == 0) {
        m_mouseEffect->EnableSoftwareCursor(false);
    } else {
        m_mouseEffect->EnableSoftwareCursor(cursor->IsVisible());
        const int index = cursor->GetCursorIndex();
        // A negative index is passed on as a large unsigned number, -1 as 4294967295, while the
        // hotspot below is set only for an index of 0 or more that has one.
        m_mouseEffect->SetCursorIndex(static_cast<uint32_t>(index));
        int x = 0;
        int y = 0;
        if (index >= 0 && cursor->GetHotSpot(index, x, y))
            m_mouseEffect->SetHotspot(static_cast<uint32_t>(index), x, y);
    }
    // Without a cursor object the effect stays visible; with one it follows the cursor's
    // visibility, even when the system draws the cursor.
    m_mouseEffect->SetEffectVisible(!cursor || cursor->IsVisible());
    m_mouseEffect->Update(seconds);
}

// Raises each warning on the change into a state, not while the state lasts, by comparing with
// m_watch. Save and Load carry m_watch along, so a warning already given isn't repeated after
// loading.
void CManager::WatchControlledPlayer() {
    GGL::SGUIAttractionInfo attraction;
    if (!m_guiInterface || !m_guiInterface->GetAttractionInfo(m_controlledPlayer, attraction))
        return;
    const uint32_t population = attraction.population;
    const uint32_t capacity = attraction.capacity;
    // The population must exceed the capacity: 101 of 100 counts as reached, 100 of 100 doesn't. A
    // zero on either side never counts.
    const bool limitReached = population != 0 && capacity != 0 && population > capacity;
    if (limitReached && !m_watch.populationLimitReached)
        OnGameEvent(EGL::CEventPlayerID(GGL::FeedbackEvents::PopulationLimitReached,
                                        static_cast<uint32_t>(m_controlledPlayer)));
    m_watch.populationLimitReached = limitReached;

    const auto eat = static_cast<uint32_t>(attraction.workersWithoutEatPlace);
    const auto sleep = static_cast<uint32_t>(attraction.workersWithoutSleepPlace);
    // Only the step from zero to non-zero raises the event. Counts of 0, 3, 5, 0, 2 over five
    // updates raise it at 3 and at 2.
    if (eat != 0 && m_watch.farmLimitReached == 0)
        OnGameEvent(
            EGL::CEventPlayerID(GGL::GameFeedbackEvents::FarmLimitReached, static_cast<uint32_t>(m_controlledPlayer)));
    if (sleep != 0 && m_watch.residenceLimitReached == 0)
        OnGameEvent(EGL::CEventPlayerID(GGL::GameFeedbackEvents::ResidenceLimitReached,
                                        static_cast<uint32_t>(m_controlledPlayer)));
    m_watch.farmLimitReached = eat;
    m_watch.residenceLimitReached = sleep;

    QN::IIDManager* technologies = GGL::GetTechnologyIDManager();
    // State 0 waits for the first upgrade and state 1 for the second; from 2 on there is nothing
    // left to announce.
    if (!technologies || m_watch.hqState >= 2)
        return;
    const char* upgrade = m_watch.hqState == 0 ? "UP1_Headquarter" : "UP2_Headquarter";
    const uint32_t technology = technologies->GetIDByName(upgrade);
    if (technology == 0 || m_guiInterface->GetTechnologyStateForGUI(m_controlledPlayer, technology) != ResearchableNow)
        return;
    EGL::C2DVector where;
    float z = 0.0f;
    if (m_engineInterface)
        m_engineInterface->GetEntityPosition(attraction.headquarter, where.x, where.y, z);
    OnGameEvent(EGL::CEventPosition(m_watch.hqState == 0 ? GGL::GameFeedbackEvents::Headquarters2Possible
                                                         : GGL::GameFeedbackEvents::Headquarters3Possible,
                                    where));
    // Advanced after the event, since the event type above is chosen from the old state. Each
    // upgrade is thus announced once, and at most one per update.
    ++m_watch.hqState;
}

}  // namespace GGUI
