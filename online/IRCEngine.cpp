/*
 * Turns command codes into enciphered, length-framed lines for the socket, and received frames
 * back into calls on a handler table. Outgoing arguments go from MakeArgs to Send, which has
 * BuildLine lay out the line, enciphers it and writes the frame. Incoming bytes go from Poll
 * through ReadFrames and ReadFrame, which deciphers one frame, to SplitLines, ParseLine and
 * Dispatch. Both directions share the cipher handle made in the constructor. A receive step that
 * fails records its reason through Fail, and the false travels back to the caller.
 */
#include "online/IRCEngine.h"

#include "online/ChatSettings.h"
#include "online/IRCCodes.h"
#include "online/SecondsClock.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Copies at most size - 1 characters and ends the copy.
void CopyIrcText(char* out, size_t size, const char* text) {
    // A null text gives an empty copy. The size must be at least 1, since the NUL is written even
    // when nothing is copied.
    size_t i = 0;
    for (; text && text[i] && i + 1 < size; ++i)
        out[i] = text[i];
    out[i] = '\0';
}

bool HoldsLineBreak(const char* text) {
    return std::strpbrk(text, "\r\n") != nullptr;
}

char* SkipBlanks(char* at) {
    while (*at == ' ')
        ++at;
    return at;
}

// The number a numeric reply's word starts with, 0 when none.
int32_t NumericReplyNumber(const char* word) {
    int32_t number = 0;
    // Stops at the first character that is not a digit, so "433" gives 433 and "PING" gives 0. The
    // early return keeps number from overflowing on a long run of digits.
    for (; std::isdigit(static_cast<unsigned char>(*word)); ++word) {
        number = number * 10 + (*word - '0');
        if (number > 100000)
            return number;  // far outside the table either way
    }
    return number;
}

}  // namespace

clIRCEngine::clIRCEngine(clSecondsClock* clock)
    : clTCPClient(clock), m_clock(clock ? clock : &clSecondsClock::System()) {
    uint8_t key[OnlineSettings::kChatKeyLength];
    OnlineSettings::ChatKey(key);
    m_cipher = CipherCreate(0, key, sizeof key);
}

clIRCEngine::~clIRCEngine() {
    if (m_cipher)
        CipherDestroy(m_cipher);
}

void clIRCEngine::SetClock(clSecondsClock* clock) {
    m_clock = clock ? clock : &clSecondsClock::System();
    clTCPClient::SetClock(clock);
}

uint32_t clIRCEngine::Now() const {
    return m_clock->Now();
}

void clIRCEngine::SetHandler(uint32_t index, Handler handler) {
    if (index < kHandlerCount)
        m_handlers[index] = handler;
}

bool clIRCEngine::MakeArgs(Args& args, std::initializer_list<const char*> texts) {
    if (texts.size() > kMaxArgs)
        return false;
    // Slot 0 is left for BuildLine to put the word in. Only pointers are stored, so the texts must
    // live until the line is built. Fifteen texts fill slots 1 to 15 and the null takes slot 16.
    size_t slot = 1;
    for (const char* text : texts)
        args[slot++] = text;
    args[slot] = nullptr;
    return true;
}

bool clIRCEngine::BuildLine(char* buffer, int32_t code, Args& args) {
    const char* word = IRCCode::Word(code);
    if (!word)
        return false;
    args[0] = word;
    size_t count = 1;
    while (count < kArgSlots && args[count])
        ++count;
    if (count == kArgSlots)
        return false;  // no end slot
    size_t length = 0;
    // Every part but the last is written whole and followed by a blank, or the line is refused.
    // The last argument gets a colon so that it may hold blanks itself, as in "USER bob +i 0 :Bob
    // B".
    for (size_t i = 0; i + 1 < count; ++i) {
        const size_t size = std::strlen(args[i]);
        if (HoldsLineBreak(args[i]) || length + size + 1 >= kMaxLine)
            return false;
        std::memcpy(buffer + length, args[i], size);
        length += size;
        buffer[length++] = ' ';
    }
    const char* last = args[count - 1];
    if (HoldsLineBreak(last))
        return false;
    if (count > 1) {
        if (length >= kMaxLine)
            return false;
        buffer[length++] = ':';
    }
    // The text stops at column 510, which leaves room for CR, LF and NUL in the 513-byte buffer.
    for (; *last && length < kMaxLine; ++last)
        buffer[length++] = *last;
    buffer[length++] = '\r';
    buffer[length++] = '\n';
    buffer[length] = '\0';
    return true;
}

