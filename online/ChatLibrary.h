#pragma once

#include "online/IRCEngine.h"

#include <cstdint>

class clSecondsClock;

// The chat library: one global chat object over the chat protocol engine,
// reached through the IRC* entry points below. Lobby groups are channels
// "#LobbyGrp<second>.<first>"; every message carries the sender's name and
// formatting fields packed in front of the text:
//   name%f1%f2%f3%f4%font%text      (f1-f4 decimal; name at most 15, font at most 131 characters)
// Received messages are sorted into four callbacks (group or private, message
// or action); anything that does not follow the packing is dropped. The
// server's welcome makes the client invisible (MODE +i) and calls the
// connected callback; its AUTH challenge is answered with an IAM token made
// with the token settings (online/ChatSettings.h). Callbacks are plain
// functions called from inside IRCEngine; texts live only during the call.
using IRCConnectedCallback = void (*)();
using IRCGroupCallback = void (*)(const char* nick, const char* name, int32_t first, int32_t second,
                                  const char* text, int32_t f1, int32_t f2, int32_t f3, int32_t f4, const char* font);
using IRCPrivateCallback = void (*)(const char* nick, const char* name, const char* text, int32_t f1, int32_t f2,
                                    int32_t f3, int32_t f4, const char* font);
using IRCNamesCallback = void (*)(int32_t first, int32_t second, const char* const* nicks, int32_t count);

class clGLIRCLib : public clIRCEngine {
public:
    static constexpr size_t kMaxName = 15;
    static constexpr size_t kMaxFont = 131;
    static constexpr int32_t kMaxNames = 50;
    static constexpr size_t kNamesNickSize = 11;  // 10 characters and the NUL
    static constexpr uint32_t kReceiveTimeout = 120;
    static constexpr size_t kScrambleKey1Length = 74;
    static constexpr size_t kScrambleKey2Length = 106;

    // The own name (at most 15 characters) is kept only scrambled, with two
    // hexadecimal strings drawn at random for this object.
    explicit clGLIRCLib(const char* ownName, clSecondsClock* clock = nullptr);
    ~clGLIRCLib() override;

    // The own name unscrambled.
    void GetOwnName(char (&name)[kMaxName + 1]) const;
    // The message packed with the own name and formatting fields (cut to `size`).
    void PackText(const char* text, char* out, size_t size) const;
    // The IAM token of the own nick and user name for the challenge.
    void MakeToken(uint32_t challenge, char* out, size_t size) const;

    bool SendToChannel(int32_t first, int32_t second, const char* text);
    bool SendToTarget(const char* target, const char* text);
    bool JoinChannel(int32_t first, int32_t second);
    bool PartChannel(int32_t first, int32_t second, const char* reason);

    IRCConnectedCallback onConnected = nullptr;
    IRCGroupCallback onGroupMessage = nullptr;
    IRCPrivateCallback onPrivateMessage = nullptr;
    IRCGroupCallback onGroupAction = nullptr;
    IRCPrivateCallback onPrivateAction = nullptr;
    // Slots without an entry point: empty unless a test fills them.
    void (*onError)(const char* text) = nullptr;
    void (*onRawLine)(const char* line) = nullptr;
    void (*onUnhandled)(const char* parameters) = nullptr;
    void (*onUnaway)() = nullptr;
    void (*onNowAway)() = nullptr;
    void (*onQuit)(const char* nick, const char* reason) = nullptr;
    void (*onJoin)(const char* nick, int32_t first, int32_t second) = nullptr;
    void (*onPart)(const char* nick, int32_t first, int32_t second, const char* reason) = nullptr;
    void (*onAway)(const char* nick, const char* text) = nullptr;
    IRCNamesCallback onNames = nullptr;

    // The formatting fields sent with every message.
    int32_t format[4] = {16777215, 9, 0, 0};
    char font[kMaxFont + 1] = "Arial";

private:
    void OnWelcome(const char* prefix, const char* const* params);
    void OnAway(const char* prefix, const char* const* params);
    void OnUnaway(const char* prefix, const char* const* params);
    void OnNowAway(const char* prefix, const char* const* params);
    void OnNames(const char* prefix, const char* const* params);
    void OnNamesEnd(const char* prefix, const char* const* params);
    void OnError(const char* prefix, const char* const* params);
    void OnQuit(const char* prefix, const char* const* params);
    void OnJoin(const char* prefix, const char* const* params);
    void OnPart(const char* prefix, const char* const* params);
    void OnPrivmsg(const char* prefix, const char* const* params);
    void OnAuth(const char* prefix, const char* const* params);
    void OnUnhandled(const char* prefix, const char* const* params);
    void OnRawLine(const char* prefix, const char* command, const char* const* params);

    // Reads a names reply's channel into the names state; false for another kind.
    bool ReadNamesChannel(const char* channel, int32_t& first, int32_t& second, bool& lobby) const;
    void FlushNames();
    void ResetNames();

    char m_scrambledName[2 * kMaxName + 1] = {};
    char m_scrambleKey1[kScrambleKey1Length + 1] = {};
    char m_scrambleKey2[kScrambleKey2Length + 1] = {};
    int32_t m_namesFirst = -1;
    int32_t m_namesSecond = -1;
    bool m_namesCollecting = false;
    bool m_namesLobby = false;
    int32_t m_namesCount = 0;
    char m_names[kMaxNames][kNamesNickSize] = {};
    char m_token1[37] = {};
    char m_token2[58] = {};
    char m_pendingChannels[512] = {};
};

// The global chat object, or null.
clGLIRCLib* IRCGetObject();

// Entry points over the global object; without one each answers false or does nothing.
bool IRCInit(const char* ownName);
void IRCUninit();
// Polls the engine; a failed poll disconnects and answers false.
bool IRCEngine();
bool IRCConnect(const char* host, uint16_t port);
bool IRCDisconnect();
bool IRCRegister(const char* nick, const char* user, const char* fullName);
// Sends QUIT with the reason, then disconnects (also when the send failed); true.
bool IRCQuit(const char* reason);
bool IRCJoinLobbyChannel(int32_t first, int32_t second);
bool IRCPartLobbyChannel(int32_t first, int32_t second, const char* reason);
bool IRCSendToLobbyChannel(int32_t first, int32_t second, const char* text);
bool IRCSendToTarget(const char* target, const char* text);
bool IRCSetConnectedCallback(IRCConnectedCallback callback);
bool IRCSetGroupMessageCallback(IRCGroupCallback callback);
bool IRCSetPrivateMessageCallback(IRCPrivateCallback callback);
bool IRCSetGroupActionCallback(IRCGroupCallback callback);
bool IRCSetPrivateActionCallback(IRCPrivateCallback callback);
// The seconds clock of the next objects IRCInit makes (null: the system's); for tests.
void IRCSetClock(clSecondsClock* clock);
