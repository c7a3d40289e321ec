#pragma once

#include "core/TypeHandler.h"

#include <cstddef>
#include <string>

namespace ENetworkX {

// Longest texts the network events carry, in bytes without the terminator.
inline constexpr size_t MaxNameLength = 100;     // user and account names
inline constexpr size_t MaxMessageLength = 1024;  // chat, user-list and kick texts
inline constexpr size_t MaxMapTextLength = 260;   // map name and map GUID

// Type handlers of std::string members bounded to those lengths. Their stream
// form is the core's text form; a read of a longer text throws a
// QN::CMessageException before it allocates anything, which fails the read.
extern const QN::CFieldTypeHandler NameTextHandler;
extern const QN::CFieldTypeHandler MessageTextHandler;
extern const QN::CFieldTypeHandler MapTextHandler;

// The text cut to at most `maxLength` bytes, for senders, so that what they send is read back.
std::string BoundedText(const char* text, size_t maxLength);

}  // namespace ENetworkX
