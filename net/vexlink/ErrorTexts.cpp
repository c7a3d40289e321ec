/*
 * Turns the service's integer codes and the client's state numbers into string-table keys, and
 * keys into displayable text. The error getters scan small constant tables by code, while the
 * state getters index theirs by position; both fall back to a generic key instead of null.
 * GetKeyText is the one place that asks the GUI's string table, and the text getters and
 * FormatKeyText go through it. Nothing here changes at run time, and the returned keys are string
 * literals, so callers may keep those pointers without freeing them.
 */
#include "net/vexlink/ErrorTexts.h"

#include "core/StringTable.h"

#include <iterator>

namespace ENetworkVexlink {

namespace {

struct CCodeKey {
    int32_t code;
    const char* key;
};

// Fallback of Lookup and GetLobbyServerError for a code their table does not list.
constexpr const char* Unknown = "NetworkVexlink/ErrorUnknown";

// Codes 1 and 4 of the log-in have two spellings of the key; both are kept.
constexpr CCodeKey LogInErrors[] = {
    {1, "NetworkVexlink/ErrorINVALIDACOUNT"},      {2, "NetworkVexlink/ErrorINVALIDPASSWORD"},
    {3, "NetworkVexlink/ErrorNOTDISCONNECTED"},    {4, "NetworkVexlink/ErrorINVALIDACCOUNT"},
    {15, "NetworkVexlink/ErrorINVALIDPASSWORD"},   {30, "NetworkVexlink/ErrorINVALIDCOUNTRY"},
    {50, "NetworkVexlink/ErrorCLIENTINCOMPATIBLE"}, {100, "NetworkVexlink/ErrorDATABASEFAILED"},
    {501, "NetworkVexlink/ErrorBANNEDACCOUNT"},    {502, "NetworkVexlink/ErrorBLOCKEDACCOUNT"},
    {512, "NetworkVexlink/ErrorLOCKEDACCOUNT"},
};

// A subset of LogInErrors with the same keys: codes 1, 2 and 30 are absent here, so they give
// Unknown.
constexpr CCodeKey RouterErrors[] = {
    {3, "NetworkVexlink/ErrorNOTDISCONNECTED"},    {4, "NetworkVexlink/ErrorINVALIDACCOUNT"},
    {15, "NetworkVexlink/ErrorINVALIDPASSWORD"},   {50, "NetworkVexlink/ErrorCLIENTINCOMPATIBLE"},
    {100, "NetworkVexlink/ErrorDATABASEFAILED"},   {501, "NetworkVexlink/ErrorBANNEDACCOUNT"},
    {502, "NetworkVexlink/ErrorBLOCKEDACCOUNT"},   {512, "NetworkVexlink/ErrorLOCKEDACCOUNT"},
};

// With isKey false, text is ready to show and must not go through GetKeyText; with true it is a
// string-table key.
struct CLobbyServerError {
    int32_t code;
    const char* text;
    bool isKey;
};

// The service's own English texts of three codes are shown as they stand.
constexpr CLobbyServerError LobbyServerErrors[] = {
    {1, "NetworkVexlink/ERRORLOBBYSRV_GROUPNOTEXIST", true},
    {2, "NetworkVexlink/ERRORLOBBYSRV_GAMENOTALLOWED", true},
    {4, "Spectators are not allowed", false},
    {5, "The usMaxPlayers was to big", false},
    {6, "The usMaxVisitors was to big", false},
    {14, "NetworkVexlink/ERRORLOBBYSRV_NOTINGROUP", true},
    {21, "NetworkVexlink/ERRORLOBBYSRV_INVALIDGROUPNAME", true},
    {26, "The usRoomType was the wrong type", false},
    {44, "NetworkVexlink/ERRORLOBBYSRV_GROUPALREADYEXIST", true},
};

// Kept apart from the log-in codes because the same number means something else here: 1 is an
// existing user name, not an account error.
constexpr CCodeKey AccountCreationErrors[] = {
    {1, "NetworkVexlink/ErrorUSERNAMEEXISTS"},     {2, "NetworkVexlink/ErrorUSERNAMEMALFORMED"},
    {3, "NetworkVexlink/ErrorUSERNAMEFORBIDDEN"},  {5, "NetworkVexlink/ErrorUSERNAMERESERVED"},
    {11, "NetworkVexlink/ErrorPASSWORDMALFORMED"}, {13, "NetworkVexlink/ErrorPASSWORDFORBIDDEN"},
    {30, "NetworkVexlink/ErrorINVALIDCOUNTRY"},    {100, "NetworkVexlink/ErrorDATABASEFAILED"},
};

// The creation codes without those about the user name, so 1, 2, 3 and 5 give Unknown.
constexpr CCodeKey AccountChangeErrors[] = {
    {11, "NetworkVexlink/ErrorPASSWORDMALFORMED"},
    {13, "NetworkVexlink/ErrorPASSWORDFORBIDDEN"},
    {30, "NetworkVexlink/ErrorINVALIDCOUNTRY"},
    {100, "NetworkVexlink/ErrorDATABASEFAILED"},
};

// Not searched through Lookup, because an unlisted code must end in ErrorMatch_General and not in
// Unknown.
constexpr CCodeKey ScoreSubmissionErrors[] = {
    {65, "NetworkVexlink/ErrorMatch_ERRSS_BADFORMAT"},
    {66, "NetworkVexlink/ErrorMatch_ERRSS_DBFAILURE"},
    {67, "NetworkVexlink/ErrorMatch_ERRSS_SUBMISSIONFAILED"},
    {68, "NetworkVexlink/ErrorMatch_ERRSS_VALIDATIONFAILED"},
};

// Maintained by hand alongside the tables: a key added to one of them must be added here too, or
// GetTextKeys will not report it.
constexpr const char* TextKeys[] = {
    "NetworkVexlink/ErrorINVALIDACOUNT",
    "NetworkVexlink/ErrorINVALIDPASSWORD",
    "NetworkVexlink/ErrorNOTDISCONNECTED",
    "NetworkVexlink/ErrorINVALIDACCOUNT",
    "NetworkVexlink/ErrorINVALIDCOUNTRY",
    "NetworkVexlink/ErrorCLIENTINCOMPATIBLE",
    "NetworkVexlink/ErrorDATABASEFAILED",
    "NetworkVexlink/ErrorBANNEDACCOUNT",
    "NetworkVexlink/ErrorBLOCKEDACCOUNT",
    "NetworkVexlink/ErrorLOCKEDACCOUNT",
    "NetworkVexlink/ErrorUnknown",
    "NetworkVexlink/ERRORLOBBYSRV_GROUPNOTEXIST",
    "NetworkVexlink/ERRORLOBBYSRV_GAMENOTALLOWED",
    "NetworkVexlink/ERRORLOBBYSRV_NOTINGROUP",
    "NetworkVexlink/ERRORLOBBYSRV_INVALIDGROUPNAME",
    "NetworkVexlink/ERRORLOBBYSRV_GROUPALREADYEXIST",
    "NetworkVexlink/ErrorUSERNAMEEXISTS",
    "NetworkVexlink/ErrorUSERNAMEMALFORMED",
    "NetworkVexlink/ErrorUSERNAMEFORBIDDEN",
    "NetworkVexlink/ErrorUSERNAMERESERVED",
    "NetworkVexlink/ErrorPASSWORDMALFORMED",
    "NetworkVexlink/ErrorPASSWORDFORBIDDEN",
    "NetworkVexlink/ErrorMatch_Success",
    "NetworkVexlink/ErrorMatch_ERRSS_BADFORMAT",
    "NetworkVexlink/ErrorMatch_ERRSS_DBFAILURE",
    "NetworkVexlink/ErrorMatch_ERRSS_SUBMISSIONFAILED",
    "NetworkVexlink/ErrorMatch_ERRSS_VALIDATIONFAILED",
    "NetworkVexlink/ErrorMatch_General",
    "NetworkVexlink/MessageOk",
    "MainMenuMP/ErrorLogInToVexlinkFailed",
    "NetworkVexlink/ErrorLobbyFailed",
    "NetworkVexlink/ErrorLostConnectionToVexlink",
    "NetworkVexlink/ErrorSend_Failed",
    "NetworkVexlink/ErrorSend_LineBreak",
    "NetworkVexlink/ErrorMatch_Won",
    "NetworkVexlink/ErrorMatch_Lost",
    "NetworkVexlink/ErrorMatch_Neutral",
    "networkvexlink/lobbyplayerroomname",
    "NetworkVexlink/MessageVexlinkName",
    "NetworkVexlink/MessageModuleNotExisting",
    "NetworkVexlink/MessageLogInState",
    "NetworkVexlink/MessageLobbyState",
    "NetworkVexlink/MessageUser",
    "NetworkVexlink/DebugLogInStateErrorOccured",
    "NetworkVexlink/DebugLogInStateNone",
    "NetworkVexlink/DebugLogInStateConnectedToRouter",
    "NetworkVexlink/DebugLogInStateLoggingInToRouter",
    "NetworkVexlink/DebugLogInStateJoiningToWaitModule",
    "NetworkVexlink/DebugLogInStateConnectingToWaitModule",
    "NetworkVexlink/DebugLogInStateLoggedIn",
    "NetworkVexlink/DebugLobbyStateErrorOccured",
    "NetworkVexlink/DebugLobbyStateNone",
    "NetworkVexlink/DebugLobbyStateStarting",
    "NetworkVexlink/DebugLobbyStateInLobby",
    "NetworkVexlink/DebugLobbyStateEntering",
    "NetworkVexlink/DebugLobbyStateLeaving",
    "NetworkVexlink/DebugLobbyStateCreatingRoom",
    "NetworkVexlink/DebugLobbyStateJoiningRoom",
    "NetworkVexlink/DebugLobbyStateInRoom",
    "NetworkVexlink/DebugLobbyStateHostClosingRoom",
    "NetworkVexlink/DebugLobbyStateGameStart1",
    "NetworkVexlink/DebugLobbyStateGameStart2",
    "NetworkVexlink/DebugLobbyStateGameStart3",
    "NetworkVexlink/DebugLobbyStateGameStarted",
    "NetworkVexlink/DebugStateUnknown",
};

// Indexed by state + 1.
constexpr const char* LogInStateKeys[] = {
    "NetworkVexlink/DebugLogInStateErrorOccured",         "NetworkVexlink/DebugLogInStateNone",
    "NetworkVexlink/DebugLogInStateConnectedToRouter",    "NetworkVexlink/DebugLogInStateLoggingInToRouter",
    "NetworkVexlink/DebugLogInStateJoiningToWaitModule",  "NetworkVexlink/DebugLogInStateConnectingToWaitModule",
    "NetworkVexlink/DebugLogInStateLoggedIn",
};

// Also indexed by state + 1, so the order is part of the meaning: inserting an entry shifts every
// later state. The 14 entries cover states -1 to 12.
constexpr const char* LobbyStateKeys[] = {
    "NetworkVexlink/DebugLobbyStateErrorOccured",  "NetworkVexlink/DebugLobbyStateNone",
    "NetworkVexlink/DebugLobbyStateStarting",      "NetworkVexlink/DebugLobbyStateInLobby",
    "NetworkVexlink/DebugLobbyStateEntering",      "NetworkVexlink/DebugLobbyStateLeaving",
    "NetworkVexlink/DebugLobbyStateCreatingRoom",  "NetworkVexlink/DebugLobbyStateJoiningRoom",
    "NetworkVexlink/DebugLobbyStateInRoom",        "NetworkVexlink/DebugLobbyStateHostClosingRoom",
    "NetworkVexlink/DebugLobbyStateGameStart1",    "NetworkVexlink/DebugLobbyStateGameStart2",
    "NetworkVexlink/DebugLobbyStateGameStart3",    "NetworkVexlink/DebugLobbyStateGameStarted",
};

constexpr const char* UnknownState = "NetworkVexlink/DebugStateUnknown";

// N is deduced from the array, so the accepted range follows the table's length. With the 7 log-in
// keys, state -1 reads entry 0, state 5 reads entry 6, and state 6 gives UnknownState.
template <size_t N>
const char* StateKey(const char* const (&keys)[N], int32_t state) {
    // The cast keeps the comparison signed; against a size_t, state -1 would convert to a huge
    // value and the error state would come out as unknown.
    if (state < -1 || state >= static_cast<int32_t>(N) - 1)
        return UnknownState;
    return keys[state + 1];
}

// Linear search whose first match wins. Rows may stand in any order as long as a code occurs once
// per table. For LogInErrors, 15 gives the invalid-password key, while 16 runs through to Unknown.
template <size_t N>
const char* Lookup(const CCodeKey (&table)[N], int32_t code) {
    for (const CCodeKey& entry : table) {
        if (entry.code == code)
            return entry.key;
    }
    return Unknown;
}

}  // namespace

const char* GetKeyText(const char* key) {
    const char* text = EGUIX::GetStringTableText(key);
    // Only a null result falls back to the key, so a missing translation stays visible on screen;
    // an empty text is returned as it is.
    return text ? text : key;
}

// When the key has no text, the key itself serves as the format string, and the arguments are
// still passed along.
std::string FormatKeyText(const char* key, std::initializer_list<QN::CFormatArgument> arguments) {
    return QN::CTextFormat::Format(GetKeyText(key), arguments, MaxFormattedTextLength);
}

const char* GetLogInErrorKey(int32_t code) {
    return Lookup(LogInErrors, code);
}

const char* GetRouterErrorKey(int32_t code) {
    return Lookup(RouterErrors, code);
}

// An unlisted code still yields something to show: the text of the Unknown key, or that key
// itself.
const char* GetRouterErrorText(int32_t code) {
    return GetKeyText(GetRouterErrorKey(code));
}

// Writes isKey on every path, so the caller's earlier value does not matter. Code 4 returns the
// fixed English sentence with isKey false; code 3 is not listed and returns Unknown with isKey
// true.
const char* GetLobbyServerError(int32_t code, bool& isKey) {
    for (const CLobbyServerError& entry : LobbyServerErrors) {
        if (entry.code == code) {
            isKey = entry.isKey;
            return entry.text;
        }
    }
    // Unknown is a key, so the flag must say so, or the caller would show the raw key without
    // looking up its text.
    isKey = true;
    return Unknown;
}

const char* GetLobbyServerErrorText(int32_t code) {
    bool isKey = true;
    const char* text = GetLobbyServerError(code, isKey);
    // A fixed text bypasses the string table.
    return isKey ? GetKeyText(text) : text;
}

const char* GetAccountCreationErrorKey(int32_t code) {
    return Lookup(AccountCreationErrors, code);
}

const char* GetAccountChangeErrorKey(int32_t code) {
    return Lookup(AccountChangeErrors, code);
}

// On success the code is ignored. Otherwise 67, for example, gives the submission-failed key, and
// a code outside 65 to 68 gives the general one.
const char* GetScoreSubmissionKey(bool success, int32_t code) {
    if (success)
        return "NetworkVexlink/ErrorMatch_Success";
    for (const CCodeKey& entry : ScoreSubmissionErrors) {
        if (entry.code == code)
            return entry.key;
    }
    return "NetworkVexlink/ErrorMatch_General";
}

const char* GetLogInStateKey(int32_t state) {
    return StateKey(LogInStateKeys, state);
}

const char* GetLobbyStateKey(int32_t state) {
    return StateKey(LobbyStateKeys, state);
}

// The span views a constant array with static lifetime, so it stays valid for the whole run.
std::span<const char* const> GetTextKeys() {
    return {std::begin(TextKeys), std::end(TextKeys)};
}

}  // namespace ENetworkVexlink
