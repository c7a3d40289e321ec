// "XNetwork": the users in the session, chat, pings, the account link,
// hanging and the address tool.
#include "net/XNetwork.h"
#include "net/XNetworkArgs.h"

#include "net/NetworkEvents.h"
#include "net/OnlineSessionAccess.h"
#include "net/PellixHandler.h"

#include <cctype>
#include <cstring>

namespace ENetworkX {

namespace {

using namespace XNetworkArgs;

// The one slot for the handler, null until one is set. As a function-local static it is
// initialised on first use, so SetChatCommandHandler also works from another file's static
// initialisation. It is returned by reference because the setter assigns through it.
ChatCommandHandler& InstalledChatCommandHandler() {
    static ChatCommandHandler handler = nullptr;
    return handler;
}

// The user exists and has a name; in an online game also an account name.
bool IsUserComplete(const INetworkHandler& handler, uint32_t address) {
    // A linear search over the user list that ends at the first match. Address 0 never counts as a
    // user, even if a lookup by index yields 0.
    bool found = false;
    for (int32_t index = 0; index < handler.GetNumberOfUsers() && !found; ++index)
        found = address != 0 && handler.GetUserAddressByIndex(index) == address;
    if (!found || handler.GetUserName(address).empty())
        return false;
    return !GetOnlineSessionAccess().Exists() || !handler.GetUserAccountName(address).empty();
}

// A "/" line the online chat's commands take is no chat message.
bool HandledAsChatCommand(const std::string& text) {
    // The handler sees only non-empty lines that begin with "/". If none is installed, or it
    // returns false, the line goes out as ordinary chat.
    const ChatCommandHandler handler = GetChatCommandHandler();
    return handler && !text.empty() && text[0] == '/' && handler(text);
}

int UserInSessionGetNumber(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    return PushNumber(L, manager ? manager->GetNumberOfUsers() : 0);
}

int UserInSessionGetNetworkAddressByIndex(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    // The script's index is handed on without adjustment here; IsUserComplete counts the same
    // index from 0 up to the number of users less one.
    return PushAddress(L, manager ? manager->GetHandler().GetUserAddressByIndex(Int(L, 1)) : 0);
}

int UserInSessionGetUserNameByNetworkAddress(EScr::CLuaState* L) {
    const CNetworkManager* manager = Manager();
    return PushText(L, manager ? manager->GetUserName(Address(L, 1)) : std::string());
}

int UserInSessionGetVexlinkAccountNameByNetworkAddress(EScr::CLuaState* L) {
    const CNetworkManager* manager = Manager();
    return PushText(L, manager ? manager->GetVexlinkAccountName(Address(L, 1)) : std::string());
}

int UserInSessionIsNetworkAddressAValidUser(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    // Without a manager the check stops at the null test, so the script gets false and GetHandler
    // is not reached.
    return PushFlag(L, manager && IsUserComplete(manager->GetHandler(), Address(L, 1)));
}

int ChatSendMessageToAll(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    const std::string text = Text(L, 1);
    // The command check comes before the manager test, so a command is still carried out without a
    // session. A line the handler takes is sent to nobody.
    if (!HandledAsChatCommand(text) && manager)
        manager->SendChatMessageToAll(text);
    return 0;
}

int ChatSendMessageToAllied(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    const std::string text = Text(L, 1);
    // Commands work from allied chat too and are likewise kept from the allies.
    if (!HandledAsChatCommand(text) && manager)
        manager->SendChatMessageToAllied(text);
    return 0;
}

int ToolConvertStringToIPAddress(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    int32_t parts[4] = {};
    // A null text leaves all four parts 0, so the script still receives four numbers.
    ConvertStringToIPAddress(EScr::LuaGetString(L, 1), parts);
    for (int32_t part : parts)
        PushNumber(L, part);
    return 4;
}

int PingGet(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    // Only a Pellix handler has a ping to give. With another kind of handler the cast yields null
    // and the script gets 0, as it does without a manager.
    const auto* handler = manager ? dynamic_cast<const Pellix::CPellixHandler*>(&manager->GetHandler()) : nullptr;
    return PushNumber(L, handler ? handler->GetPing(Address(L, 1)) : 0);
}

int VexlinkConnectPellixUserWithVexlinkAccount(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    if (!manager)
        return 0;
    // The event names this machine and its player as its origin, while the address and account it
    // links come from the script. It goes to the host alone.
    const uint32_t local = manager->GetLocalNetworkAddress();
    CEventUserConnectVexlinkAccount link(EventId::AccountLink, local, manager->GetLocalPlayerID());
    link.SetPellixNetworkAddress(Address(L, 1));
    // Kept in a local so that the pointer from c_str stays valid until the event has been sent.
    const std::string account = Text(L, 2);
    link.SetVexlinkAccountName(account.c_str());
    manager->SendEventTo(link, manager->GetHostNetworkAddress());
    return 0;
}

int GameSystemIsHanging(EScr::CLuaState* L) {
    const CNetworkManager* manager = Manager();
    return PushFlag(L, manager && manager->IsHanging());
}

int GameSystemGetReasonForHanging(EScr::CLuaState* L) {
    const CNetworkManager* manager = Manager();
    // Stays empty without a manager, so the script gets a text in either case.
    std::string reason;
    if (manager)
        manager->GetReasonForHanging(reason);
    return PushText(L, reason);
}

using EScr::CLuaFunctionEntry;
// Pairs each script-side name with its function above. The names are plain text, so the compiler
// does not notice when one no longer matches the scripts.
CLuaFunctionEntry g_entries[] = {
    QN_XNETWORK("UserInSession_GetNumber", UserInSessionGetNumber),
    QN_XNETWORK("UserInSession_GetNetworkAddressByIndex", UserInSessionGetNetworkAddressByIndex),
    QN_XNETWORK("UserInSession_GetUserNameByNetworkAddress", UserInSessionGetUserNameByNetworkAddress),
    QN_XNETWORK("UserInSession_GetVexlinkAccountNameByNetworkAddress",
                UserInSessionGetVexlinkAccountNameByNetworkAddress),
    QN_XNETWORK("UserInSession_IsNetworkAddressAValidUser", UserInSessionIsNetworkAddressAValidUser),
    QN_XNETWORK("Chat_SendMessageToAll", ChatSendMessageToAll),
    QN_XNETWORK("Chat_SendMessageToAllied", ChatSendMessageToAllied),
    QN_XNETWORK("Tool_ConvertStringToIPAddress", ToolConvertStringToIPAddress),
    QN_XNETWORK("Ping_Get", PingGet),
    QN_XNETWORK("Vexlink_ConnectPellixUserWithVexlinkAccount", VexlinkConnectPellixUserWithVexlinkAccount),
    QN_XNETWORK("GameSystem_IsHanging", GameSystemIsHanging),
    QN_XNETWORK("GameSystem_GetReasonForHanging", GameSystemGetReasonForHanging),
};

// Leading decimal digits as a number (none: 0), kept within 32 bits.
int32_t LeadingNumber(const char* text) {
    // 64 bits leave room for one step past the limit: the largest value still multiplied is
    // 2147483646, and further digits are then skipped. "99999999999" stops growing at 9999999999
    // and is returned as 2147483647.
    int64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
        value = value < 0x7FFFFFFF ? value * 10 + (*text - '0') : value;
    return static_cast<int32_t>(value > 0x7FFFFFFF ? 0x7FFFFFFF : value);
}

}  // namespace

// Replaces any earlier handler; null removes it, after which "/" lines are sent as chat.
void SetChatCommandHandler(ChatCommandHandler handler) {
    InstalledChatCommandHandler() = handler;
}

ChatCommandHandler GetChatCommandHandler() {
    return InstalledChatCommandHandler();
}

// Missing parts stay 0, so "192.168" gives 192, 168, 0, 0. Characters between a part's digits and
// the next dot are skipped, and whatever follows the fourth number is ignored.
void ConvertStringToIPAddress(const char* text, int32_t (&parts)[4]) {
    parts[0] = parts[1] = parts[2] = parts[3] = 0;
    if (!text)
        return;
    parts[0] = LeadingNumber(text);
    for (int i = 1; i < 4; ++i) {
        text = std::strchr(text, '.');
        // A dot that ends the text starts no new part: "1.2." gives 1, 2, 0, 0.
        if (!text || text[1] == '\0')
            return;
        // Steps past the dot, or the next search would find the same one again.
        ++text;
        parts[i] = LeadingNumber(text);
    }
}

}  // namespace ENetworkX
