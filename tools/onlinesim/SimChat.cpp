/*
 * Runs a small IRC-style chat server with no thread of its own: nothing is accepted, read or sent
 * outside Pump, so a caller runs Start once and then Pump repeatedly. Serve collects raw bytes,
 * ReadChatFrame turns them into text, Handle splits a line into words and Command acts on it.
 * Replies go the other way, through ChatFrame into a connection's out buffer, which Serve drains
 * to the socket. Connections stay in m_connections after they close, which keeps caller indexes
 * and the raw pointers in m_channels valid. There is no locking, so calls must not overlap.
 */
#include "tools/onlinesim/SimChat.h"

#include "online/ChatSettings.h"

#include <nettle/blowfish.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

namespace OnlineSim {

namespace {

constexpr size_t kMaxFrame = 8190;
constexpr size_t kReadPiece = 4096;
constexpr const char* kServerName = "chat.sim";
// ChatToken indexes this with a remainder by 62, so the length here and that divisor must change
// together.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The chat's blocks hold two little-endian words; the engine works big-endian.
void SwapWords(uint8_t* block) {
    // Reversing twice restores the bytes, so the same helper serves before and after the engine:
    // 01 02 03 04 becomes 04 03 02 01 and back.
    std::reverse(block, block + 4);
    std::reverse(block + 4, block + 8);
}

blowfish_ctx ChatCipher() {
    uint8_t key[OnlineSettings::kChatKeyLength];
    OnlineSettings::ChatKey(key);
    blowfish_ctx context{};
    blowfish_set_key(&context, sizeof key, key);
    return context;
}

std::string Cut(const std::string& text, size_t size) {
    return text.substr(0, std::min(text.size(), size));
}

}  // namespace

// Each 8-byte block is enciphered alone, with no chaining, so equal text gives equal frames and
// Relay can hand one frame to several members. Text has to stay within 8184 bytes, the most that
// ReadChatFrame takes.
ChatBytes ChatFrame(const std::string& text) {
    const blowfish_ctx context = ChatCipher();
    // Rounds up to whole blocks: 13 bytes become 16, 16 stay 16 and 0 stays 0. The zero fill of
    // the buffer is the padding.
    const size_t padded = (text.size() + 7) / 8 * 8;
    ChatBytes cipher(padded, 0);
    std::memcpy(cipher.data(), text.data(), text.size());
    for (size_t at = 0; at < padded; at += 8) {
        SwapWords(&cipher[at]);
        blowfish_encrypt(&context, 8, &cipher[at], &cipher[at]);
        SwapWords(&cipher[at]);
    }
    // The text's size goes low byte first, unlike the frame header: 13 is written 0D 00. Added
    // after the loop, it stays unenciphered, and the reader uses it to drop the padding.
    cipher.push_back(static_cast<uint8_t>(text.size()));
    cipher.push_back(static_cast<uint8_t>(text.size() >> 8));
    ChatBytes frame;
    frame.reserve(2 + cipher.size());
    // Counts the blocks and the size bytes but not itself: 13 bytes of text give 16 + 2 = 18, sent
    // as 00 12, and 20 bytes in all.
    frame.push_back(static_cast<uint8_t>(cipher.size() >> 8));
    frame.push_back(static_cast<uint8_t>(cipher.size()));
    frame.insert(frame.end(), cipher.begin(), cipher.end());
    return frame;
}

// `text` and `used` are written only when the result is 1, so on 0 the caller keeps its buffer and
// tries again with more bytes.
int ReadChatFrame(const ChatBytes& stream, std::string& text, size_t& used) {
    if (stream.size() < 2)
        return 0;
    const size_t length = (size_t{stream[0]} << 8) | stream[1];
    // Checked before the body has arrived, so a bad length fails at once instead of waiting for
    // bytes. As whole blocks are required, the largest length that passes is 8186: 1023 blocks and
    // the two size bytes.
    if (length > kMaxFrame || length < 2 || (length - 2) % 8 != 0)
        return -1;
    if (stream.size() < length + 2)
        return 0;
    const size_t blocks = length - 2;
    const size_t plain = stream[2 + blocks] | (size_t{stream[3 + blocks]} << 8);
    // The text must end inside the last block: with 16 bytes of blocks, 9 to 16 pass, 8 would
    // leave a whole block unused and 17 would run past the data. With no blocks only 0 passes.
    if (plain > blocks || plain + 8 <= blocks)
        return -1;
    const blowfish_ctx context = ChatCipher();
    ChatBytes bytes(stream.begin() + 2, stream.begin() + 2 + static_cast<long>(blocks));
    for (size_t at = 0; at < blocks; at += 8) {
        SwapWords(&bytes[at]);
        blowfish_decrypt(&context, 8, &bytes[at], &bytes[at]);
        SwapWords(&bytes[at]);
    }
    text.assign(reinterpret_cast<const char*>(bytes.data()), plain);
    used = length + 2;
    return 1;
}

// Mixes each character with one byte of both keys, which repeat along the text, and maps the
// result to a letter or digit. The keys must not be empty, since their sizes are divisors. A mixed
// value of 65 gives 65 % 62 = 3, the letter D.
std::string ChatToken(const std::string& nick, const std::string& user, uint32_t challenge) {
    char hex[9];
    // Eight digits with leading zeros, so 255 enters the token as "000000ff", although the AUTH
    // line shows the same number in decimal.
    std::snprintf(hex, sizeof hex, "%08x", challenge);
    const std::string text = Cut(nick + user + hex, 255);
    const std::string k1 = OnlineSettings::ChatToken1();
    const std::string k2 = OnlineSettings::ChatToken2();
    std::string token(text.size(), ' ');
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned mixed = static_cast<uint8_t>(text[i]) ^ static_cast<uint8_t>(k1[i % k1.size()]) ^
                               static_cast<uint8_t>(k2[i % k2.size()]);
        token[i] = kAlphabet[mixed % 62];
    }
    return token;
}

