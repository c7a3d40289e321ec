/*
 * Tests typed account data byte by byte and stops at the first broken rule, whose code Fail stores
 * in g_lastError. The combined checks chain the single ones with &&, so no later check runs to
 * overwrite the code of a failure. Read the code before calling another check, since each one
 * clears it first.
 */
#include "net/vexlink/AccountChecks.h"

#include <cstring>

namespace ENetworkVexlink {

namespace {

int32_t g_lastError = 0;

// Plain ranges keep the result independent of the locale and refuse bytes outside ASCII.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsMark(char c) {
    return c == '_' || c == '.' || c == '-';
}

bool IsNameCharacter(char c) {
    return IsLetter(c) || IsDigit(c) || IsMark(c);
}

bool Fail(int32_t code) {
    g_lastError = code;
    return false;
}

// Exactly one "@", inside the text, followed by a dot that is neither right
// after the "@" nor the last character (only the first dot after it counts).
bool HasAddressShape(const char* text, size_t length) {
    const char* at = std::strchr(text, '@');
    if (!at || std::strchr(at + 1, '@'))
        return false;
    const size_t atIndex = static_cast<size_t>(at - text);
    if (atIndex == 0 || atIndex + 1 == length)
        return false;
    const char* dot = std::strchr(at + 1, '.');
    return dot && dot != at + 1 && dot[1] != '\0';
}

}  // namespace

bool IsAccountNameOk(const char* text) {
    g_lastError = 0;
    const size_t length = text ? std::strlen(text) : 0;
    // Lengths count bytes. A null text has length 0 and fails here, before text[0] is read.
    if (length < 3 || length > 15)
        return Fail(20);
    if (!IsLetter(text[0]))
        return Fail(10);
    for (size_t i = 1; i < length; ++i) {
        if (!IsNameCharacter(text[i]))
            return Fail(21);
    }
    return true;
}

bool IsPasswordOk(const char* text) {
    g_lastError = 0;
    const size_t length = text ? std::strlen(text) : 0;
    if (length < 6 || length > 16)
        return Fail(30);
    for (size_t i = 0; i < length; ++i) {
        if (!IsNameCharacter(text[i]))
            return Fail(31);
    }
    return true;
}

// Accepts anything but still clears the code, so none lingers from an earlier check.
bool IsRealNameOk(const char*) {
    g_lastError = 0;
    return true;
}

bool IsEmailAddressOk(const char* text) {
    g_lastError = 0;
    const size_t length = text ? std::strlen(text) : 0;
    if (length == 0)
        return true;
    for (size_t i = 0; i < length; ++i) {
        // "@" is let through here because HasAddressShape judges its number and place afterwards.
        if (!IsNameCharacter(text[i]) && text[i] != '@')
            return Fail(40);
    }
    if (!HasAddressShape(text, length))
        return Fail(41);
    return true;
}

bool IsCountryNameOk(const char*) {
    g_lastError = 0;
    return true;
}

int32_t GetLastInputCheckError() {
    return g_lastError;
}

bool CheckNewAccount(const char* name, const char* password, const char* name1, const char* name2,
                     const char* email, const char* country) {
    return IsAccountNameOk(name) && CheckAccountChange(password, name1, name2, email, country);
}

bool CheckAccountChange(const char* password, const char* name1, const char* name2, const char* email,
                        const char* country) {
    return IsPasswordOk(password) && IsRealNameOk(name1) && IsRealNameOk(name2) && IsEmailAddressOk(email) &&
           IsCountryNameOk(country);
}

}  // namespace ENetworkVexlink
