/*
 * Serves one fixed answer per connection over HTTP or HTTPS from a polling thread that Start
 * launches. Each pass accepts at most one connection and then lets Step move every open one along:
 * receive, read the request, answer, flush. With TLS the engine never touches the socket; two
 * memory buffers stand between them, and Step and Flush carry the bytes across. The answer, the
 * silent flag and the request list are shared with the caller under m_mutex, while the connections
 * belong to the serving thread until the destructor has joined it.
 */
#include "tools/onlinesim/SimHttps.h"

#include "platform/os/winsock/Socket.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>

namespace OnlineSim {

namespace {

// Caps what one connection may send before its answer; ReadRequest reports failure above it and
// Step then drops the connection.
constexpr size_t MaxRequestBytes = 16384;

const char* Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Header names compare without regard to case. Only A to Z are folded, so the result does not
// depend on the locale.
bool SameLetters(const std::string& text, const std::string& name) {
    if (text.size() != name.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(text[i]) != lower(name[i]))
            return false;
    }
    return true;
}

// The value of a header line "Name: value" of the request head; empty without one.
std::string HeaderValue(const std::string& head, const std::string& name) {
    // The search starts at the first line end, which skips the request line. The first header that
    // matches wins.
    size_t at = head.find("\r\n");
    while (at != std::string::npos && at + 2 < head.size()) {
        const size_t start = at + 2;
        const size_t end = head.find("\r\n", start);
        const std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos && SameLetters(line.substr(0, colon), name)) {
            // Spaces after the colon are skipped, so "User-Agent:  x" gives "x", and a value of
            // spaces alone gives an empty string.
            const size_t value = line.find_first_not_of(' ', colon + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
        at = end;
    }
    return {};
}

}  // namespace

struct HttpsServer::Listener {
    Winsock::Socket socket;
};

struct HttpsServer::Connection {
    Winsock::Socket socket;
    SSL* ssl = nullptr;   // null over plain HTTP
    BIO* input = nullptr;   // bytes from the socket, read by the TLS engine (owned by ssl)
    BIO* output = nullptr;  // bytes from the TLS engine for the socket (owned by ssl)
    std::string request;
    std::string pending;  // bytes waiting for the socket
    bool answered = false;

    // SSL_free also releases the two buffers attached by SSL_set_bio, so freeing them here would
    // free them twice.
    ~Connection() {
        if (ssl)
            SSL_free(ssl);
    }
};

HttpsServer::HttpsServer(Scheme scheme, std::string names)
    : m_scheme(scheme), m_names(std::move(names)), m_listener(std::make_unique<Listener>()) {}

HttpsServer::~HttpsServer() {
    // The thread uses the connections and the context, so it has to be stopped and joined before
    // either is released.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_connections.clear();
    if (m_context)
        SSL_CTX_free(m_context);
}

bool HttpsServer::Start(const std::string& authorityFile) {
    if (m_scheme == Scheme::Https) {
        const SignedKey authority = MakeTestAuthority("onlinesim test authority");
        const SignedKey server = MakeServerCertificate(authority, m_names);
        // MakeServerCertificate returns nothing for a failed authority, so this one check covers
        // both, and the authority is dereferenced only after it.
        if (!server.certificate || !WriteCertificatePem(*authority.certificate, authorityFile))
            return false;
        m_context = SSL_CTX_new(TLS_server_method());
        // The context takes its own references to certificate and key, so both SignedKey objects
        // may go at the end of this block.
        if (!m_context || SSL_CTX_use_certificate(m_context, server.certificate.get()) != 1 ||
            SSL_CTX_use_PrivateKey(m_context, server.key.get()) != 1)
            return false;
    }
    Winsock::Socket& socket = m_listener->socket;
    if (!socket.CreateTcp() || !socket.SetNonBlocking(1) || !socket.Bind(Winsock::InetAddr("127.0.0.1"), 0) ||
        !socket.Listen(8))
        return false;
    m_port = socket.LocalPort();
    // Started last, because the thread reads the listener and the context without a lock and needs
    // them complete.
    m_thread = std::thread([this] { Serve(); });
    return true;
}

std::string HttpsServer::Url(const std::string& path) const {
    return std::string(m_scheme == Scheme::Https ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) +
           path;
}

void HttpsServer::SetAnswer(int status, const std::string& body) {
    // The answer is read when a request is complete, so a change also applies to connections that
    // are open but not answered yet.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status = status;
    m_body = body;
}

void HttpsServer::SetSilent(bool silent) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silent = silent;
}

