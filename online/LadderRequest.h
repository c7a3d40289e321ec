#pragma once

#include "online/ExtAlloc.h"

#include <cstdint>

// The pending ladder request the game fills before it is sent: which game and
// ladder, and either a range of rows (kind 3) or a list of player names
// (kind 2, or 4 by account name). The optional parts (a text with a byte
// value, a text list, a block list) are cleared and no operation sets them.
class CLadderRequest : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr uint32_t kGameNameSize = 32;
    static constexpr uint32_t kNameSize = 128;
    static constexpr uint32_t kTextSize = 128;
    static constexpr uint32_t kBlockSize = 140;
    enum Kind : uint32_t { kPlayers = 2, kRange = 3, kAccounts = 4 };
    enum Flags : uint32_t { kFlagText = 1, kFlagBlocks = 2, kFlagTextList = 4 };

    CLadderRequest(const char* game, uint32_t value, uint32_t ladder);
    CLadderRequest(const CLadderRequest&) = delete;
    CLadderRequest& operator=(const CLadderRequest&) = delete;
    virtual ~CLadderRequest();

    // The three numbers again; the selection stays.
    void Reset(const char* game, uint32_t value, uint32_t ladder);
    // Kind 4 with a non-zero flag, else 2; each name cut to 128 characters.
    bool SetPlayers(const char* const* names, uint32_t count, uint32_t byName);
    bool SetRange(uint32_t start, uint32_t count);
    // Everything but the three numbers emptied, then the range 0..9.
    void Clear();
    // Copy at most 32 (game) or 128 (text) characters and a NUL.
    void GetGameName(char* buffer) const;
    void GetText(char* buffer) const;

    uint32_t Value() const { return m_value; }
    uint32_t Ladder() const { return m_ladder; }
    uint32_t Kind() const { return m_kind; }
    uint32_t OptionalFlags() const { return m_flags; }
    uint32_t Count() const { return m_count; }
    uint32_t Start() const { return m_start; }
    // The player names, ended by a null entry (null when none).
    const char* const* Players() const { return m_players; }
    uint8_t ByteValue() const { return m_byteValue; }
    uint32_t TextListCount() const { return m_textCount; }
    const char* const* TextList() const { return m_texts; }
    uint32_t BlockCount() const { return m_blockCount; }
    const uint8_t* Blocks() const { return m_blocks; }

private:
    void FreePlayers();

    char m_game[kGameNameSize] = {};
    uint32_t m_value = 0;
    uint32_t m_ladder = 0;
    uint32_t m_kind = 0;
    uint32_t m_flags = 0;
    uint32_t m_count = 0;
    uint32_t m_start = 0;
    char** m_players = nullptr;
    char m_text[kTextSize + 1] = {};
    uint8_t m_byteValue = 0;
    char** m_texts = nullptr;
    uint32_t m_textCount = 0;
    uint8_t* m_blocks = nullptr;
    uint32_t m_blockCount = 0;
};
