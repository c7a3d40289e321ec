/*
 * Translates numeric message ids into readable names. Two constant tables, one for router messages
 * and one for lobby sub-ids, are searched by FindName, and an id without a row is written as its
 * decimal number. GSMessageTypeName fills a caller's fixed buffer and names fewer ids, while the
 * two Trace functions append to a string and keep what it already holds. The tables must stay
 * sorted by id, since the lookup is a binary search. They are read-only, so the functions share no
 * changing state.
 */
#include "online/MessageNames.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// One table row. The name points to a string literal, so a pointer returned by FindName stays
// valid for the whole run.
struct IdName {
    uint32_t id;
    const char* name;
};

// Router names by id, ascending; the last two belong to the long form only.
constexpr IdName kRouterNames[] = {
    {1, "NEWUSERREQUEST"}, {2, "CONNECTIONREQUEST"}, {3, "PLAYERNEW"},
    {4, "DISCONNECTION"}, {5, "PLAYERREMOVED"}, {7, "NEWS"},
    {8, "SEARCHPLAYER"}, {9, "REMOVEACCOUNT"}, {11, "SERVERSLIST"},
    {13, "SESSIONLIST"}, {15, "PLAYERLIST"}, {16, "GETGROUPINFO"},
    {17, "GROUPINFO"}, {18, "GETPLAYERINFO"}, {19, "PLAYERINFO"},
    {20, "CHATALL"}, {21, "CHATLIST"}, {22, "CHATSESSION"},
    {24, "CHAT"}, {26, "CREATESESSION"}, {27, "SESSIONNEW"},
    {28, "JOINSESSION"}, {31, "JOINNEW"}, {32, "LEAVESESSION"},
    {33, "JOINLEAVE"}, {34, "SESSIONREMOVE"}, {38, "GSSUCCESS"},
    {39, "GSFAIL"}, {40, "BEGINGAME"}, {45, "UPDATEPLAYERINFO"},
    {48, "MASTERCHANGED"}, {51, "UPDATESESSIONSTATE"}, {52, "URGENTMESSAGE"},
    {54, "NEWWAITMODULE"}, {55, "KILLMODULE"}, {58, "STILLALIVE"},
    {59, "PING"}, {60, "PLAYERKICK"}, {61, "PLAYERMUTE"},
    {62, "ALLOWGAME"}, {63, "FORBIDGAME"}, {64, "GAMELIST"},
    {65, "UPDATEADVERTISMEMENTS"}, {66, "UPDATENEWS"}, {67, "VERSIONLIST"},
    {68, "UPDATEVERSIONS"}, {70, "UPDATEDISTANTROUTERS"}, {71, "ADMINLOGIN"},
    {72, "STAT_PLAYER"}, {73, "STAT_GAME"}, {74, "UPDATEFRIEND"},
    {75, "ADDFRIEND"}, {76, "DELFRIEND"}, {77, "LOGINWAITMODULE"},
    {78, "LOGINFRIENDS"}, {79, "ADDIGNOREFRIEND"}, {80, "DELIGNOREFRIEND"},
    {81, "STATUSCHANGE"}, {82, "JOINARENA"}, {83, "LEAVEARENA"},
    {84, "IGNORELIST"}, {85, "IGNOREFRIEND"}, {86, "GETARENA"},
    {87, "GETSESSION"}, {88, "PAGEPLAYER"}, {89, "FRIENDLIST"},
    {90, "PEERMSG"}, {91, "PEERPLAYER"}, {92, "DISCONNECTFRIENDS"},
    {93, "JOINWAITMODULE"}, {94, "LOGINSESSION"}, {95, "DISCONNECTSESSION"},
    {96, "PLAYERDISCONNECT"}, {97, "ADVERTISEMENT"}, {98, "MODIFYUSER"},
    {99, "STARTGAME"}, {100, "CHANGEVERSION"}, {101, "PAGER"},
    {102, "LOGIN"}, {103, "PHOTO"}, {104, "LOGINARENA"},
    {106, "SQLCREATE"}, {107, "SQLSELECT"}, {108, "SQLDELETE"},
    {109, "SQLSET"}, {110, "SQLSTAT"}, {111, "SQLQUERY"},
    {127, "ROUTEURLIST"}, {131, "DISTANCEVECTOR"}, {132, "WRAPPEDMESSAGE"},
    {133, "CHANGEFRIEND"}, {134, "NEWRELFRIEND"}, {135, "DELRELFRIEND"},
    {136, "NEWIGNOREFRIEND"}, {137, "DELETEIGNOREFRIEND"}, {138, "ARENACONNECTION"},
    {139, "ARENADISCONNECTION"}, {140, "ARENAWAITMODULE"}, {141, "ARENANEW"},
    {143, "NEWBASICGROUP"}, {144, "ARENAREMOVED"}, {145, "DELETEBASICGROUP"},
    {146, "SESSIONSBEGIN"}, {148, "GROUPDATA"}, {151, "ARENA_MESSAGE"},
    {157, "ARENALISTREQUEST"}, {158, "ROUTERPLAYERNEW"}, {159, "BASEGROUPREQUEST"},
    {166, "UPDATEPLAYERPING"}, {169, "UPDATEGROUPSIZE"}, {179, "SLEEP"},
    {180, "WAKEUP"}, {181, "SYSTEMPAGE"}, {189, "SESSIONOPEN"},
    {190, "SESSIONCLOSE"}, {192, "LOGINCLANMANAGER"}, {193, "DISCONNECTCLANMANAGER"},
    {194, "CLANMANAGERPAGE"}, {195, "UPDATECLANPLAYER"}, {196, "PLAYERCLANS"},
    {199, "GETPERSISTANTGROUPINFO"}, {202, "UPDATEGROUPPING"}, {203, "DEFERREDGAMESTARTED"},
    {205, "BEGINCLIENTHOSTGAME"}, {209, "LOBBY_MSG"}, {210, "LOBBYSERVERLOGIN"},
    {211, "SETGROUPSZDATA"}, {212, "GROUPSZDATA"}, {216, "UPDATEPLAYERGROUPPING"},
    {220, "ROUTERGLOBALSTATS"},
};
// Highest id that GSMessageTypeName looks up. The rows for 216 and 220 lie above it, so that
// function prints them as numbers while TraceRouterMessageName gives their names.
constexpr uint32_t kShortFormLast = 212;

