/*
 * Owns the per-player objects of the engine in a table indexed by player id. AddPlayer creates a
 * player's handlers and entity map, and RemovePlayer frees them, with a callback to the game logic
 * in between while the record is complete. The lookups go through Present, which checks both the
 * id and the present flag. Tick brings every present player's feedback up to date and then hands
 * all handlers to one shared exploration update.
 */
#include "logic/engine/Players.h"

#include "logic/engine/EntityVectorMap.h"
#include "logic/engine/PlayerExploration.h"
#include "logic/engine/PlayerFeedback.h"

namespace EGL {

namespace {

// Shared by all CGLEPlayers objects, and kept when one of them is destroyed.
PlayerCallback s_playerAdded = nullptr;
PlayerCallback s_playerRemoved = nullptr;

}  // namespace

CGLEPlayers::CGLEPlayers(uint32_t mapSizeX, uint32_t mapSizeY)
    : m_mapSizeX(mapSizeX), m_mapSizeY(mapSizeY), m_explorationUpdate(std::make_unique<CPlayerExplorationUpdate>()) {
    m_explorationUpdate->SetPlayerRange(1, MaxPlayer);
}

// Runs the removed callback for each player still present, so whatever that callback uses must
// still exist here.
CGLEPlayers::~CGLEPlayers() {
    RemoveAllPlayers();
}

bool CGLEPlayers::AddPlayer(int player) {
    if (player < 1 || player > MaxPlayer || m_records[player].present)
        return false;
    CGLEPlayerRecord& record = m_records[player];
    // The record is complete before the callback runs, with playerData null for the callback to
    // fill in.
    record = CGLEPlayerRecord{true, nullptr,
                              new CPlayerExplorationHandler(static_cast<uint32_t>(player), m_mapSizeX, m_mapSizeY),
                              new CPlayerFeedbackHandler(static_cast<uint32_t>(player)), new CEntityVectorMap()};
    if (s_playerAdded)
        s_playerAdded(player, record);
    return true;
}

bool CGLEPlayers::RemovePlayer(int player) {
    if (!Present(player))
        return false;
    CGLEPlayerRecord& record = m_records[player];
    if (s_playerRemoved)
        s_playerRemoved(player, record);
    // playerData is not freed here, and its pointer is lost when the record is reset; the removed
    // callback is the last chance to release it.
    delete record.entityVectorMap;
    delete record.feedbackHandler;
    delete record.explorationHandler;
    record = CGLEPlayerRecord{};
    return true;
}

void CGLEPlayers::RemoveAllPlayers() {
    for (int player = 1; player <= MaxPlayer; ++player)
        RemovePlayer(player);
}

bool CGLEPlayers::IsPlayerPresent(int player) const {
    return Present(player) != nullptr;
}

CPlayerExplorationHandler* CGLEPlayers::GetExplorationHandler(int player) const {
    const CGLEPlayerRecord* record = Present(player);
    return record ? record->explorationHandler : nullptr;
}

CPlayerFeedbackHandler* CGLEPlayers::GetFeedbackHandler(int player) const {
    const CGLEPlayerRecord* record = Present(player);
    return record ? record->feedbackHandler : nullptr;
}

CEntityVectorMap* CGLEPlayers::GetEntityVectorMap(int player) const {
    const CGLEPlayerRecord* record = Present(player);
    return record ? record->entityVectorMap : nullptr;
}

// Takes ownership in every case: handlers for an absent player are deleted at once. A null
// argument keeps the current handler. Pointers fetched earlier from a replaced handler become
// invalid.
void CGLEPlayers::AdoptLoaded(int player, CPlayerExplorationHandler* exploration, CPlayerFeedbackHandler* feedback) {
    if (player < 1 || player > MaxPlayer || !m_records[player].present) {
        delete exploration;
        delete feedback;
        return;
    }
    CGLEPlayerRecord& record = m_records[player];
    if (exploration) {
        delete record.explorationHandler;
        record.explorationHandler = exploration;
    }
    if (feedback) {
        delete record.feedbackHandler;
        record.feedbackHandler = feedback;
    }
}

void CGLEPlayers::SetExplorationUpdate(std::unique_ptr<CPlayerExplorationUpdate> update) {
    // Ignoring null keeps m_explorationUpdate set, which Tick and GetExplorationUpdate rely on.
    if (update)
        m_explorationUpdate = std::move(update);
}

void CGLEPlayers::Tick() {
    // Indexed by player id, so place 0 and the places of absent players stay null.
    CPlayerExplorationHandler* handlers[MaxPlayer + 1] = {};
    const CEntityVectorMap* entities[MaxPlayer + 1] = {};
    for (int player = 1; player <= MaxPlayer; ++player) {
        if (const CGLEPlayerRecord* record = Present(player)) {
            record->feedbackHandler->Update();
            handlers[player] = record->explorationHandler;
            entities[player] = record->entityVectorMap;
        }
    }
    m_explorationUpdate->Tick(handlers, entities);
}

void CGLEPlayers::SetShareExploration(int player, int other, bool on) {
    CPlayerExplorationHandler* handler = GetExplorationHandler(player);
    if (!handler)
        return;
    handler->SetShareExploration(other, on);
    // The state belongs to the one update that serves all players, so its restart is not limited
    // to this player.
    m_explorationUpdate->state = 0;
}

void CGLEPlayers::SetPlayerAddedCallback(PlayerCallback callback) {
    s_playerAdded = callback;
}

void CGLEPlayers::SetPlayerRemovedCallback(PlayerCallback callback) {
    s_playerRemoved = callback;
}

const CGLEPlayerRecord* CGLEPlayers::Present(int player) const {
    // The range is tested first, so an id such as 9 never indexes the table.
    return player >= 1 && player <= MaxPlayer && m_records[player].present ? &m_records[player] : nullptr;
}

}  // namespace EGL
