#pragma once

#include <string>

namespace ENetworkVexlink {

// The longest address of the remote configuration, in bytes.
constexpr size_t MaxConfigurationAddress = 499;

// Fills the "ConnectURL" format: its first "%s" becomes the account name and
// its second the game name, each percent-encoded (all but letters, digits and
// "-._~" as "%XX"). False, and `address` empty, when the format holds any
// other "%" (a third "%s" included) or the address would be longer than
// MaxConfigurationAddress.
bool FormatConnectAddress(const std::string& format, const std::string& account, const std::string& game,
                          std::string& address);

// The text with every byte but letters, digits and "-._~" as "%XX" (upper case).
std::string PercentEncode(const std::string& text);

}  // namespace ENetworkVexlink
