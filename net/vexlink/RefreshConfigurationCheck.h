#pragma once

#include <cstddef>
#include <string>

namespace ENetworkVexlink {

// Whether a fetched text may become "config.ini": it holds no NUL byte, and
// read as "config.ini" is read, its section "Servers" names at least one
// router ("RouterIP0" to "RouterIP99"), every "RouterIP%d" and "IRCIP%d" there
// is a host name (letters, digits and "-" in dot-separated labels of at most
// 63 characters, at most 199 in all) or a dotted IPv4 address, and every
// "RouterPort%d" and "IRCPort%d" is empty (its default) or a decimal number
// from 1 to 65535. When false, `why` says which rule failed.
bool CheckRemoteConfiguration(const char* text, size_t size, std::string& why);

}  // namespace ENetworkVexlink
