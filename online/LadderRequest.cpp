/*
 * Fills, empties and reads back the pending ladder request, which owns its texts through the
 * SdkAlloc and SdkFree hooks. SetPlayers and SetRange both write m_kind and m_count, so the later
 * successful call decides the selection. Text lists end with a null entry, which lets FreeTexts
 * release them without a count.
 */
#include "online/LadderRequest.h"

#include <cstring>

namespace {

// A NUL-ended copy of at most `limit` characters from the hooks; null when
// the hooks have no room.
char* CopyText(const char* text, uint32_t limit) {
    // A null text becomes an empty copy, so a null return can only mean that the allocation
    // failed.
    const size_t length = text ? strnlen(text, limit) : 0;
    auto* copy = static_cast<char*>(ENetworkVexlink::SdkAlloc(length + 1));
    if (!copy)
        return nullptr;
    if (length)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void FreeTexts(char**& texts) {
    if (!texts)
        return;
    for (char** text = texts; *text; ++text)
        ENetworkVexlink::SdkFree(*text);
    ENetworkVexlink::SdkFree(texts);
    texts = nullptr;
}

}  // namespace

CLadderRequest::CLadderRequest(const char* game, uint32_t value, uint32_t ladder) {
    Reset(game, value, ladder);
    SetRange(0, 10);
}

CLadderRequest::~CLadderRequest() {
    Clear();
}

void CLadderRequest::Reset(const char* game, uint32_t value, uint32_t ladder) {
    // Kept without a NUL when it fills all 32 characters.
    std::memset(m_game, 0, sizeof m_game);
    if (game)
        std::memcpy(m_game, game, strnlen(game, kGameNameSize));
    m_value = value;
    m_ladder = ladder;
}

void CLadderRequest::FreePlayers() {
    FreeTexts(m_players);
}

bool CLadderRequest::SetPlayers(const char* const* names, uint32_t count, uint32_t byName) {
    if (count == 0 || !names)
        return false;
    auto** players = static_cast<char**>(ENetworkVexlink::SdkAlloc((static_cast<size_t>(count) + 1) * sizeof(char*)));
    if (!players)
        return false;
    // With the entries nulled first, FreeTexts can stop at the first unfilled one: if the second
    // of three names fails, it frees one name and the array.
    for (uint32_t i = 0; i <= count; ++i)
        players[i] = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        players[i] = CopyText(names[i], kNameSize);
        if (!players[i]) {
            FreeTexts(players);
            return false;
        }
    }
    // The old list goes only after the new one is complete, so a failed call keeps the earlier
    // selection, and names may point into the old list.
    FreePlayers();
    m_players = players;
    m_kind = byName ? kAccounts : kPlayers;
    m_count = count;
    return true;
}

bool CLadderRequest::SetRange(uint32_t start, uint32_t count) {
    if (count == 0)
        return false;
    // m_players is left alone here, so Players() can still return a list while the kind is 3.
    m_kind = kRange;
    m_start = start;
    m_count = count;
    return true;
}

void CLadderRequest::Clear() {
    FreePlayers();
    FreeTexts(m_texts);
    m_textCount = 0;
    ENetworkVexlink::SdkFree(m_blocks);
    m_blocks = nullptr;
    m_blockCount = 0;
    m_flags = 0;
    m_count = 0;
    m_start = 0;
    std::memset(m_text, 0, sizeof m_text);
    m_byteValue = 0;
    SetRange(0, 10);
}

void CLadderRequest::GetGameName(char* buffer) const {
    if (!buffer)
        return;
    const size_t length = strnlen(m_game, kGameNameSize);
    std::memcpy(buffer, m_game, length);
    // A full 32-character name puts the NUL at index 32, so the buffer needs 33 bytes.
    buffer[length] = '\0';
}

void CLadderRequest::GetText(char* buffer) const {
    if (!buffer)
        return;
    const size_t length = strnlen(m_text, kTextSize);
    std::memcpy(buffer, m_text, length);
    buffer[length] = '\0';
}
