/*
 * Reads the chat key and both token strings from the local machine's registry, with built-in
 * defaults behind them. Nothing is cached here, so each call reads the registry again. A value
 * that is missing, empty or not REG_SZ gives the default silently; one of the wrong form also
 * leaves a trace line with the setting's name but not its content.
 */
#include "online/ChatSettings.h"

#include "online/DebugTrace.h"
#include "online/crypto/XorConstantSetting.h"
#include "platform/os/win32/Registry.h"

namespace OnlineSettings {

namespace {

int ChatKeyDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsTokenText(const std::string& text, size_t length) {
    if (text.size() != length)
        return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// The text value, or empty when there is none.
std::string ReadChatSetting(const char* name) {
    Win32::RegistryValue value;
    if (Win32::ReadRegistryValue(Win32::RegistryHive::LocalMachine, kServiceKey, name, value) &&
        value.type == Win32::REG_SZ)
        return value.text;
    return {};
}

// Two digits make one byte, the high one first: "a7" gives 10 * 16 + 7 = 167. A bad digit stops
// the loop with the earlier bytes already written, so key must not be used after false.
bool ParseKey(const std::string& text, uint8_t (&key)[kChatKeyLength]) {
    if (text.size() != 2 * kChatKeyLength)
        return false;
    for (uint32_t i = 0; i < kChatKeyLength; ++i) {
        const int high = ChatKeyDigit(text[2 * i]);
        const int low = ChatKeyDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        key[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

std::string Token(const char* name, size_t length, const char* fallback) {
    const std::string text = ReadChatSetting(name);
    if (IsTokenText(text, length))
        return text;
    if (!text.empty())
        DebugTrace("The setting \"%s\" is not %u lower-case letters or digits; the default serves.\n", name,
                unsigned(length));
    return fallback;
}

}  // namespace

void ChatKey(uint8_t (&key)[kChatKeyLength]) {
    const std::string text = ReadChatSetting(kChatKeyValue);
    if (!text.empty() && ParseKey(text, key))
        return;
    if (!text.empty())
        DebugTrace("The setting \"%s\" is not 32 hexadecimal digits; the default serves.\n", kChatKeyValue);
    // Writes all 16 bytes, covering any left by a failed parse. The result is not tested, so the
    // default must stay 32 hexadecimal digits.
    ParseKey(kDefaultChatKey, key);
}

std::string ChatToken1() {
    return Token(kChatToken1Value, kChatToken1Length, kDefaultChatToken1);
}

std::string ChatToken2() {
    return Token(kChatToken2Value, kChatToken2Length, kDefaultChatToken2);
}

}  // namespace OnlineSettings
