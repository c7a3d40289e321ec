#pragma once

#include "core/TextFormat.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

// The online session's texts: the service's error codes turned into keys of
// the game's text tables ("NetworkVexlink/..."), and the lookup of a key's
// text through the GUI's string tables. A key without a text (or without
// tables) shows as the key itself. A few lobby-server errors are fixed English
// texts shown as they stand in every language.
namespace ENetworkVexlink {

// Longest formatted text, in bytes.
inline constexpr size_t MaxFormattedTextLength = 511;

// The key's text, else the key itself. Never null for a non-null key.
const char* GetKeyText(const char* key);
// The key's text formatted with the arguments (a text placeholder for a text,
// a decimal one for an integer), at most 511 bytes. A text whose placeholders
// do not match the arguments is written plainly, followed by the arguments.
std::string FormatKeyText(const char* key, std::initializer_list<QN::CFormatArgument> arguments);

// The key of a refused router log-in.
const char* GetLogInErrorKey(int32_t code);
// The key of a router error in a lobby reply (log-in, join, room join, leave, game start).
const char* GetRouterErrorKey(int32_t code);
// The text of a router error in a lobby reply.
const char* GetRouterErrorText(int32_t code);
// A refused room creation: a key, or a fixed text when `isKey` comes back false.
const char* GetLobbyServerError(int32_t code, bool& isKey);
// The text of a refused room creation (a fixed text as it stands).
const char* GetLobbyServerErrorText(int32_t code);
// The key of a refused account creation.
const char* GetAccountCreationErrorKey(int32_t code);
// The key of a refused account change.
const char* GetAccountChangeErrorKey(int32_t code);
// The key of a score submission's result.
const char* GetScoreSubmissionKey(bool success, int32_t code);

// The key of a client log-in state (-1 to 5) and of a lobby state (-1 to 12);
// any other state has "NetworkVexlink/DebugStateUnknown".
const char* GetLogInStateKey(int32_t state);
const char* GetLobbyStateKey(int32_t state);

// Every key the online session looks up, state keys included.
std::span<const char* const> GetTextKeys();

}  // namespace ENetworkVexlink