// `in` holds the start of a frame that is not complete yet and `out` what the socket has not
// taken, so both carry over from one Pump to the next.
struct ChatServer::Connection {
    Winsock::Socket socket;
    ChatBytes in;
    ChatBytes out;
    bool closed = false;
    std::vector<std::string> lines;
    std::string nick;  // asked for, then registered
    std::string user;
    std::string mode;
    uint32_t challenge = 0;
    bool challenged = false;
    bool registered = false;
    std::vector<std::string> early;  // commands before the welcome, run after it
};

ChatServer::ChatServer(NickCheck knownNick) : m_knownNick(std::move(knownNick)) {
    // Challenges count up from a random start, so connections of one server get different ones
    // until the 32-bit counter wraps.
    m_nextChallenge = std::random_device{}();
}

ChatServer::~ChatServer() = default;

bool ChatServer::Start() {
    // Port 0 lets the system choose, so the number can be read only after Bind. The non-blocking
    // listener lets Accept return when nobody is waiting.
    if (!m_listener.CreateTcp() || !m_listener.SetReuseAddress(1) ||
        !m_listener.Bind(Winsock::InetAddr("127.0.0.1"), 0) || !m_listener.Listen(16) ||
        !m_listener.SetNonBlocking(1))
        return false;
    m_port = m_listener.LocalPort();
    return true;
}

void ChatServer::Pump() {
    Accept();
    for (size_t i = 0; i < m_connections.size(); ++i)
        if (!m_connections[i]->closed)
            Serve(*m_connections[i]);
}

const std::vector<std::string>& ChatServer::Lines(size_t index) const {
    static const std::vector<std::string> none;
    // The result is a reference, so an unknown index needs an empty list that outlives the call.
    return index < m_connections.size() ? m_connections[index]->lines : none;
}

std::string ChatServer::RegisteredNick(size_t index) const {
    return index < m_connections.size() && m_connections[index]->registered ? m_connections[index]->nick : "";
}

bool ChatServer::IsClosed(size_t index) const {
    return index >= m_connections.size() || m_connections[index]->closed;
}

// Only queues the line; a later Pump sends it. For a closed connection it is never sent, because
// Pump skips those.
void ChatServer::SendLine(size_t index, const std::string& line) {
    if (index >= m_connections.size())
        return;
    const ChatBytes frame = ChatFrame(line + "\r\n");
    m_connections[index]->out.insert(m_connections[index]->out.end(), frame.begin(), frame.end());
}

void ChatServer::SendBytes(size_t index, const ChatBytes& bytes) {
    if (index < m_connections.size())
        m_connections[index]->out.insert(m_connections[index]->out.end(), bytes.begin(), bytes.end());
}

