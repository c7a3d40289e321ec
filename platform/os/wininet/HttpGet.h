#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One HTTPS GET, over libcurl, that blocks until the answer is read whole or
// the time-out passes. Only https:// addresses are fetched, and redirects are
// not followed. The server's certificate chain and host name are always
// verified: against the system's authorities, or only against the authorities
// of one PEM file when the request names one. Proxies come from the usual
// environment variables ("https_proxy", "no_proxy"). Nothing throws; the call
// is safe from any thread.
namespace WinInet {

constexpr uint32_t DefaultTimeoutMs = 10000;
constexpr size_t DefaultMaxBodyBytes = 65536;

struct HttpRequest {
    std::string url;
    std::string userAgent;
    // The whole fetch, the connection and handshake included; 0 is the default.
    uint32_t timeoutMs = DefaultTimeoutMs;
    // A PEM file of trusted authorities; empty: the system's.
    std::string authorityFile;
    // A longer body fails the fetch rather than arriving cut.
    size_t maxBodyBytes = DefaultMaxBodyBytes;
};

struct HttpAnswer {
    bool received = false;  // an answer came whole (of any status)
    int32_t status = 0;     // its HTTP status code
    std::string body;       // its body; empty when not received
    std::string error;      // why nothing was received; empty when received
};

HttpAnswer HttpGet(const HttpRequest& request);

// Whether the address starts with "https://" (the scheme in any case).
bool IsHttpsAddress(const std::string& url);

}  // namespace WinInet
