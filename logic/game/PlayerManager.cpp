/*
 * Keeps one status object per player, indexed by player number, and ties its life to the engine's
 * player records. Creation, lookup and deletion first ask the engine whether the player is
 * present, so without a current game logic they do nothing or give null. Saving lends the status
 * pointers to a temporary record, while loading moves ownership out of such a record into the
 * manager's slots.
 */
#include "logic/game/PlayerManager.h"

#include "core/FieldTable.h"
#include "core/VectorListHandler.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/PlayerFeedback.h"
#include "logic/engine/Players.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/interfaces/GameLogicAccessors.h"

#include <set>
#include <utility>

namespace GGL {

namespace {

bool IsEnginePlayerPresent(int player) {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world && EGL::IsPlayerPresent(world->GetPlayers(), player);
}

// A setting of seconds from the rules; a negative one counts as 0.
uint32_t Seconds(int32_t value) {
    return value > 0 ? static_cast<uint32_t>(value) : 0u;
}

}  // namespace

CPlayerStatus* CPlayerManager::CreatePlayerStatus(int player) {
    if (!IsEnginePlayerPresent(player))
        return nullptr;
    // Stored before the loop below so that GetPlayer also finds the new status; a status already
    // in this slot is destroyed here.
    m_players[player] = std::make_unique<CPlayerStatus>(player);
    // Indexed by player number: entry 0 and those of absent players stay null.
    SDiplomacyData* present[MaxPlayer + 1] = {};
    for (int other = 1; other <= MaxPlayer; ++other)
        if (CPlayerStatus* status = GetPlayer(other))
            present[other] = &status->GetDiplomacy();
    m_players[player]->GetDiplomacy().MeetPresentPlayers(present);
    return m_players[player].get();
}

void CPlayerManager::DeletePlayerStatus(int player) {
    if (IsEnginePlayerPresent(player))
        m_players[player].reset();
}

CPlayerStatus* CPlayerManager::GetPlayer(int player) const {
    return IsEnginePlayerPresent(player) ? m_players[player].get() : nullptr;
}

void CPlayerManager::Tick() {
    for (int player = 1; player <= MaxPlayer; ++player)
        if (CPlayerStatus* status = GetPlayer(player))
            status->Tick();
}

// Deletes only statuses still left in the record; AdoptLoaded nulls each slot it takes over.
CPlayerManager::CSaved::~CSaved() {
    if (!owned)
        return;
    for (CSavedSlot& slot : player)
        delete slot.gameStatus;
}

const QN::CFieldInfo* CPlayerManager::GetSaveFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo slot[] = {
        CFieldInfo::Pointer("GameStatus", QN_FIELD_OFFSET(CSavedSlot, gameStatus)),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Player", QN_FIELD_OFFSET(CSaved, player), sizeof(CSavedSlot), slot,
                             QN::GetVectorListHandler<CSavedSlot>()),
        CFieldInfo::End(),
    };
    return table;
}

void CPlayerManager::FillSave(CSaved& saved) const {
    // The manager keeps ownership, so the record's destructor must not delete these pointers.
    saved.owned = false;
    // One extra entry lets the index equal the player number; slot 0 stays null.
    saved.player.assign(MaxPlayer + 1, CSavedSlot{});
    for (int player = 1; player <= MaxPlayer; ++player)
        saved.player[static_cast<size_t>(player)].gameStatus = GetPlayer(player);
}

bool CPlayerManager::AdoptLoaded(CSaved& saved) {
    bool whole = saved.player.size() == MaxPlayer + 1;
    for (auto& slot : m_players)
        slot.reset();
    // A damaged save may name one object in two slots: the first one decides.
    std::set<QN::IObject*> seen;
    for (size_t index = 0; index < saved.player.size(); ++index) {
        // Emptying the slot at once leaves this loop solely responsible for the object, whichever
        // branch follows.
        QN::IObject* object = std::exchange(saved.player[index].gameStatus, nullptr);
        if (!object)
            continue;
        // The set also remembers objects deleted below, so a repeated pointer is neither used nor
        // deleted a second time.
        if (!seen.insert(object).second) {
            whole = false;
            continue;
        }
        CPlayerStatus* status = QN::CastByClassId<CPlayerStatus>(object);
        const int player = static_cast<int>(index);
        // A status must sit in the slot of its own number: one with ID 3 found in slot 2 is
        // deleted, and the result becomes false.
        if (!status || player < 1 || player > MaxPlayer || status->GetPlayerID() != player) {
            delete object;
            whole = false;
            continue;
        }
        m_players[player].reset(status);
        // AfterLoad stands first so that it still runs when an earlier slot has already failed.
        whole = status->AfterLoad() && whole;
    }
    saved.player.clear();
    return whole;
}

CPlayerStatus* OnPlayerCreated(CPlayerManager& manager, int player, EGL::CGLEPlayerRecord& record) {
    if (EGL::CPlayerFeedbackHandler* feedback = record.feedbackHandler) {
        const CLogicProperties* rules = GetLogicProperties();
        const CLogicProperties defaults;
        const CLogicProperties& used = rules ? *rules : defaults;
        feedback->updateFrequency = Seconds(used.feedbackHandlerUpdateFrequency);
        feedback->timeStaysInSystem = Seconds(used.feedbackHandlerTimeStaysInSystem);
    }
    return manager.CreatePlayerStatus(player);
}

void OnPlayerDestroyed(CPlayerManager& manager, int player) {
    manager.DeletePlayerStatus(player);
}

}  // namespace GGL
