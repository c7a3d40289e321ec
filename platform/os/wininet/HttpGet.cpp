/*
 * Fetches one https address with a libcurl easy handle made for the call, and turns the outcome
 * into an HttpAnswer. HttpGet refuses other schemes first, runs the once-only set-up, sets the
 * options and performs the transfer on the calling thread. While it runs, CollectBody appends to
 * the answer's body through a BodySink on HttpGet's stack. An answer leaves either with received
 * and a status, or with an error and an empty body.
 */
#include "platform/os/wininet/HttpGet.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace WinInet {

namespace {

// libcurl's global set-up, once for the program; its blocks live until exit.
void InitialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct BodySink {
    std::string& body;
    size_t limit;
    bool overflow = false;
};

// Appends what arrived; answering less than was given stops the transfer.
size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    BodySink& sink = *static_cast<BodySink*>(user);
    const size_t bytes = size * count;
    // The subtraction cannot wrap, because the body never grows past the limit. With a limit of 10
    // and 8 bytes held, 2 more fit and 3 set overflow.
    if (bytes > sink.limit - sink.body.size()) {
        // libcurl reports the stop as a plain write error; this flag lets HttpGet name the real
        // cause.
        sink.overflow = true;
        return 0;
    }
    sink.body.append(data, bytes);
    return bytes;
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

bool IsHttpsAddress(const std::string& url) {
    static constexpr char scheme[] = "https://";
    // sizeof counts the closing zero, so the prefix is 8 characters.
    if (url.size() < sizeof scheme - 1)
        return false;
    for (size_t i = 0; i + 1 < sizeof scheme; ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i])
            return false;
    }
    return true;
}

HttpAnswer HttpGet(const HttpRequest& request) {
    HttpAnswer answer;
    if (!IsHttpsAddress(request.url)) {
        answer.error = "not an https:// address";
        return answer;
    }
    InitialiseOnce();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        answer.error = "no transfer could be made";
        return answer;
    }
    CURL* handle = curl.get();
    char errorText[CURL_ERROR_SIZE] = {};
    BodySink sink{answer.body, request.maxBodyBytes};
    // To libcurl 0 means no time-out at all, so it is replaced here.
    const long timeout = static_cast<long>(request.timeoutMs ? request.timeoutMs : DefaultTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeout);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    // Keeps libcurl from using signals for time-outs, which would affect the other threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.authorityFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, request.authorityFile.c_str());
        curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);  // that file alone
    }
    // Refuses early when the server announces the length; CollectBody catches bodies that come
    // without one.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CollectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);

    const CURLcode code = curl_easy_perform(handle);
    if (sink.overflow || code == CURLE_FILESIZE_EXCEEDED) {
        answer.error = "the answer is longer than " + std::to_string(request.maxBodyBytes) + " bytes";
    } else if (code != CURLE_OK) {
        // libcurl does not fill the buffer for every error, hence the general text as a fallback.
        answer.error = errorText[0] ? errorText : curl_easy_strerror(code);
    } else {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        answer.received = true;
        answer.status = static_cast<int32_t>(status);
        return answer;
    }
    // Drops the part of the body that came before the failure.
    answer.body.clear();
    return answer;
}

}  // namespace WinInet