std::vector<HttpsRequest> HttpsServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void HttpsServer::Serve() {
    while (!m_stop) {
        Accept();
        // The index moves on only when the connection stays; after an erase the next one has slid
        // into the same place.
        for (size_t i = 0; i < m_connections.size();) {
            if (Step(*m_connections[i]))
                ++i;
            else
                m_connections.erase(m_connections.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // The sockets do not block, so without this pause the loop would spin. It also bounds how
        // long the destructor waits for an idle server.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void HttpsServer::Accept() {
    auto connection = std::make_unique<Connection>();
    uint32_t address = 0;
    uint16_t port = 0;
    if (!m_listener->socket.Accept(connection->socket, address, port))
        return;
    connection->socket.SetNonBlocking(1);
    if (m_context) {
        connection->ssl = SSL_new(m_context);
        connection->input = BIO_new(BIO_s_mem());
        connection->output = BIO_new(BIO_s_mem());
        if (!connection->ssl || !connection->input || !connection->output) {
            // The buffers are not attached to the engine yet, so they are freed by hand; BIO_free
            // accepts null. The connection's destructor frees `ssl`.
            BIO_free(connection->input);
            BIO_free(connection->output);
            return;
        }
        // From here the engine owns both buffers, and the connection's pointers only borrow them.
        SSL_set_bio(connection->ssl, connection->input, connection->output);
        SSL_set_accept_state(connection->ssl);
    }
    m_connections.push_back(std::move(connection));
}

bool HttpsServer::Step(Connection& connection) {
    {
        // The lock ends with this block, before any socket work. A silent connection is left
        // unread, so it carries on from there once silence is switched off.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_silent)
            return true;  // holds the connection and never answers
    }
    uint8_t buffer[4096];
    const int32_t received = connection.socket.Recv(buffer, sizeof buffer);
    if (received < 0)
        return false;
    if (received > 0) {
        if (connection.ssl)
            BIO_write(connection.input, buffer, received);
        else
            connection.request.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(received));
    }
    // Runs even when nothing was received. A false result means too much data or a failed TLS
    // session.
    if (!connection.answered && !ReadRequest(connection))
        return false;
    // The blank line ends the request head; a request body is not waited for.
    if (!connection.answered && connection.request.find("\r\n\r\n") != std::string::npos)
        Answer(connection);
    return Flush(connection) || !connection.pending.empty();
}

bool HttpsServer::ReadRequest(Connection& connection) {
    if (!connection.ssl)
        return connection.request.size() <= MaxRequestBytes;
    char buffer[4096];
    while (true) {
        // SSL_read also carries out the handshake, whose replies land in `output` for Flush to
        // send. It is repeated until the engine has no more decrypted data.
        const int read = SSL_read(connection.ssl, buffer, sizeof buffer);
        if (read > 0) {
            connection.request.append(buffer, static_cast<size_t>(read));
            if (connection.request.size() > MaxRequestBytes)
                return false;
            continue;
        }
        const int error = SSL_get_error(connection.ssl, read);
        // The error queue belongs to the thread, not the connection. SSL_get_error has to look at
        // it first; leftovers would then distort the result for the next connection.
        ERR_clear_error();
        // The handshake's own bytes still have to go out when it needs more.
        return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
    }
}

void HttpsServer::Answer(Connection& connection) {
    const std::string& head = connection.request;
    HttpsRequest request;
    // The target lies between the first two spaces: "GET /a?b=1 HTTP/1.1" has them at 3 and 10,
    // which gives the 6 characters "/a?b=1".
    const size_t target = head.find(' ');
    const size_t end = target == std::string::npos ? std::string::npos : head.find(' ', target + 1);
    if (end != std::string::npos)
        request.target = head.substr(target + 1, end - target - 1);
    // The head is cut just after the line end of its last header, so a body is not searched.
    request.userAgent = HeaderValue(head.substr(0, head.find("\r\n\r\n") + 2), "User-Agent");
    std::string response;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before any of the answer is sent, so a client that has its answer will find its
        // request in Requests.
        m_requests.push_back(request);
        response = "HTTP/1.1 " + std::to_string(m_status) + " " + Reason(m_status) +
                   "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(m_body.size()) +
                   "\r\nConnection: close\r\n\r\n" + m_body;
    }
    connection.answered = true;
    if (!connection.ssl) {
        connection.pending += response;
        return;
    }
    // Writes into the memory buffer, which grows as needed; Flush does the sending. The shutdown
    // adds the TLS closing message after the response.
    SSL_write(connection.ssl, response.data(), static_cast<int>(response.size()));
    SSL_shutdown(connection.ssl);
}

// Moves the TLS engine's output and the pending bytes to the socket. False
// once an answered connection has sent everything (it is then closed).
bool HttpsServer::Flush(Connection& connection) {
    if (connection.ssl) {
        char buffer[4096];
        int read = 0;
        while ((read = BIO_read(connection.output, buffer, sizeof buffer)) > 0)
            connection.pending.append(buffer, static_cast<size_t>(read));
    }
    while (!connection.pending.empty()) {
        const int32_t sent = connection.socket.Send(reinterpret_cast<const uint8_t*>(connection.pending.data()),
                                                    static_cast<uint32_t>(connection.pending.size()));
        if (sent <= 0) {
            // When the socket is merely full, the bytes stay for the next pass.
            if (connection.socket.LastError() != Winsock::WSAEWOULDBLOCK)
                connection.pending.clear();  // the peer is gone
            return true;
        }
        connection.pending.erase(0, static_cast<size_t>(sent));
    }
    // An unanswered connection stays open even with nothing to send, as during the handshake.
    return !connection.answered;
}

}  // namespace OnlineSim
