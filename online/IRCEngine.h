#pragma once

#include "online/TCPProtocol.h"
#include "online/crypto/CryptoApi.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

class clSecondsClock;

// The client side of the chat protocol: IRC command lines over TCP, each line
// enciphered with Blowfish under the chat key (online/ChatSettings.h) and
// framed by a 2-byte big-endian length. It connects, registers, builds and
// sends lines, reads frames, answers PING itself and hands every other line
// to a handler table that a derived object fills:
//   entries 1-599   numeric replies by number (0: fallback below 400, 400: the one after it)
//   entry 600 + c   the command with code c (online/IRCCodes.h); 600 the fallback
// A handler gets the sender's nick (empty for a server) and the parameters,
// ended by a null. Nothing is queued for later: a line that cannot go answers false.
class clIRCEngine : public clTCPClient {
public:
    static constexpr uint32_t kHandlerCount = 680;
    static constexpr int32_t kCommandBase = 600;
    static constexpr uint32_t kMaxArgs = 15;
    // The word, up to 15 arguments and the end.
    static constexpr uint32_t kArgSlots = kMaxArgs + 2;
    // A protocol line before CR LF, and the buffer BuildLine needs.
    static constexpr uint32_t kMaxLine = 510;
    static constexpr uint32_t kLineBuffer = 513;
    // Cipher bytes of a frame after its 2-byte length, and deciphered bytes.
    static constexpr uint32_t kMaxFrame = 8190;
    static constexpr uint32_t kMaxPlain = 8192;
    // Seconds after a successful connection before the same server is tried again.
    static constexpr uint32_t kReconnectSeconds = 20;
    static constexpr size_t kNameSize = 10;  // nick and user name: 9 characters and the NUL
    static constexpr size_t kHostSize = 130;

    using Handler = void (clIRCEngine::*)(const char* prefix, const char* const* params);
    using RawHook = void (clIRCEngine::*)(const char* prefix, const char* command, const char* const* params);
    using Args = const char* [kArgSlots];

    explicit clIRCEngine(clSecondsClock* clock = nullptr);
    ~clIRCEngine() override;

    // Fills the argument slots after the first with the texts and ends them
    // with a null; false (nothing written) for more than 15 texts.
    static bool MakeArgs(Args& args, std::initializer_list<const char*> texts);
    // The line of the code with the arguments: "WORD a b :last" CR LF NUL into
    // `buffer` (at least kLineBuffer bytes), the last argument cut at 510
    // characters of line. False when the code has no word, an argument but
    // the last would reach column 510, or an argument holds CR or LF (a chat
    // text must not carry a second command).
    static bool BuildLine(char* buffer, int32_t code, Args& args);
    // Builds, enciphers and sends one frame; false when not connected, the
    // line cannot be built or the socket took nothing.
    bool Send(int32_t code, Args& args);
    // "PASS" (when a password is given), "NICK", "USER user +i 0 :full". An
    // empty nick or user name answers false; else true whatever the sends answered.
    bool Register(const char* password, const char* nick, const char* user, const char* fullName);
    // Connects to the server. The same server as before answers true when
    // connected and false without trying within 20 seconds of the last
    // successful connection; another server closes the current connection first.
    bool Connect(const char* host, uint16_t port);
    // Closes the connection when there is one; true.
    bool Disconnect();
    // Reads what arrived and dispatches every complete frame; false on a
    // socket error, a closed peer, the time-out, a frame above 8190 bytes or
    // one that does not decipher (frames before it have been dispatched).
    bool Poll();
    // Why the last Poll answered false, in words for the log ("" before any).
    const char* GetPollFailure() const { return m_pollFailure; }

    // The frames waiting in the receive FIFO, as Poll handles them after its read.
    bool ReadFrames();
    // One received line, without CR LF (changed in place), parsed and dispatched.
    void ParseLine(char* line);

    const char* GetNick() const { return m_nick; }
    const char* GetUser() const { return m_user; }
    const char* GetHost() const { return m_host; }
    uint16_t GetPort() const { return m_port; }
    uint32_t GetLastConnectTime() const { return m_lastConnect; }
    void SetClock(clSecondsClock* clock);

protected:
    // Entry `index` of the handler table; out of range is ignored.
    void SetHandler(uint32_t index, Handler handler);
    void SetRawHook(RawHook hook) { m_rawHook = hook; }
    CryptoHandle Cipher() const { return m_cipher; }

private:
    void Dispatch(const char* prefix, const char* command, const char* const* params);
    bool ReadFrame(bool& waiting);
    void SplitLines(char* text, uint32_t length);
    uint32_t Now() const;
    bool Fail(const char* reason);

    CryptoHandle m_cipher = 0;
    char m_nick[kNameSize] = {};
    char m_user[kNameSize] = {};
    char m_host[kHostSize] = {};
    uint16_t m_port = 0;
    uint32_t m_lastConnect = 0;
    Handler m_handlers[kHandlerCount] = {};
    RawHook m_rawHook = nullptr;
    clSecondsClock* m_clock;
    const char* m_pollFailure = "";
};