// Lobby names by sub-id, ascending.
constexpr IdName kLobbyNames[] = {
    {2, "LB_LOBBYSERVERADMLOGIN"}, {3, "LB_LOBBYSERVERJOIN"}, {5, "LB_SLEEP"},
    {6, "LB_WAKEUP"}, {8, "LB_GROUPLEAVE"}, {9, "LB_GROUPINFOGET"},
    {10, "LB_PLAYERKICK"}, {11, "LB_LOBBYCREATE"}, {12, "LB_ROOMCREATE"},
    {14, "LB_PARENTGROUPIDGET"}, {15, "LB_GAMESTART"}, {17, "LB_MATCHSTART"},
    {19, "LB_LOBBYSRVREMOVED"}, {20, "LB_LOBBYSRVNEW"}, {21, "LB_LOBBYLOGIN"},
    {23, "LB_LOBBYJOIN"}, {24, "LB_ROOMJOIN"}, {27, "LB_MASTERNEW"},
    {30, "LB_MATCHRESULTS"}, {31, "LB_UPDATEGROUPSETTINGS"}, {32, "LB_UPDATEPING"},
    {33, "LB_GAMEREADY"}, {34, "LB_GAMECONNECTED"}, {35, "LB_GAMEFINISHED"},
    {36, "LB_PLAYERBAN"}, {37, "LB_GETPLAYERBANNEDLIST"}, {38, "GSSUCCESS"},
    {39, "GSFAIL"}, {40, "LB_PLAYERUNBAN"}, {41, "LB_GAMEUPDATEINFO"},
    {44, "LB_PLAYERMATCHSTARTED"}, {45, "LB_MATCHFINISH"}, {50, "LB_MEMBERGROUPJOIN"},
    {51, "LB_MEMBERGROUPLEAVE"}, {52, "LB_GROUPREMOVED"}, {53, "LB_GROUPINFO"},
    {54, "LB_GROUPNEW"}, {55, "LB_GROUPREMOVE"}, {56, "LB_GAMESTARTED"},
    {57, "LB_GROUPCONFIGUPDATE"}, {59, "LB_MASTERCHANGE"}, {62, "LB_MATCHSTARTED"},
    {64, "LB_PLAYERBANNEDLIST"}, {65, "LB_MATCHREADY"}, {68, "LB_PLAYERGAMEFINISHED"},
    {69, "LB_PLAYERUPDATESTATUS"}, {70, "LB_PLAYERMATCHFINISHED"}, {101, "LB_URGENTMESSAGE"},
    {102, "LB_CONNECTIONREQUEST"}, {103, "LB_MEMBERNEW"}, {104, "LB_MEMBERREMOVE"},
    {105, "LB_NEWWAITMODULE"}, {106, "LB_PLAYERGROUPGET"}, {107, "LB_REGISTERSERVER"},
    {108, "LB_TERMINATESERVER"}, {150, "LB_GMLOGIN"}, {151, "LB_GMMEMBERSLIST"},
    {152, "LB_GMMEMBERNEW"}, {153, "LB_GMMEMBERREMOVE"}, {154, "LB_GMMASTERCHANGE"},
    {155, "LB_GMUPDATEGROUPSETTINGS"}, {250, "LB_GAMESTATS"}, {251, "LB_GETBASICLOBBIESINFO"},
};

