#pragma once

#include <string>

namespace ENetworkVexlink {

// The player's online account name: the menu's option "Config\Vexlink\Account",
// read anew on every call through the menu script's
// "MPMenu_ApplicationAccess_GetGlobalString" (at most 99 bytes). Empty without
// the menu's script state or the option.
std::string GetAccountName();

}  // namespace ENetworkVexlink
