/*
 * Runs one chat connection for the lobby on top of an IRC engine. Outgoing text is packed with the
 * sender's name, four numbers and a font into a single IRC message, and incoming messages are
 * unpacked and passed to whichever callbacks are set. Lobby channels are named by two numbers,
 * which are written into and read back from the channel name. The free functions at the end work
 * on one shared object: the clock is set first, then IRCInit creates the object, then callbacks
 * are set and the connection is made, and IRCEngine polls it. Without the object they do nothing
 * and answer false.
 */
#include "online/ChatLibrary.h"

#include "online/ChatSettings.h"
#include "online/IRCCodes.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// The position of a character is its value, 0 to 61. AlphabetIndex turns it back and assumes this
// very order, so the two must change together.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr const char* kLobbyPrefix = "#LobbyGrp";
constexpr const char* kGroupPrefixes[] = {"#GrpChnId", "#PrvGroup"};
// Shared by all three prefixes, each 9 characters with the '#'. A prefix of another length would
// break both the comparisons and the place where the numbers are read.
constexpr size_t kPrefixLength = 9;
constexpr size_t kPackedSize = 1024;

// Owned here: created by IRCInit and deleted by IRCUninit. Null means that there is no chat.
clGLIRCLib* g_chat = nullptr;
// Borrowed and never deleted here; it is handed to the chat object when IRCInit creates it.
clSecondsClock* g_clock = nullptr;

int32_t AlphabetIndex(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    return 0;
}

// Writes `length` digits and a terminating zero, so `out` needs length + 1 characters.
void RandomHex(char* out, size_t length) {
    std::random_device device;
    uint32_t bits = 0;
    for (size_t i = 0; i < length; ++i, bits >>= 4) {
        // One random value of 32 bits serves eight digits of 4 bits, lowest first: 0x1234abcd
        // gives "dcba4321", and then a new value is drawn.
        if (i % 8 == 0)
            bits = device();
        out[i] = "0123456789abcdef"[bits & 15];
    }
    out[length] = '\0';
}

void CopyChatText(char* out, size_t size, const char* text) {
    size_t i = 0;
    // Stops one short of `size` to leave room for the zero; a longer text is cut and a null text
    // becomes an empty one.
    for (; text && text[i] && i + 1 < size; ++i)
        out[i] = text[i];
    out[i] = '\0';
}

// A decimal int32 as %d reads it (blanks, a sign, digits); false when none
// or out of range. `at` moves past it.
bool ReadInt(const char*& at, int32_t& value) {
    const char* start = at;
    while (std::isspace(static_cast<unsigned char>(*start)))
        ++start;
    // Steps over at most one sign. The digit test is needed because strtoll answers 0 for a text
    // without a number, which would look like a real 0.
    const char* digits = start + (*start == '+' || *start == '-');
    if (!std::isdigit(static_cast<unsigned char>(*digits)))
        return false;
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would make a good
    // number fail.
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(start, &end, 10);
    // Reading 64 bits first lets a number such as 2147483648 be recognised as too large and
    // refused, not wrapped. On failure `value` and `at` keep what they had.
    if (errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
        return false;
    value = static_cast<int32_t>(number);
    at = end;
    return true;
}

// A field up to the next '%' of 1 to `max` characters, copied to `out`; `at` moves past the '%'.
bool ReadField(const char*& at, char* out, size_t max) {
    const char* end = std::strchr(at, '%');
    // An empty field is refused like a missing one. `max` does not count the terminating zero, so
    // `out` needs max + 1 characters.
    if (!end || end == at || static_cast<size_t>(end - at) > max)
        return false;
    std::memcpy(out, at, static_cast<size_t>(end - at));
    out[end - at] = '\0';
    at = end + 1;
    return true;
}

// The fields of one packed message. The name and font are copies, but `text` points into the
// string that was unpacked and is valid only as long as that string.
struct Packed {
    char name[clGLIRCLib::kMaxName + 1];
    int32_t f[4];
    char font[clGLIRCLib::kMaxFont + 1];
    const char* text;
};

// name%f1%f2%f3%f4%font%text; false when a field is missing or too long.
bool Unpack(const char* packed, Packed& out) {
    const char* at = packed;
    if (!ReadField(at, out.name, clGLIRCLib::kMaxName))
        return false;
    for (int32_t& number : out.f) {
        if (!ReadInt(at, number) || *at != '%')
            return false;
        ++at;
    }
    if (!ReadField(at, out.font, clGLIRCLib::kMaxFont))
        return false;
    // The text is whatever remains and is not searched for '%', so it may contain some:
    // "Ann%1%0%12%3%Arial%100% sure" gives the text "100% sure".
    out.text = at;
    return true;
}

// The numbers of "#LobbyGrp<a>.<b>", each -1 when it cannot be read.
void LobbyNumbers(const char* channel, int32_t& first, int32_t& second) {
    // Both are set first because a failed read of the first number returns early. "#LobbyGrp12.3"
    // gives 12 and 3, "#LobbyGrp12" gives 12 and -1. The channel must already be known to have the
    // prefix.
    first = second = -1;
    const char* at = channel + kPrefixLength;
    if (!ReadInt(at, first))
        return;
    if (*at == '.') {
        ++at;
        ReadInt(at, second);
    }
}

bool IsLobbyChannel(const char* channel) {
    return channel && std::strncmp(channel, kLobbyPrefix, kPrefixLength) == 0;
}

// The second number is written before the first: 3 and 12 make "#LobbyGrp12.3". Joining, leaving
// and sending all build the name here, so the same pair reaches the same channel.
void LobbyChannel(int32_t first, int32_t second, char (&out)[64]) {
    std::snprintf(out, sizeof out, "%s%d.%d", kLobbyPrefix, second, first);
}

}  // namespace

