/*
 * Runs the online chat from connecting to showing lines in the scripts. ConnectChat takes the
 * first server that answers and requests the player's own info; OnPlayerInfo stores the nick from
 * it, and only then can UpdateChat register. Once registered, each UpdateChat sends the private
 * messages whose recipients are resolved and moves to the channel of the current lobby group.
 * Received lines arrive through the library's callbacks, are escaped and end in ShowChatLine, as
 * do the player's own lines.
 */
#include "net/vexlink/Chat.h"

#include "core/Log.h"
#include "net/vexlink/AccountName.h"
#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/ErrorTexts.h"
#include "net/vexlink/GameServiceClient.h"
#include "net/vexlink/Lobby.h"
#include "net/vexlink/LogIn.h"
#include "net/vexlink/LuaCallbackSink.h"
#include "net/vexlink/Manager.h"
#include "online/ChatLibrary.h"
#include "online/ConfigFile.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace ENetworkVexlink {

namespace {

constexpr int32_t PlayerInfoSuccess = 38;  // GSSUCCESS
constexpr const char* LineBreakRefusedKey = "NetworkVexlink/ErrorSend_LineBreak";

CGameServiceClientClass* ChatClient() {
    CManager* manager = GetManager();
    return manager ? manager->GetClient() : nullptr;
}

// The shown sender: the name the sender packed, and the server's nick in
// brackets when it differs (a packed name is the sender's own claim).
std::string Sender(const char* nick, const char* name) {
    // Name "Bob" with nick "n1" gives "Bob [n1]"; equal texts are shown once. Escaping comes last
    // so that it covers the nick as well.
    std::string sender = name ? name : "";
    if (nick && sender != nick)
        sender += std::string(" [") + nick + "]";
    EscapeMarkup(sender, 0);
    return sender;
}

void ShowReceived(const char* nick, const char* name, const char* text, bool isPrivate) {
    CGameServiceClientClass* client = ChatClient();
    if (!client)
        return;
    // Must be escaped here: ShowChatLine adds markup of its own and therefore escapes nothing.
    std::string escaped = text ? text : "";
    EscapeMarkup(escaped, 0);
    client->ShowChatLine(Sender(nick, name).c_str(), escaped.c_str(), isPrivate);
}

void OnChatConnected() {}

void OnGroupLine(const char* nick, const char* name, int32_t first, int32_t second, const char* text, int32_t,
                 int32_t, int32_t, int32_t, const char*) {
    // Lines from a channel other than the joined one are dropped.
    CGameServiceClientClass* client = ChatClient();
    // The library reports the channel's numbers server first.
    if (client && client->IsJoinedChannel(second, first))
        ShowReceived(nick, name, text, false);
}

void OnPrivateLine(const char* nick, const char* name, const char* text, int32_t, int32_t, int32_t, int32_t,
                   const char*) {
    ShowReceived(nick, name, text, true);
}

// Sets or clears all five together. Actions share the functions for messages and so look like
// ordinary lines.
void SetChatCallbacks(bool set) {
    IRCSetConnectedCallback(set ? &OnChatConnected : nullptr);
    IRCSetGroupMessageCallback(set ? &OnGroupLine : nullptr);
    IRCSetGroupActionCallback(set ? &OnGroupLine : nullptr);
    IRCSetPrivateMessageCallback(set ? &OnPrivateLine : nullptr);
    IRCSetPrivateActionCallback(set ? &OnPrivateLine : nullptr);
}

std::string ChatUserName() {
    const CApplicationInfo* info = GetApplicationInfo();
    return info ? info->GetGameName() : std::string();
}

bool SameTextIgnoringCase(const char* a, const ExtAlloc::string& b) {
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both texts must be used up: "Bob" against "bobby" leaves the loop at 3 with letters
    // remaining and is not equal.
    return !a[i] && i == b.size();
}

// A chat line ends at CR or LF: a text holding one is never sent.
bool HoldsLineBreak(const char* text) {
    return std::strpbrk(text, "\r\n") != nullptr;
}

}  // namespace

void EscapeMarkup(std::string& text, size_t start) {
    // Continues two places on, past both the inserted "@" and the original. In "a@b" the find at 1
    // makes "a@@b" and the search resumes at 3; resuming at 2 would double the same sign forever.
    for (size_t at = text.find('@', start); at != std::string::npos; at = text.find('@', at + 2))
        text.insert(at, 1, '@');
}

