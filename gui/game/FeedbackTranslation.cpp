/*
 * Translates a game event into a feedback event id with up to three integers, as the controlled
 * player should hear it. TranslateFeedbackEvent builds a CAsker, which copies the manager's
 * interfaces and player, tests the turn, then tries EntityFeedback and after it PlayerFeedback.
 * Both switch on the event's id, cast the event where its fields are needed, check whom it
 * concerns where it says so, and write through Fill as their last step. The output therefore stays
 * untouched whenever the answer is false.
 */
#include "gui/game/FeedbackTranslation.h"

#include "gui/game/Manager.h"

#include "core/Event.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/DiplomacyState.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GLEGUIInterface.h"
#include "logic/interfaces/GLGUIInterface.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/ResourceRunningOutEvent.h"
#include "logic/interfaces/TechnologyResearchedEvent.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGUI {
namespace {

// Turns 0 to 9 are quiet and turn 10 is the first one heard. Without an engine interface Turn()
// answers 0, so the quiet rule then holds as well.
constexpr uint32_t QuietTurns = 10;
// Continues the numbers 1 to 4 that CAsker::Kind gives, so the third parameter can tell a friend's
// entity from the player's own.
constexpr int32_t KindFriendly = 5;

// What the translation asks of the game about the controlled player.
class CAsker {
public:
    explicit CAsker(const CManager& manager)
        : m_engine(manager.GetEngineInterface()),
          m_logic(manager.GetGuiInterface()),
          m_player(manager.GetControlledPlayer()) {}

