/*
 * Derives the user's language from the locale variables: the first one that is not empty decides,
 * even if it names no language. Its leading lower-case letters form the code that both public
 * functions use.
 */
#include "platform/os/win32/Locale.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace Win32 {

namespace {

std::string LocaleName() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && value[0])
            return value;
    }
    return "";
}

std::string LanguageCode() {
    std::string locale = LocaleName();
    size_t end = 0;
    while (end < locale.size() && locale[end] >= 'a' && locale[end] <= 'z')
        ++end;
    // "C", "POSIX" and names without a lower-case code name no language.
    if (end < 2 || end > 3)
        return "";
    // The code must end the name or meet one of these separators: "de_DE" and "de@euro" give "de",
    // while "de-DE" gives nothing.
    if (end < locale.size() && locale[end] != '_' && locale[end] != '.' && locale[end] != '@')
        return "";
    return locale.substr(0, end);
}

}  // namespace

bool GetUserIso639Language(char* buffer, size_t size) {
    if (!buffer || size == 0)
        return false;
    buffer[0] = 0;
    std::string code = LanguageCode();
    // The terminator needs room as well, so "de" takes a buffer of at least 3.
    if (code.empty() || code.size() >= size)
        return false;
    std::memcpy(buffer, code.c_str(), code.size() + 1);
    return true;
}

uint16_t GetUserDefaultLangID() {
    std::string code = LanguageCode();
    return code == "de" ? 0x0407 : 0x0409;
}

}  // namespace Win32