bool ParseSendCommand(const std::string& text) {
    if (text.empty() || text[0] != '/')
        return false;
    const auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t at = 0;
    // Returns the next word and leaves `at` just behind it; at the end of the text the word is
    // empty.
    const auto nextWord = [&] {
        while (at < text.size() && isBlank(text[at]))
            ++at;
        const size_t start = at;
        while (at < text.size() && !isBlank(text[at]))
            ++at;
        return text.substr(start, at - start);
    };
    const std::string command = nextWord();
    CManager* manager = GetManager();
    if (command != "/send" || !manager || !manager->GetClient())
        return false;
    const std::string name = nextWord();
    if (name.empty())
        return false;
    // Exactly one separator is assumed after each word.
    const size_t message = command.size() + 1 + name.size() + 1;
    if (text.size() <= message)
        return false;
    manager->GetClient()->QueuePrivateMessage(text.substr(message).c_str(), name.c_str());
    // Also true when the message was refused for a line break: the player has been told, and the
    // line must not go to the channel instead.
    return true;
}

bool CGameServiceClientClass::ConnectChat() {
    // Forgets the nick of an earlier connection, so that UpdateChat waits for a new answer before
    // it registers.
    m_chatError = false;
    m_ownChatIdentityKnown = false;
    m_ownChatNick.clear();
    const std::string account = GetAccountName();
    if (!IRCInit(account.c_str())) {
        m_chatError = true;
        return false;
    }
    SetChatCallbacks(true);
    bool connected = false;
    // Numbers without an entry are skipped, so gaps in the list do no harm, and the first server
    // reached ends the search.
    for (int32_t n = 0; n <= MaxServerIndex && !connected; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, ChatServerKey, n);
        char host[HostBufferSize] = {};
        if (!ConfigFileGetString(ServersSection, key, "", host, sizeof host))
            continue;
        std::snprintf(key, sizeof key, ChatPortKey, n);
        const auto port = static_cast<uint16_t>(ConfigFileGetValue(ServersSection, key, DefaultChatPort));
        connected = IRCConnect(host, port);
        if (!connected)
            QN::Log("The chat server %d (%s:%u) could not be reached.\n", n, host, unsigned(port));
    }
    if (!connected) {
        // Nothing would end the chat object in state 0, so it goes now.
        SetChatCallbacks(false);
        IRCUninit();
        m_chatError = true;
        return false;
    }
    // The answer brings the player's own nick to OnPlayerInfo. Until it comes the chat stays in
    // state 1.
    RequestPlayerInfo(account.c_str());
    m_chatState = 1;
    return true;
}

void CGameServiceClientClass::DisconnectChat() {
    // State 0 means there is no chat object to end, as after a failed ConnectChat, so a repeated
    // call does nothing.
    if (m_chatState == 0)
        return;
    IRCQuit("");
    IRCDisconnect();
    SetChatCallbacks(false);
    IRCUninit();
    m_ownChatIdentityKnown = false;
    m_ownChatNick.clear();
    m_chatState = 0;
}

void CGameServiceClientClass::UpdateChat() {
    if (m_chatState != 0)
        PollChat();
    if (m_chatState == 1 && m_ownChatIdentityKnown) {
        const std::string account = GetAccountName();
        // If registering fails the state stays 1 and the next update tries again.
        if (IRCRegister(m_ownChatNick.c_str(), ChatUserName().c_str(), account.c_str())) {
            m_chatState = 2;
            // A new registration is in no channel yet. Clearing the remembered one makes
            // FollowCurrentGroup join again.
            m_joinedChannel = CChannel{};
        }
    }
    if (m_chatState != 2)
        return;
    SendQueuedPrivateMessages();
    FollowCurrentGroup();
}

void CGameServiceClientClass::PollChat() {
    const clGLIRCLib* chat = IRCGetObject();
    // Read before IRCEngine runs, so that a drop during this poll can be told from a connection
    // that was already gone; each drop is logged once. A null object also counts as not connected
    // and returns before it is used below.
    const bool wasConnected = chat && chat->IsConnected();
    if (IRCEngine() || !wasConnected)
        return;
    // The library has dropped the connection; nothing can be sent until the next ConnectChat.
    QN::Log("The chat connection was dropped: %s.\n", chat->GetPollFailure());
    m_chatError = true;
}

void CGameServiceClientClass::RefuseLineBreak() {
    ShowChatLine(GetAccountName().c_str(), GetKeyText(LineBreakRefusedKey), true);
}

void CGameServiceClientClass::SendQueuedPrivateMessages() {
    const std::string account = GetAccountName();
    for (auto it = m_queuedPrivateMessages.begin(); it != m_queuedPrivateMessages.end();) {
        // No entry means the service has not answered yet, so the message waits. An empty entry
        // means the lookup failed, and the player sees the failure text instead of the message.
        const auto identity = m_chatIdentities.find(it->first);
        if (identity == m_chatIdentities.end()) {
            ++it;
            continue;
        }
        if (!identity->second.empty()) {
            IRCSendToTarget(identity->second.c_str(), it->second.c_str());
            ShowChatLine(account.c_str(), it->second.c_str(), true);
        } else {
            const std::string failed = FormatKeyText("NetworkVexlink/ErrorSend_Failed", {it->first.c_str()});
            ShowChatLine(account.c_str(), failed.c_str(), true);
        }
        // erase returns the following element, which is why only the waiting branch advances the
        // iterator.
        it = m_queuedPrivateMessages.erase(it);
    }
    // Cleared after the whole pass, so several messages to one name can share an answer.
    m_chatIdentities.clear();
}

