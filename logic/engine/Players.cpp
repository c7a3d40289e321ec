#include "logic/engine/Players.h"

#include "logic/engine/EntityVectorMap.h"

namespace EGL {

namespace {

PlayerCallback s_playerAdded = nullptr;
PlayerCallback s_playerRemoved = nullptr;

}  // namespace

CGLEPlayers::~CGLEPlayers() {
    RemoveAllPlayers();
}

bool CGLEPlayers::AddPlayer(int player) {
    if (player < 1 || player > MaxPlayer || m_records[player].present)
        return false;
    CGLEPlayerRecord& record = m_records[player];
    // Hook: the exploration and feedback handlers of the player are made here.
    record = CGLEPlayerRecord{true, nullptr, nullptr, nullptr, new CEntityVectorMap()};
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
    delete record.entityVectorMap;
    // Hook: the feedback and exploration handlers are deleted here.
    record = CGLEPlayerRecord{};
    return true;
}

void CGLEPlayers::RemoveAllPlayers() {
    // Hook: the exploration update is deleted here.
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

void CGLEPlayers::Tick() {
    CPlayerExplorationHandler* handlers[MaxPlayer + 1] = {};
    for (int player = 1; player <= MaxPlayer; ++player) {
        if (const CGLEPlayerRecord* record = Present(player)) {
            // Hook: the feedback handler's update runs here.
            handlers[player] = record->explorationHandler;
        }
    }
    // Hook: the exploration update runs once with the nine handlers.
    (void)handlers;
}

void CGLEPlayers::SetPlayerAddedCallback(PlayerCallback callback) {
    s_playerAdded = callback;
}

void CGLEPlayers::SetPlayerRemovedCallback(PlayerCallback callback) {
    s_playerRemoved = callback;
}

const CGLEPlayerRecord* CGLEPlayers::Present(int player) const {
    return player >= 1 && player <= MaxPlayer && m_records[player].present ? &m_records[player] : nullptr;
}

}  // namespace EGL