clGLIRCLib::clGLIRCLib(const char* ownName, clSecondsClock* clock) : clIRCEngine(clock) {
    RandomHex(m_scrambleKey1, kScrambleKey1Length);
    RandomHex(m_scrambleKey2, kScrambleKey2Length);
    CopyChatText(m_token1, sizeof m_token1, OnlineSettings::ChatToken1().c_str());
    CopyChatText(m_token2, sizeof m_token2, OnlineSettings::ChatToken2().c_str());
    for (size_t i = 0; ownName && ownName[i] && i < kMaxName; ++i) {
        // Each byte of the name is mixed with one character of each key and stored as two alphabet
        // characters, quotient and remainder by 62. 'A' (65) with key characters '0' (48) and 'f'
        // (102) gives 23, stored as "AX". A byte's 256 values need the second character, since one
        // covers only 62.
        const uint32_t mixed = static_cast<uint8_t>(ownName[i]) ^ static_cast<uint8_t>(m_scrambleKey1[i % 74]) ^
                               static_cast<uint8_t>(m_scrambleKey2[i % 106]);
        m_scrambledName[2 * i] = kAlphabet[mixed / 62];
        m_scrambledName[2 * i + 1] = kAlphabet[mixed % 62];
    }
    // Plain numbers are IRC reply codes, and named commands are offset by kCommandBase. The casts
    // turn members of this class into the engine's handler type, which works because the object
    // they are called on is a clGLIRCLib.
    SetHandler(1, static_cast<Handler>(&clGLIRCLib::OnWelcome));
    SetHandler(301, static_cast<Handler>(&clGLIRCLib::OnAway));
    SetHandler(305, static_cast<Handler>(&clGLIRCLib::OnUnaway));
    SetHandler(306, static_cast<Handler>(&clGLIRCLib::OnNowAway));
    SetHandler(353, static_cast<Handler>(&clGLIRCLib::OnNames));
    SetHandler(366, static_cast<Handler>(&clGLIRCLib::OnNamesEnd));
    SetHandler(kCommandBase + IRCCode::Error, static_cast<Handler>(&clGLIRCLib::OnError));
    SetHandler(kCommandBase + IRCCode::Quit, static_cast<Handler>(&clGLIRCLib::OnQuit));
    SetHandler(kCommandBase + IRCCode::Join, static_cast<Handler>(&clGLIRCLib::OnJoin));
    SetHandler(kCommandBase + IRCCode::Part, static_cast<Handler>(&clGLIRCLib::OnPart));
    SetHandler(kCommandBase + IRCCode::Privmsg, static_cast<Handler>(&clGLIRCLib::OnPrivmsg));
    SetHandler(kCommandBase + IRCCode::Auth, static_cast<Handler>(&clGLIRCLib::OnAuth));
    // These three slots share one handler, which hands the joined parameters to onUnhandled.
    for (uint32_t fallback : {0u, 400u, uint32_t(kCommandBase)})
        SetHandler(fallback, static_cast<Handler>(&clGLIRCLib::OnUnhandled));
    SetRawHook(static_cast<RawHook>(&clGLIRCLib::OnRawLine));
}