bool clIRCEngine::Send(int32_t code, Args& args) {
    if (!IsConnected())
        return false;
    char line[kLineBuffer];
    if (!BuildLine(line, code, args))
        return false;
    uint8_t frame[2 + kMaxFrame];
    uint32_t cipherLength = kMaxFrame;
    if (!CipherEncrypt(m_cipher, reinterpret_cast<const uint8_t*>(line), static_cast<uint32_t>(std::strlen(line)),
                       frame + 2, cipherLength) ||
        cipherLength > kMaxFrame)
        return false;
    // High byte first, as ReadFrame expects: a cipher length of 264 goes out as 1 and 8.
    frame[0] = static_cast<uint8_t>(cipherLength >> 8);
    frame[1] = static_cast<uint8_t>(cipherLength);
    const uint32_t size = cipherLength + 2;
    // Behind bytes still waiting, the frame waits too; a frame the socket
    // took in part has its rest sent by the next polls, so no frame is cut.
    if (SendFifo().m_byteCount > 0)
        return SendBytes(frame, size);
    const int32_t sent = SendRaw(frame, size);
    if (sent <= 0)
        return false;
    if (static_cast<uint32_t>(sent) < size)
        SendBytes(frame + sent, size - static_cast<uint32_t>(sent));
    return true;
}

bool clIRCEngine::Register(const char* password, const char* nick, const char* user, const char* fullName) {
    Args args;
    if (password && *password && MakeArgs(args, {password}))
        Send(IRCCode::Pass, args);
    if (!nick || !*nick || !user || !*user)
        return false;
    if (MakeArgs(args, {nick}))
        Send(IRCCode::Nick, args);
    if (MakeArgs(args, {user, "+i", "0", fullName ? fullName : ""}))
        Send(IRCCode::User, args);
    CopyIrcText(m_nick, sizeof m_nick, nick);
    CopyIrcText(m_user, sizeof m_user, user);
    return true;
}

bool clIRCEngine::Connect(const char* host, uint16_t port) {
    if (!host)
        return false;
    const bool sameServer = std::strcmp(host, m_host) == 0 && port == m_port;
    if (sameServer) {
        if (IsConnected())
            return true;
        // Zero means that no connection has succeeded yet. After a connection made at 1000 and
        // lost since, the same server is refused at 1019 and tried at 1020. A failed attempt
        // leaves m_lastConnect alone and so starts no wait.
        if (m_lastConnect != 0 && Now() - m_lastConnect < kReconnectSeconds)
            return false;
    } else if (IsConnected()) {
        Close();
    }
    if (!clTCPClient::Connect(host, port))
        return false;
    // Bytes of an earlier connection would break the framing of this one.
    ReceiveFifo().Clear();
    SetTimeout(0);
    m_lastConnect = Now();
    CopyIrcText(m_host, sizeof m_host, host);
    m_port = port;
    return true;
}

bool clIRCEngine::Disconnect() {
    if (IsConnected())
        Close();
    return true;
}

bool clIRCEngine::Fail(const char* reason) {
    m_pollFailure = reason;
    return false;
}

bool clIRCEngine::Poll() {
    if (!IsConnected())
        return Fail("not connected");
    if (!Receive()) {
        if (GetError() == -1)
            return Fail("the server closed the connection");
        return Fail(GetError() == kErrorTimeout ? "nothing arrived within the time-out" : "socket error");
    }
    Flush();
    return ReadFrames();
}

bool clIRCEngine::ReadFrames() {
    bool waiting = false;
    // The two length bytes alone do not start a frame. ReadFrame sets waiting when a frame is
    // incomplete, which ends the loop without an error.
    while (!waiting && ReceiveFifo().m_byteCount > 2)
        if (!ReadFrame(waiting))
            return false;
    return true;
}