std::vector<std::string> ChatServer::Members(const std::string& channel) const {
    std::vector<std::string> nicks;
    const auto it = m_channels.find(channel);
    if (it != m_channels.end())
        for (const Connection* member : it->second)
            nicks.push_back(member->nick);
    // The set is ordered by pointer, so the nicks have to be sorted here.
    std::sort(nicks.begin(), nicks.end());
    return nicks;
}

void ChatServer::Accept() {
    for (;;) {
        auto connection = std::make_unique<Connection>();
        uint32_t address = 0;
        uint16_t port = 0;
        if (!m_listener.Accept(connection->socket, address, port))
            return;
        connection->socket.SetNonBlocking(1);
        connection->socket.SetNoDelay(1);
        // The index callers use is the order of acceptance. Each object has its own allocation, so
        // pointers to it hold when the vector grows.
        m_connections.push_back(std::move(connection));
    }
}

void ChatServer::Serve(Connection& connection) {
    uint8_t piece[kReadPiece];
    for (;;) {
        // A negative result is taken as the end of the connection, zero as nothing to read for
        // now.
        const int32_t got = connection.socket.Recv(piece, sizeof(piece));
        if (got < 0) {
            Leave(connection, "", ":" + Source(connection) + " QUIT :Connection closed");
            connection.closed = true;
            break;
        }
        if (got == 0)
            break;
        connection.in.insert(connection.in.end(), piece, piece + got);
    }
    // One read can bring several frames or part of one: every whole frame is handled now and an
    // unfinished tail stays in `in`.
    for (;;) {
        std::string text;
        size_t used = 0;
        const int read = ReadChatFrame(connection.in, text, used);
        if (read < 0) {
            connection.in.clear();
            connection.closed = true;
            break;
        }
        if (read == 0)
            break;
        connection.in.erase(connection.in.begin(), connection.in.begin() + static_cast<long>(used));
        // A client frame carries one line; a second one inside would be a second command.
        for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            Handle(connection, text.substr(start, end - start));
    }
    // Send may take only part of the buffer, so just the accepted bytes are removed and the rest
    // waits for the next Pump.
    while (!connection.out.empty()) {
        const int32_t sent = connection.socket.Send(connection.out.data(), static_cast<uint32_t>(connection.out.size()));
        if (sent <= 0)
            break;
        connection.out.erase(connection.out.begin(), connection.out.begin() + sent);
    }
    // Closing comes last, so that a final line such as ERROR still gets its attempt to go out.
    if (connection.closed)
        connection.socket.Close();
}

// Splits at white space up to a word that begins with a colon, which takes the rest of the line:
// "PRIVMSG #a :hi there" gives the command PRIVMSG and the parameters "#a" and "hi there".
void ChatServer::Handle(Connection& connection, const std::string& line, bool record) {
    if (record)
        connection.lines.push_back(line);
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (!command.empty() && command[0] == ':')
        words >> command;  // a client's prefix is ignored
    std::vector<std::string> params;
    std::string word;
    while (words >> word) {
        if (word[0] == ':') {
            std::string rest;
            std::getline(words, rest);
            // `rest` still begins with the space that ended `word`, so the text keeps its spacing.
            params.push_back(word.substr(1) + rest);
            break;
        }
        params.push_back(word);
    }
    Command(connection, line, command, params);
}

std::string ChatServer::Source(const Connection& connection) const {
    return connection.nick + "!" + connection.user + "@127.0.0.1";
}

ChatServer::Connection* ChatServer::FindNick(const std::string& nick) {
    for (auto& connection : m_connections)
        if (!connection->closed && connection->registered && connection->nick == nick)
            return connection.get();
    return nullptr;
}