clGLIRCLib::~clGLIRCLib() = default;

// Reverses the constructor's mixing with the same key positions: "AX" is 0 * 62 + 23, and mixing
// 23 with '0' and 'f' again gives 'A'. It stops at the first zero, so the unused rest of the
// stored name has to be zero.
void clGLIRCLib::GetOwnName(char (&name)[kMaxName + 1]) const {
    size_t i = 0;
    for (; m_scrambledName[2 * i] && i < kMaxName; ++i) {
        const int32_t mixed = AlphabetIndex(m_scrambledName[2 * i]) * 62 + AlphabetIndex(m_scrambledName[2 * i + 1]);
        name[i] = static_cast<char>(mixed ^ static_cast<uint8_t>(m_scrambleKey1[i % 74]) ^
                                    static_cast<uint8_t>(m_scrambleKey2[i % 106]));
    }
    name[i] = '\0';
}

void clGLIRCLib::PackText(const char* text, char* out, size_t size) const {
    char name[kMaxName + 1];
    GetOwnName(name);
    // The order of the fields must match Unpack. The text comes last, so when the result exceeds
    // `size` it is the end of the line that is cut.
    std::snprintf(out, size, "%s%%%d%%%d%%%d%%%d%%%s%%%s", name, format[0], format[1], format[2], format[3], font,
                  text ? text : "");
}

void clGLIRCLib::MakeToken(uint32_t challenge, char* out, size_t size) const {
    char plain[256];
    // The challenge is written as eight hex digits with leading zeros, so 255 becomes "000000ff"
    // after the nick and user.
    std::snprintf(plain, sizeof plain, "%s%s%08x", GetNick(), GetUser(), challenge);
    const size_t length = std::strlen(plain);
    const size_t length1 = std::strlen(m_token1);
    const size_t length2 = std::strlen(m_token2);
    size_t i = 0;
    for (; i < length && i + 1 < size; ++i) {
        const uint32_t mixed = static_cast<uint8_t>(plain[i]) ^ static_cast<uint8_t>(m_token1[i % length1]) ^
                               static_cast<uint8_t>(m_token2[i % length2]);
        // Only the remainder is kept, one character per input character, so unlike the stored name
        // the token cannot be turned back.
        out[i] = kAlphabet[mixed % 62];
    }
    out[i] = '\0';
}

bool clGLIRCLib::SendToChannel(int32_t first, int32_t second, const char* text) {
    char channel[64];
    LobbyChannel(first, second, channel);
    return SendToTarget(channel, text);
}

bool clGLIRCLib::SendToTarget(const char* target, const char* text) {
    char packed[kPackedSize];
    PackText(text, packed, sizeof packed);
    Args args;
    // A null target is refused here, and nothing is sent. `packed` is local and has to last until
    // Send returns.
    return target && MakeArgs(args, {target, packed}) && Send(IRCCode::Privmsg, args);
}

bool clGLIRCLib::JoinChannel(int32_t first, int32_t second) {
    char channel[64];
    LobbyChannel(first, second, channel);
    Args args;
    return MakeArgs(args, {channel}) && Send(IRCCode::Join, args);
}

bool clGLIRCLib::PartChannel(int32_t first, int32_t second, const char* reason) {
    char channel[64];
    LobbyChannel(first, second, channel);
    Args args;
    return MakeArgs(args, {channel, reason ? reason : ""}) && Send(IRCCode::Part, args);
}

void clGLIRCLib::OnWelcome(const char*, const char* const*) {
    Args args;
    // Asks the server for the invisible user mode before the callback runs, so this request
    // precedes whatever the callback sends.
    if (MakeArgs(args, {GetNick(), "+i"}))
        Send(IRCCode::Mode, args);
    if (onConnected)
        onConnected();
}

