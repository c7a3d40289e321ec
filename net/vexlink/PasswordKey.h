#pragma once

#include "core/BlockScramble.h"

#include <string>

// The key the stored password is scrambled with: 128 random bits of this
// machine's user, made on first use and kept in the file
// "VexlinkPasswordKey.bin" of the game's configuration folder (the folder of
// the registry files), mode 0600: 16 bytes, the four key words little-endian.
// The key never reaches a log line.
namespace ENetworkVexlink {

// The key file's path; empty without a configuration folder.
std::string GetPasswordKeyPath();
// Reads the key, making the file when it is missing. False (logged once per
// call, without the key) when there is no folder, no random source, or the
// file cannot be read or holds other than 16 bytes; a damaged file is kept,
// so the password stored under it is not lost for good.
bool GetPasswordKey(QN::ScrambleKey& key);

}  // namespace ENetworkVexlink