    uint32_t Turn() const { return m_engine ? m_engine->GetCurrentTurn() : 0; }
    bool IsPlayer(int64_t player) const { return player == m_player; }
    // The other entity questions that use m_engine go through this check first, which is why they
    // dereference it without a test of their own. Id 0 means no entity and is not put to the
    // engine.
    bool Exists(uint32_t entity) const { return m_engine && entity != 0 && m_engine->IsEntityIDValid(entity); }
    bool IsOwn(uint32_t entity) const { return Exists(entity) && m_engine->GetEntityPlayer(entity) == m_player; }
    // The controlled player regards the entity's owner as friendly.
    bool IsFriendly(uint32_t entity) const {
        return Exists(entity) && m_logic &&
               m_logic->GetDiplomacyState(m_player, m_engine->GetEntityPlayer(entity)) == GGL::DiplomacyFriendly;
    }
    // Answers 0 instead of failing, so an event without an entity can still be translated with
    // type 0.
    int32_t Type(uint32_t entity) const {
        return Exists(entity) ? static_cast<int32_t>(m_engine->GetEntityType(entity)) : 0;
    }
    // 1 a finished building, 2 a hero, 3 a leader or soldier, 4 anything else.
    int32_t Kind(uint32_t entity) const {
        // Existence is not tested here, so callers establish it first. The tests run in order and
        // the first match wins: a construction site fails the building test and ends as 4 unless a
        // later test claims it.
        if (!m_logic)
            return 4;
        if (m_logic->IsBuilding(entity) && !m_logic->IsConstructionSite(entity))
            return 1;
        if (m_logic->IsHero(entity))
            return 2;
        if (m_logic->IsSoldier(entity) || m_logic->IsLeader(entity))
            return 3;
        return 4;
    }

private:
    EGL::IGLEGUIInterface* m_engine;
    GGL::IGLGUIInterface* m_logic;
    int32_t m_player;
};

// The event as T (or a class derived from it); null for any other class.
template <class T>
const T* As(const QN::CEvent& event) {
    // The pointer form of dynamic_cast gives null on a mismatch instead of throwing, so an event
    // whose class does not match its id is simply refused.
    return dynamic_cast<const T*>(&event);
}

// Returns true in every case so that it can close an && chain: it must stand last there, because
// it overwrites the output as soon as it is reached. Parameters an event does not use are 0.
bool Fill(SFeedbackEvent& feedback, uint32_t logicEventId, int32_t p1 = 0, int32_t p2 = 0, int32_t p3 = 0) {
    feedback = {GetFeedbackEventID(logicEventId), p1, p2, p3};
    return true;
}

bool EntityFeedback(const QN::CEvent& event, const CAsker& ask, SFeedbackEvent& feedback) {
    const uint32_t id = event.GetEventType();
    switch (id) {
    case 0x23003: {
        const auto* simple = As<EGL::CFeedbackEventSimple>(event);
        if (!simple)
            return false;
        const uint32_t entity = simple->entityId;
        // Entity 0 means the event is addressed by its player id; otherwise the entity's owner
        // decides and the player id is not looked at. With player 1 in control, entity 0 and
        // player 1 pass and report type 0.
        if (entity == 0 ? !ask.IsPlayer(simple->playerId) : !ask.IsOwn(entity))
            return false;
        return Fill(feedback, id, static_cast<int32_t>(simple->value1), ask.Type(entity));
    }
    case 0x23004:
    case 0x1300A: {
        const auto* hurt = As<EGL::CNetEventEntityIDAndInteger>(event);
        if (!hurt)
            return false;
        const uint32_t entity = hurt->entityId;
        // Ownership is tested first for both ids, so an own entity reports its kind from 1 to 4
        // and cannot be taken for a friendly one.
        if (ask.IsOwn(entity))
            return Fill(feedback, id, ask.Type(entity), static_cast<int32_t>(entity), ask.Kind(entity));
        // Friendly entities count for 0x23004 alone; 0x1300A about a friend's entity gives no
        // feedback.
        if (id == 0x23004 && ask.IsFriendly(entity))
            return Fill(feedback, id, ask.Type(entity), static_cast<int32_t>(entity), KindFriendly);
        return false;
    }
    case 0x13008: {
        const auto* grievance = As<EGL::CNetEventEntityIDAnd3Integer>(event);
        if (!grievance || !ask.IsOwn(grievance->entityId))
            return false;
        // The order differs from the fields' numbering: value2 becomes the first parameter and
        // value1 the second. Values 7, 3, 9 go out as 3, 7, 9.
        return Fill(feedback, id, grievance->value2, grievance->value1, grievance->value3);
    }
    case 0x1300C: {
        const auto* market = As<EGL::CNetEventEntityID>(event);
        return market && ask.IsOwn(market->entityId) && Fill(feedback, id);
    }
    case 0x13012:
    case 0x13013: {
        const auto* order = As<EGL::CNetEventEntityIDAndInteger>(event);
        if (!order || !ask.IsOwn(order->entityId))
            return false;
        // The type is looked up now, while the entity is known to exist, because the event carries
        // just its id.
        return Fill(feedback, id, order->value, ask.Type(order->entityId));
    }
    case 0x25005: {
        const auto* upgrade = As<GGL::CNetEventEntityIDAndUpgradeCategory>(event);
        if (!upgrade || !ask.IsOwn(upgrade->entityId))
            return false;
        return Fill(feedback, id, static_cast<int32_t>(upgrade->upgradeCategory));
    }
    default:
        return false;
    }
}

bool PlayerFeedback(const QN::CEvent& event, const CAsker& ask, SFeedbackEvent& feedback) {
    const uint32_t id = event.GetEventType();
    switch (id) {
    case 0x13002:
    case 0x13003: {
        const auto* mine = As<GGL::CFeedbackEventResourceRunningOut>(event);
        return mine && ask.IsPlayer(mine->playerId) && Fill(feedback, id, mine->resourceType);
    }
    case 0x13007: {
        const auto* researched = As<GGL::CNetEventEventTechnologyPlayerIDAndEntityID>(event);
        // The player check stands before Fill: another player's research must leave the output as
        // it was.
        return researched && ask.IsPlayer(researched->playerId) &&
               Fill(feedback, id, static_cast<int32_t>(researched->technologyType));
    }
    case 0x1300B: {
        const auto* quest = As<EGL::CNetEventPlayerIDAndPosition>(event);
        return quest && ask.IsPlayer(quest->playerId) && Fill(feedback, id);
    }
    case 0x1300D:
    case 0x1300E: {
        const auto* player = As<EGL::CNetEventPlayerID>(event);
        return player && ask.IsPlayer(player->playerId) && Fill(feedback, id);
    }
    case 0x13010:
    case 0x13014:
    case 0x13015: {
        const auto* goods = As<EGL::CNetEventPlayerIDGoodTypeAndInteger>(event);
        return goods && ask.IsPlayer(goods->playerId) && Fill(feedback, id, static_cast<int32_t>(goods->goodType));
    }
    case 0x13016:
    case 0x25006:
    case 0x25007: {
        // These ids are accepted by class alone: no player is compared, and the integer is passed
        // on as it is.
        const auto* value = As<EGL::CEventValueInt>(event);
        return value && Fill(feedback, id, value->GetValue());
    }
    case 0x13017: {
        const auto* limit = As<EGL::CEventPlayerID>(event);
        return limit && ask.IsPlayer(limit->GetPlayerID()) && Fill(feedback, id);
    }
    case 0x25001:
    case 0x25002:
    case 0x25003:
    case 0x25004:
        // The id is all that is needed here, so neither the class nor a player is checked.
        return Fill(feedback, id);
    default:
        return false;
    }
}

}  // namespace

bool TranslateFeedbackEvent(const QN::CEvent& event, const CManager& manager, SFeedbackEvent& feedback) {
    const CAsker ask(manager);
    if (ask.Turn() < QuietTurns && event.GetEventType() != GGL::FeedbackEvents::QuestChanged)
        return false;
    // The two switches share no id, so their order does not affect the result. An id that
    // EntityFeedback knows but refuses falls to the default of PlayerFeedback and stays refused.
    return EntityFeedback(event, ask, feedback) || PlayerFeedback(event, ask, feedback);
}

}  // namespace GGUI