void clGLIRCLib::OnAway(const char*, const char* const* params) {
    // The parameter list ends with a null, so the second entry may be looked at only once the
    // first is known to exist.
    if (onAway && params[0] && params[1])
        onAway(params[0], params[1]);
}

void clGLIRCLib::OnUnaway(const char*, const char* const*) {
    if (onUnaway)
        onUnaway();
}

void clGLIRCLib::OnNowAway(const char*, const char* const*) {
    if (onNowAway)
        onNowAway();
}

bool clGLIRCLib::ReadNamesChannel(const char* channel, int32_t& first, int32_t& second, bool& lobby) const {
    if (IsLobbyChannel(channel)) {
        LobbyNumbers(channel, first, second);
        lobby = true;
        return true;
    }
    for (const char* prefix : kGroupPrefixes) {
        // Group channels carry one number, which goes into `second`, while `first` stays -1:
        // "#PrvGroup7" gives -1 and 7 with `lobby` false.
        if (std::strncmp(channel, prefix, kPrefixLength) != 0)
            continue;
        first = -1;
        const char* at = channel + kPrefixLength;
        if (!ReadInt(at, second))
            second = -1;
        lobby = false;
        return true;
    }
    return false;
}

void clGLIRCLib::FlushNames() {
    // Only lobby lists with at least one name are reported; names gathered for a group channel are
    // dropped below.
    if (m_namesLobby && m_namesCount > 0 && onNames) {
        const char* nicks[kMaxNames + 1] = {};
        for (int32_t i = 0; i < m_namesCount; ++i)
            nicks[i] = m_names[i];
        // The pointers lead into m_names, which is cleared right after, so the callback must copy
        // any nick it wants to keep. The list also ends with a null.
        onNames(m_namesFirst, m_namesSecond, nicks, m_namesCount);
    }
    std::memset(m_names, 0, sizeof m_names);
    m_namesCount = 0;
}

void clGLIRCLib::ResetNames() {
    // Must come first, because it reports with the channel numbers and the lobby mark that are
    // cleared next.
    FlushNames();
    m_namesFirst = m_namesSecond = -1;
    m_namesCollecting = false;
    m_namesLobby = false;
}

void clGLIRCLib::OnNames(const char*, const char* const* params) {
    int32_t first = -1;
    int32_t second = -1;
    bool lobby = false;
    if (!params[0] || !params[1] || !ReadNamesChannel(params[0], first, second, lobby))
        return;
    // The names of one channel may come in several messages and are gathered until the list ends.
    // A message for another channel reports the earlier names first, so that they are not mixed.
    if (m_namesCollecting && (first != m_namesFirst || second != m_namesSecond || lobby != m_namesLobby))
        FlushNames();
    m_namesFirst = first;
    m_namesSecond = second;
    m_namesLobby = lobby;
    m_namesCollecting = true;
    for (const char* at = params[1]; *at;) {
        while (*at == ' ')
            ++at;
        const char* end = at;
        while (*end && *end != ' ')
            ++end;
        const char* nick = at;
        // Takes off one leading status mark: "@Ann" becomes "Ann". A mark standing alone leaves
        // nothing and is skipped.
        if (nick < end && (*nick == '@' || *nick == '+' || *nick == '!'))
            ++nick;
        if (nick < end) {
            const size_t length = std::min(static_cast<size_t>(end - nick), kNamesNickSize - 1);
            std::memcpy(m_names[m_namesCount], nick, length);
            m_names[m_namesCount][length] = '\0';
            // Emptying the full array at once keeps the next write inside it. A long list
            // therefore reaches onNames in several parts.
            if (++m_namesCount == kMaxNames)
                FlushNames();
        }
        at = end;
    }
}

