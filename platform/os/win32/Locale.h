#pragma once

#include <cstddef>
#include <cstdint>

// The user's language from the environment (LC_ALL, then LC_MESSAGES, then
// LANG, as POSIX orders them).
namespace Win32 {

// The ISO 639 language code ("de" from "de_DE.UTF-8") into a sized buffer;
// false and an empty text when the locale names none ("C", "POSIX", unset).
bool GetUserIso639Language(char* buffer, size_t size);
// The language id: primary language in the low ten bits (0x07 German,
// 0x09 English); English when the locale names no known language.
uint16_t GetUserDefaultLangID();

}  // namespace Win32