bool clIRCEngine::ReadFrame(bool& waiting) {
    clFifo& fifo = ReceiveFifo();
    uint8_t head[2];
    // Peek leaves the length bytes in the FIFO, so an incomplete frame can be examined again
    // later. Bytes 1 and 8 give 264, and the frame is popped only once 266 bytes are there.
    if (!fifo.Peek(2, head))
        return Fail("the received bytes could not be read");
    const uint32_t length = (uint32_t(head[0]) << 8) | head[1];
    if (length > kMaxFrame)
        return Fail("a frame longer than 8190 bytes arrived");
    if (static_cast<uint32_t>(fifo.m_byteCount) - 2 < length) {
        waiting = true;
        return true;
    }
    uint8_t frame[2 + kMaxFrame];
    if (!fifo.Pop(length + 2, frame))
        return Fail("the received bytes could not be read");
    char plain[kMaxPlain + 1];
    uint32_t plainLength = kMaxPlain;
    if (!CipherDecrypt(m_cipher, frame + 2, length, reinterpret_cast<uint8_t*>(plain), plainLength) ||
        plainLength > kMaxPlain)
        return Fail("a frame that does not decipher arrived");
    SplitLines(plain, plainLength);
    return true;
}

void clIRCEngine::SplitLines(char* text, uint32_t length) {
    uint32_t start = 0;
    // Only text ended by CR LF becomes a line; a rest without it is dropped, not joined to the
    // next frame. The NUL over the CR lets ParseLine work inside the buffer.
    for (uint32_t i = 0; i + 1 < length; ++i) {
        if (text[i] != '\r' || text[i + 1] != '\n')
            continue;
        text[i] = '\0';
        ParseLine(text + start);
        start = i + 2;
        ++i;
    }
}

// Writes NULs over blanks, so the prefix, command and parameters point into the line and last only
// as long as it does. ":bob!u@h PRIVMSG #a :hi there" gives the prefix "bob!u@h", the command
// "PRIVMSG" and the parameters "#a" and "hi there".
void clIRCEngine::ParseLine(char* line) {
    char* at = SkipBlanks(line);
    const char* prefix = "";
    if (*at == ':') {
        char* blank = std::strchr(at, ' ');
        if (!blank)
            return;
        *blank = '\0';
        prefix = at + 1;
        at = blank + 1;
    }
    at = SkipBlanks(at);
    if (!*at)
        return;
    const char* command = at;
    while (*at && *at != ' ')
        ++at;
    const char* params[kMaxArgs + 1] = {};
    uint32_t count = 0;
    while (*at && count < kMaxArgs) {
        *at++ = '\0';
        at = SkipBlanks(at);
        if (!*at)
            break;
        if (*at == ':') {
            params[count++] = at + 1;
            break;
        }
        params[count++] = at;
        while (*at && *at != ' ')
            ++at;
    }
    if (*at == ' ')
        *at = '\0';  // ends the 15th parameter; the rest is ignored
    Dispatch(prefix, command, params);
}

void clIRCEngine::Dispatch(const char* prefix, const char* command, const char* const* params) {
    char nick[kLineBuffer] = {};
    if (const char* bang = std::strchr(prefix, '!'))
        CopyIrcText(nick, std::min<size_t>(sizeof nick, static_cast<size_t>(bang - prefix) + 1), prefix);
    if (m_rawHook)
        (this->*m_rawHook)(nick, command, params);
    const int32_t number = NumericReplyNumber(command);
    if (number != 0) {
        if (number < 1 || number >= kCommandBase)
            return;
        // Handlers of numeric replies do not see the first parameter: for "433 * bob :In use" rest
        // starts at "bob". Without parameters, rest points at the ending null.
        const char* const* rest = params[0] ? params + 1 : params;
        Handler handler = m_handlers[number];
        // A number below 400 without a handler goes to entry 0, or to entry 400 when that is empty
        // too; one from 400 up is dropped.
        if (!handler && number < 400)
            handler = m_handlers[0] ? m_handlers[0] : m_handlers[400];
        if (handler)
            (this->*handler)(nick, rest);
        return;
    }
    const int32_t code = IRCCode::Received(command);
    if (code == IRCCode::Nick) {
        // Only a change of this client's own nick matters here. NICK and PING both return before
        // the table, so among the hooks only the raw one sees them.
        if (params[0] && m_nick[0] && std::strcmp(nick, m_nick) == 0)
            CopyIrcText(m_nick, sizeof m_nick, params[0]);
        return;
    }
    if (code == IRCCode::Ping) {
        Args args;
        if (params[0] && MakeArgs(args, {params[0]}))
            Send(IRCCode::Pong, args);
        return;
    }
    // The codes end at 76, so the index stays below 680. An unrecognised word has code 0 and
    // reaches the fallback entry directly.
    Handler handler = m_handlers[kCommandBase + code];
    if (!handler)
        handler = m_handlers[kCommandBase];
    if (handler)
        (this->*handler)(nick, params);
}