// The array size is deduced from the table, so a new row needs no count to be updated, only the
// right place by id. Null means that the id has no row.
template <std::size_t N>
const char* FindName(const IdName (&table)[N], uint32_t id) {
    const IdName* end = std::end(table);
    const IdName* found =
        std::lower_bound(std::begin(table), end, id, [](const IdName& row, uint32_t key) { return row.id < key; });
    // lower_bound gives the first row whose id is not below the key, which need not be a match. In
    // the router table 6 lands on the row of 7 and is rejected, while 222 runs past the last row,
    // so the end must be tested before the row is read.
    return found != end && found->id == id ? found->name : nullptr;
}

void AppendNameOrNumber(const char* name, uint32_t id, ExtAlloc::string& text) {
    if (name) {
        text += name;
        return;
    }
    // Room for the ten digits of the largest 32-bit value and the terminator.
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%u", id);
    text += digits;
}

}  // namespace

// Only the low byte counts, so 358 (0x166) becomes 102 and gives LOGIN, and an id without a row,
// such as 6, gives its digits. The buffer must hold GSMESSAGETYPENAME_SIZE bytes; snprintf cuts a
// longer text to fit and terminates it.
void GSMessageTypeName(uint32_t id, char* buffer) {
    uint32_t low = id & 0xFF;
    const char* name = low <= kShortFormLast ? FindName(kRouterNames, low) : nullptr;
    if (name)
        std::snprintf(buffer, GSMESSAGETYPENAME_SIZE, "%s", name);
    else
        std::snprintf(buffer, GSMESSAGETYPENAME_SIZE, "%d", static_cast<int>(low));
}

void TraceRouterMessageName(uint32_t id, ExtAlloc::string& text) {
    // The number appended for an unknown id is the masked one: 300 is cut to 44, which has no
    // router row, and 44 is appended.
    uint32_t low = id & 0xFF;
    AppendNameOrNumber(FindName(kRouterNames, low), low, text);
}

void TraceLobbyMessageName(uint32_t subId, ExtAlloc::string& text) {
    // Sub-ids keep 16 bits, so 300 stays 300, finds no row and is written as a number. A byte mask
    // would turn it into 44 and name it LB_PLAYERMATCHSTARTED.
    uint32_t low = subId & 0xFFFF;
    AppendNameOrNumber(FindName(kLobbyNames, low), low, text);
}