void ChatServer::Command(Connection& connection, const std::string& line, const std::string& command,
                         const std::vector<std::string>& params) {
    const std::string server = std::string(":") + kServerName + " ";
    const std::string first = params.empty() ? "" : params[0];
    auto send = [&](Connection& to, const std::string& text) {
        const ChatBytes frame = ChatFrame(text + "\r\n");
        to.out.insert(to.out.end(), frame.begin(), frame.end());
    };
    // Answered ahead of the registration check, so a client can ping at any stage.
    if (command == "PING") {
        send(connection, server + "PONG " + kServerName + " :" + first);
        return;
    }
    if (!connection.registered) {
        if (command == "NICK" && !first.empty()) {
            // A refused nick leaves the stored one as it was, and the return skips the challenge
            // below.
            if (!m_knownNick(first) || FindNick(first)) {
                send(connection, server + "433 * " + first + " :Nickname is not available");
                return;
            }
            connection.nick = first;
        } else if (command == "USER" && !first.empty()) {
            connection.user = first;
        } else if (command == "QUIT") {
            connection.closed = true;
            return;
        } else if (command == "IAM" && connection.challenged) {
            // The client keeps nick and user name at 9 characters each.
            if (first != ChatToken(Cut(connection.nick, 9), Cut(connection.user, 9), connection.challenge)) {
                send(connection, "ERROR :Closing link: the token is wrong");
                connection.closed = true;
                return;
            }
            // Must be set before the waiting lines run, or Command would put them back in the
            // queue. They run with `record` false because Lines already has them.
            connection.registered = true;
            send(connection, server + "001 " + connection.nick + " :Welcome to the chat " + connection.nick);
            const std::vector<std::string> early = std::move(connection.early);
            for (const std::string& waiting : early)
                Handle(connection, waiting, false);
            return;
        } else if (command != "PASS" && command != "QUIT") {
            // Keeps the raw line, which Handle parses again after the welcome; this is why `line`
            // is passed along with its parsed words.
            connection.early.push_back(line);
        }
        // NICK and USER may come in either order; the second to arrive triggers the challenge, and
        // the flag keeps it to one for each connection.
        if (!connection.challenged && !connection.nick.empty() && !connection.user.empty()) {
            connection.challenged = true;
            connection.challenge = m_nextChallenge++;
            send(connection, "AUTH " + std::to_string(connection.challenge));
        }
        return;
    }
    if (command == "MODE") {
        connection.mode = params.size() > 1 ? params[1] : "";
    } else if (command == "JOIN" && !first.empty() && first[0] == '#') {
        auto& members = m_channels[first];
        // Added before the relay, so the joiner gets its own JOIN too, ahead of the name list.
        members.insert(&connection);
        Relay(first, nullptr, ":" + Source(connection) + " JOIN :" + first);
        std::string names;
        for (const std::string& nick : Members(first))
            names += (names.empty() ? "" : " ") + nick;
        send(connection, server + "353 " + connection.nick + " " + first + " :" + names);
        send(connection, server + "366 " + connection.nick + " " + first + " :End of /NAMES list.");
    } else if (command == "PART" && !first.empty()) {
        Leave(connection, first,
              ":" + Source(connection) + " PART " + first + " :" + (params.size() > 1 ? params[1] : ""));
    } else if (command == "PRIVMSG" && params.size() > 1) {
        const std::string relayed = ":" + Source(connection) + " PRIVMSG " + first + " :" + params[1];
        // A channel message goes out only if the sender is a member, and not back to the sender;
        // from others it is dropped without a reply.
        if (first[0] == '#') {
            const auto it = m_channels.find(first);
            if (it != m_channels.end() && it->second.count(&connection))
                Relay(first, &connection, relayed);
        } else if (Connection* target = FindNick(first)) {
            send(*target, relayed);
        } else {
            send(connection, server + "401 " + connection.nick + " " + first + " :No such nick");
        }
    } else if (command == "QUIT") {
        // The empty channel name makes Leave cover every channel the connection is in.
        Leave(connection, "", ":" + Source(connection) + " QUIT :" + first);
        connection.closed = true;
    }
}

void ChatServer::Relay(const std::string& channel, const Connection* except, const std::string& line) {
    const auto it = m_channels.find(channel);
    if (it == m_channels.end())
        return;
    const ChatBytes frame = ChatFrame(line + "\r\n");
    for (Connection* member : it->second)
        if (member != except && !member->closed)
            member->out.insert(member->out.end(), frame.begin(), frame.end());
}

// Takes the connection out of one channel, or of all when `channel` is empty. Someone who shares
// two channels with it gets the line twice.
void ChatServer::Leave(Connection& connection, const std::string& channel, const std::string& line) {
    for (auto it = m_channels.begin(); it != m_channels.end();) {
        if ((channel.empty() || it->first == channel) && it->second.count(&connection)) {
            // Relayed before the removal, so the one who leaves also receives the line.
            Relay(it->first, nullptr, line);
            it->second.erase(&connection);
        }
        // Channels without members are dropped here; erase returns the next position, which keeps
        // the loop valid.
        it = it->second.empty() ? m_channels.erase(it) : std::next(it);
    }
}

}  // namespace OnlineSim
