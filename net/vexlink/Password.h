#pragma once

#include <cstddef>

// The player's online password, kept in the menu's options through the menu
// script's access functions:
//   "Config\Vexlink\Password0" .. "49"  the 100-byte password buffer (text,
//       NUL, zeros), scrambled as 25 little-endian words with
//       QN::UnscrambleBlock under the key of PasswordKey.h, stored as 50
//       signed 16-bit values in memory order
//   "Config\Vexlink\Password"  the older plain form; read once, stored in
//       the scrambled form, then emptied
// Without the menu's script state nothing is read or stored. Every buffer
// that held the password is wiped after use, and no log line names it.
namespace ENetworkVexlink {

// Overwrites the bytes in a way the compiler keeps.
void WipeBytes(void* bytes, size_t count);

// A password in memory: a zero-filled 100-byte buffer (at most 99
// characters and the NUL), wiped when it goes. Never copied.
class CPasswordText {
public:
    static constexpr size_t BufferSize = 100;
    static constexpr size_t MaxLength = BufferSize - 1;

    CPasswordText() = default;
    ~CPasswordText() { Wipe(); }
    CPasswordText(const CPasswordText&) = delete;
    CPasswordText& operator=(const CPasswordText&) = delete;

    const char* Get() const { return m_text; }
    // Copies the text; false (and the buffer empty) when it is longer than 99 characters.
    bool Set(const char* text);
    void Wipe() { WipeBytes(m_text, sizeof m_text); }
    char* Buffer() { return m_text; }

private:
    char m_text[BufferSize] = {};
};

// Stores the password scrambled. False, and nothing stored, for a text over
// 99 characters, without the key or without the menu's script state.
bool SetPassword(const char* text);
// The stored password (empty when none is stored or it cannot be read).
// An older plain password is answered, stored scrambled and its option
// emptied; it stays where it is when it could not be stored.
void GetPassword(CPasswordText& password);

}  // namespace ENetworkVexlink