void clGLIRCLib::OnNamesEnd(const char*, const char* const* params) {
    if (params[0]) {
        // The channel leaves the pending list (blank-separated names).
        const size_t length = std::strlen(params[0]);
        // An empty name is kept out, because strstr would find it at the same place without end.
        for (char* at = m_pendingChannels; length && (at = std::strstr(at, params[0]));) {
            // Only a whole name counts. Ending "#LobbyGrp1.2" in "#LobbyGrp1.2 #LobbyGrp1.23"
            // removes the first, while the second is followed by '3' and stays.
            if ((at == m_pendingChannels || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) {
                const char* rest = at[length] == ' ' ? at + length + 1 : at + length;
                // The areas overlap, hence memmove; the + 1 brings the terminating zero along.
                // `at` stays put because the next name has moved to it.
                std::memmove(at, rest, std::strlen(rest) + 1);
            } else {
                at += length;
            }
        }
    }
    ResetNames();
}

void clGLIRCLib::OnError(const char*, const char* const* params) {
    if (onError && params[0])
        onError(params[0]);
}

void clGLIRCLib::OnQuit(const char* prefix, const char* const* params) {
    if (onQuit && params[0])
        onQuit(prefix, params[0]);
}

void clGLIRCLib::OnJoin(const char* prefix, const char* const* params) {
    // Joins to group channels are not reported. A missing channel is refused by IsLobbyChannel,
    // which accepts null.
    if (!onJoin || !IsLobbyChannel(params[0]))
        return;
    int32_t first = -1;
    int32_t second = -1;
    LobbyNumbers(params[0], first, second);
    onJoin(prefix, first, second);
}

void clGLIRCLib::OnPart(const char* prefix, const char* const* params) {
    if (!onPart || !IsLobbyChannel(params[0]))
        return;
    int32_t first = -1;
    int32_t second = -1;
    LobbyNumbers(params[0], first, second);
    onPart(prefix, first, second, params[1] ? params[1] : "");
}

// Accepts only packed text, sent as a plain message or as an action; anything Unpack refuses is
// dropped without a callback.
void clGLIRCLib::OnPrivmsg(const char* prefix, const char* const* params) {
    const char* target = params[0];
    const char* text = target ? params[1] : nullptr;
    if (!text)
        return;
    char action[kMaxPlain + 1];
    const bool isAction = text[0] == '\x01';
    const char* packed = text;
    if (isAction) {
        // An action is "\x01ACTION ", the packed text and a closing "\x01". It is copied because
        // the markers are overwritten with zeros, and one without its closing marker is ignored.
        CopyChatText(action, sizeof action, text + 1);
        char* end = std::strchr(action, '\x01');
        if (!end)
            return;
        *end = '\0';
        char* blank = std::strchr(action, ' ');
        if (!blank)
            return;
        *blank = '\0';
        if (std::strcmp(action, "ACTION") != 0)
            return;
        packed = blank + 1;
    }
    Packed fields;
    if (!Unpack(packed, fields))
        return;
    // A message to the own nick is private; any other target must be a lobby channel. The
    // comparison is case-sensitive.
    if (std::strcmp(target, GetNick()) == 0) {
        const IRCPrivateCallback callback = isAction ? onPrivateAction : onPrivateMessage;
        // `fields.text` points into the received line or the local copy, so the callback may use
        // it only during the call.
        if (callback)
            callback(prefix, fields.name, fields.text, fields.f[0], fields.f[1], fields.f[2], fields.f[3],
                     fields.font);
        return;
    }
    if (!IsLobbyChannel(target))
        return;
    int32_t first = -1;
    int32_t second = -1;
    LobbyNumbers(target, first, second);
    const IRCGroupCallback callback = isAction ? onGroupAction : onGroupMessage;
    if (callback)
        callback(prefix, fields.name, first, second, fields.text, fields.f[0], fields.f[1], fields.f[2], fields.f[3],
                 fields.font);
}

void clGLIRCLib::OnAuth(const char*, const char* const* params) {
    if (!params[0])
        return;
    // The challenge is read as decimal, although MakeToken writes it as hex; a text without digits
    // counts as 0.
    const auto challenge = static_cast<uint32_t>(std::strtoul(params[0], nullptr, 10));
    char token[256];
    MakeToken(challenge, token, sizeof token);
    Args args;
    if (MakeArgs(args, {token}))
        Send(IRCCode::Iam, args);
}

void clGLIRCLib::OnUnhandled(const char*, const char* const* params) {
    if (!onUnhandled)
        return;
    char joined[kMaxPlain + 1] = {};
    for (size_t i = 0; params[i]; ++i) {
        // strncat's limit leaves out the terminating zero, hence the - 1. What does not fit in
        // `joined` is cut.
        if (i > 0)
            std::strncat(joined, " ", sizeof joined - std::strlen(joined) - 1);
        std::strncat(joined, params[i], sizeof joined - std::strlen(joined) - 1);
    }
    onUnhandled(joined);
}

void clGLIRCLib::OnRawLine(const char* prefix, const char* command, const char* const* params) {
    if (!onRawLine)
        return;
    char joined[kMaxPlain + 1] = {};
    std::strncat(joined, prefix, sizeof joined - 1);
    // The command comes first and then each parameter up to the closing null, all with a blank
    // before them. A null command ends the loop before any parameter is read.
    for (const char* word = command; word; word = *params ? *params++ : nullptr) {
        std::strncat(joined, " ", sizeof joined - std::strlen(joined) - 1);
        std::strncat(joined, word, sizeof joined - std::strlen(joined) - 1);
    }
    onRawLine(joined);
}

clGLIRCLib* IRCGetObject() {
    return g_chat;
}

bool IRCInit(const char* ownName) {
    // A second call replaces the old object, and the callbacks set on that one go with it and have
    // to be set again.
    IRCUninit();
    g_chat = new clGLIRCLib(ownName, g_clock);
    if (!g_chat)
        return false;
    g_chat->SetTimeout(clGLIRCLib::kReceiveTimeout);
    return true;
}

void IRCUninit() {
    delete g_chat;
    // Lets the other functions see that the chat is gone, and a repeated call delete nothing.
    g_chat = nullptr;
}

bool IRCEngine() {
    if (!g_chat)
        return false;
    if (g_chat->Poll())
        return true;
    // A failed poll ends the connection but keeps the object and its callbacks, so IRCConnect can
    // be called again without IRCInit.
    g_chat->Disconnect();
    return false;
}

bool IRCConnect(const char* host, uint16_t port) {
    return g_chat && g_chat->Connect(host, port);
}

bool IRCDisconnect() {
    return g_chat && g_chat->Disconnect();
}

bool IRCRegister(const char* nick, const char* user, const char* fullName) {
    return g_chat && g_chat->Register(nullptr, nick, user, fullName);
}

bool IRCQuit(const char* reason) {
    if (!g_chat)
        return false;
    clIRCEngine::Args args;
    // The quit message has to go before the disconnect. The answer is true even when it could not
    // be sent.
    if (clIRCEngine::MakeArgs(args, {reason ? reason : ""}))
        g_chat->Send(IRCCode::Quit, args);
    g_chat->Disconnect();
    return true;
}

bool IRCJoinLobbyChannel(int32_t first, int32_t second) {
    return g_chat && g_chat->JoinChannel(first, second);
}

bool IRCPartLobbyChannel(int32_t first, int32_t second, const char* reason) {
    return g_chat && g_chat->PartChannel(first, second, reason);
}

bool IRCSendToLobbyChannel(int32_t first, int32_t second, const char* text) {
    return g_chat && g_chat->SendToChannel(first, second, text);
}

bool IRCSendToTarget(const char* target, const char* text) {
    return g_chat && g_chat->SendToTarget(target, text);
}

bool IRCSetConnectedCallback(IRCConnectedCallback callback) {
    // The comma stores the callback and then yields true. Without a chat object nothing is
    // remembered, so callbacks are set after IRCInit; the setters below work alike.
    return g_chat && (g_chat->onConnected = callback, true);
}

bool IRCSetGroupMessageCallback(IRCGroupCallback callback) {
    return g_chat && (g_chat->onGroupMessage = callback, true);
}

bool IRCSetPrivateMessageCallback(IRCPrivateCallback callback) {
    return g_chat && (g_chat->onPrivateMessage = callback, true);
}

bool IRCSetGroupActionCallback(IRCGroupCallback callback) {
    return g_chat && (g_chat->onGroupAction = callback, true);
}

bool IRCSetPrivateActionCallback(IRCPrivateCallback callback) {
    return g_chat && (g_chat->onPrivateAction = callback, true);
}

// Does not reach an object that already exists: the clock is read when IRCInit creates one, so it
// has to be set before. The caller keeps ownership.
void IRCSetClock(clSecondsClock* clock) {
    g_clock = clock;
}