// Compares the channel wanted with the one joined and acts only on a difference. Going from group
// 5 to 7 leaves 5 and joins 7; going to a negative id only leaves.
void CGameServiceClientClass::FollowCurrentGroup() {
    CChannel wanted{m_currentGroupId, m_currentLobbyServerId};
    if (wanted.groupId < 0)
        wanted = CChannel{};  // a room (or no lobby yet): no channel
    if (wanted.groupId == m_joinedChannel.groupId && wanted.lobbyServerId == m_joinedChannel.lobbyServerId)
        return;
    if (m_joinedChannel.groupId != 0 &&
        !IRCPartLobbyChannel(m_joinedChannel.groupId, m_joinedChannel.lobbyServerId, ""))
        m_chatError = true;
    m_joinedChannel = CChannel{};
    if (wanted.groupId == 0)
        return;
    if (!IRCJoinLobbyChannel(wanted.groupId, wanted.lobbyServerId))
        m_chatError = true;
    // Remembered even when joining failed, so the attempt is not repeated on every update;
    // m_chatError then keeps CanSend false.
    m_joinedChannel = wanted;
}

void CGameServiceClientClass::SendToChannel(const char* text) {
    if (m_joinedChannel.groupId == 0 || !text)
        return;
    if (HoldsLineBreak(text)) {
        RefuseLineBreak();
        return;
    }
    IRCSendToLobbyChannel(m_joinedChannel.groupId, m_joinedChannel.lobbyServerId, text);
    // IRC does not return a line to its sender, so the player's own line is shown from here.
    ShowChatLine(GetAccountName().c_str(), text, false);
}

void CGameServiceClientClass::QueuePrivateMessage(const char* text, const char* name) {
    if (HoldsLineBreak(text)) {
        RefuseLineBreak();
        return;
    }
    // Queued before the request, because a failed answer marks just the names it finds in the
    // queue. The message leaves in SendQueuedPrivateMessages once the identity is known.
    m_queuedPrivateMessages.emplace_back(name, text);
    RequestPlayerInfo(name);
}

// An error blocks sending even while a channel is still remembered; ConnectChat clears it.
bool CGameServiceClientClass::CanSend() const {
    return m_joinedChannel.groupId != 0 && !m_chatError;
}

bool CGameServiceClientClass::IsJoinedChannel(int32_t groupId, int32_t lobbyServerId) const {
    return m_joinedChannel.groupId != 0 && m_joinedChannel.groupId == groupId &&
           m_joinedChannel.lobbyServerId == lobbyServerId;
}

void CGameServiceClientClass::OnPlayerInfo(int32_t result, const char* name, const char*, const char*, const char*,
                                           const char*, const char* text0, const char*, int32_t) {
    // A failure is not tied to one name here: every queued recipient gets an empty identity, which
    // ends the waiting of all queued messages.
    if (result != PlayerInfoSuccess) {
        for (const auto& queued : m_queuedPrivateMessages)
            m_chatIdentities[queued.first] = "";
        return;
    }
    if (!name || !text0)
        return;
    m_chatIdentities[name] = text0;
    // Case is ignored, so an account stored as "bob" is recognised when the answer says "Bob".
    if (SameTextIgnoringCase(name, ExtAlloc::string(GetAccountName().c_str()))) {
        m_ownChatIdentityKnown = true;
        m_ownChatNick = text0;
    }
}

void CGameServiceClientClass::ShowChatLine(const char* sender, const char* text, bool isPrivate) {
    std::string line;
    if (isPrivate)
        line = std::string("@color:255,0,0,255 ") + sender + " > " + text + " @color:255,255,255,255 ";
    else
        line = std::string(sender) + " > " + text;
    // Without the sink the line is dropped; otherwise both the menu's and the game's script state
    // are given it.
    CLuaCallbackSink* sink = GetLuaCallbackSink();
    if (!sink)
        return;
    sink->CallFunctionStringNumber(CLuaCallbackSink::MenuState, "MPGame_ApplicationCallback_ReceivedVexlinkChatMessage",
                                   line.c_str(), 0);
    sink->CallFunctionStringNumberNumber(CLuaCallbackSink::GameState, "MPGame_ApplicationCallback_ReceivedChatMessage",
                                         line.c_str(), 0, -1);
    sink->CallFunctionStringNumber(CLuaCallbackSink::MenuState, "MPGame_ApplicationCallback_ReceivedChatMessage",
                                   line.c_str(), 0);
}

}  // namespace ENetworkVexlink
