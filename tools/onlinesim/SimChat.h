#pragma once

#include "platform/os/winsock/Socket.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The test server's chat server: IRC lines, each enciphered with Blowfish
// under the chat key and framed by a 2-byte big-endian length, with the frame
// codec written here from the block cipher itself (not the client's module).
// It reads the same settings as the client (online/ChatSettings.h).
//
// Registration: NICK (accepted when the router knows it as a player's chat
// identity and nobody else holds it, else 433), USER, then the challenge
// "AUTH <decimal>" and the answer "IAM <token>", checked against the token of
// nick, user name and challenge; a right token gets 001, a wrong one ERROR and
// the end of the connection. Commands before the welcome wait for it. Registered: JOIN (JOIN to every member, then 353
// and 366 to the joiner), PART, PRIVMSG to a channel's other members or to a
// nick, QUIT (to the channel members; the connection ends), MODE (kept),
// PING (PONG). PASS is kept and not checked.
namespace OnlineSim {

using ChatBytes = std::vector<uint8_t>;

// A frame of the text (CR LF included by the caller) under the chat key.
ChatBytes ChatFrame(const std::string& text);
// Reads one frame from the front of `stream`: 1 taken (its size in `used`,
// the deciphered text in `text`), 0 more bytes needed, -1 a frame that is too
// long or does not decipher.
int ReadChatFrame(const ChatBytes& stream, std::string& text, size_t& used);
// The IAM token of nick, user name and challenge under the token settings.
std::string ChatToken(const std::string& nick, const std::string& user, uint32_t challenge);

class ChatServer {
public:
    // Whether the router knows the nick as a chat identity.
    using NickCheck = std::function<bool(const std::string& nick)>;

    explicit ChatServer(NickCheck knownNick);
    ~ChatServer();
    ChatServer(const ChatServer&) = delete;
    ChatServer& operator=(const ChatServer&) = delete;

    // Listens on 127.0.0.1 with an ephemeral port.
    bool Start();
    void Pump();
    uint16_t Port() const { return m_port; }

    size_t ConnectionCount() const { return m_connections.size(); }
    // The lines connection `index` sent, without CR LF, in order.
    const std::vector<std::string>& Lines(size_t index) const;
    // The nick connection `index` registered under (empty before 001).
    std::string RegisteredNick(size_t index) const;
    bool IsClosed(size_t index) const;
    // Sends a line (CR LF added) to connection `index`.
    void SendLine(size_t index, const std::string& line);
    // Sends bytes as they are (a damaged frame, say) to connection `index`.
    void SendBytes(size_t index, const ChatBytes& bytes);
    // The members of a channel, in nick order.
    std::vector<std::string> Members(const std::string& channel) const;

private:
    struct Connection;

    void Accept();
    void Serve(Connection& connection);
    // `record`: the line is written down as received (false when run again after the welcome).
    void Handle(Connection& connection, const std::string& line, bool record = true);
    void Command(Connection& connection, const std::string& line, const std::string& command,
                 const std::vector<std::string>& params);
    void Relay(const std::string& channel, const Connection* except, const std::string& line);
    void Leave(Connection& connection, const std::string& channel, const std::string& line);
    Connection* FindNick(const std::string& nick);
    std::string Source(const Connection& connection) const;

    NickCheck m_knownNick;
    Winsock::Socket m_listener;
    uint16_t m_port = 0;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::map<std::string, std::set<Connection*>> m_channels;
    uint32_t m_nextChallenge = 0;
};

}  // namespace OnlineSim
