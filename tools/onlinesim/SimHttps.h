#pragma once

#include "tools/onlinesim/SimHttpsCert.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

// The web server of the remote configuration, for tests: HTTPS under a test
// authority made at start (or plain HTTP) on 127.0.0.1 with an ephemeral
// port. It serves from a thread of its own, because the client's fetch blocks
// its caller. Every request is answered with the current answer and the
// connection closed; a silent server accepts connections and never answers.
namespace OnlineSim {

struct HttpsRequest {
    std::string target;     // the request line's path and query
    std::string userAgent;  // the "User-Agent" header, empty without one
};

class HttpsServer {
public:
    enum class Scheme { Https, Http };

    // `names`: the certificate's alternative names.
    explicit HttpsServer(Scheme scheme = Scheme::Https, std::string names = "IP:127.0.0.1,DNS:localhost");
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    // Makes the authority and the certificate, writes the authority's
    // certificate (PEM) to `authorityFile` (HTTPS only), listens and starts
    // serving. False when any step fails.
    bool Start(const std::string& authorityFile);
    uint16_t Port() const { return m_port; }
    // "https://127.0.0.1:<port>" (or "http://...") followed by `path`.
    std::string Url(const std::string& path) const;

    // The answer to the next requests: status and body.
    void SetAnswer(int status, const std::string& body);
    void SetSilent(bool silent);
    // The requests read whole so far.
    std::vector<HttpsRequest> Requests() const;

private:
    struct Connection;

    void Serve();
    void Accept();
    // False when the connection is finished.
    bool Step(Connection& connection);
    bool ReadRequest(Connection& connection);
    void Answer(Connection& connection);
    bool Flush(Connection& connection);

    Scheme m_scheme;
    std::string m_names;
    struct Listener;
    std::unique_ptr<Listener> m_listener;
    SSL_CTX* m_context = nullptr;
    uint16_t m_port = 0;
    std::vector<std::unique_ptr<Connection>> m_connections;

    mutable std::mutex m_mutex;  // guards the answer and the requests
    int m_status = 200;
    std::string m_body;
    bool m_silent = false;
    std::vector<HttpsRequest> m_requests;

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace OnlineSim
