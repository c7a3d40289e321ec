// Untrusted bytes of a chat connection into the chat engine and library: with
// the first byte even, the rest is the received stream itself (length-framed
// cipher text, cut into pieces as the first byte says); odd, the rest is
// plain text that the harness frames and enciphers under the chat key, so
// that the lines reach parsing and every handler of the chat library.
// Callbacks check the bounds of what they are given.
// Seeds: tests/fuzz/corpus/ChatFrame (SeedWriter.cpp). Links qn_online.
#include "online/ChatLibrary.h"
#include "online/ChatSettings.h"
#include "online/crypto/CryptoApi.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void CheckGroup(const char*, const char* name, int32_t, int32_t, const char* text, int32_t, int32_t, int32_t,
                int32_t, const char* font) {
    if (std::strlen(name) > clGLIRCLib::kMaxName || std::strlen(font) > clGLIRCLib::kMaxFont || !text)
        std::abort();
}

void CheckPrivate(const char* nick, const char* name, const char* text, int32_t f1, int32_t f2, int32_t f3,
                  int32_t f4, const char* font) {
    CheckGroup(nick, name, 0, 0, text, f1, f2, f3, f4, font);
}

void CheckNames(int32_t, int32_t, const char* const* nicks, int32_t count) {
    if (count < 1 || count > clGLIRCLib::kMaxNames || nicks[count])
        std::abort();
    for (int32_t i = 0; i < count; ++i)
        if (std::strlen(nicks[i]) >= clGLIRCLib::kNamesNickSize)
            std::abort();
}

void Ignore(const char*) {}

std::vector<uint8_t> Frames(const uint8_t* data, size_t size) {
    uint8_t key[OnlineSettings::kChatKeyLength];
    OnlineSettings::ChatKey(key);
    const CryptoHandle cipher = CipherCreate(0, key, sizeof key);
    std::vector<uint8_t> stream;
    for (size_t at = 0; at < size; at += 4000) {
        const uint32_t length = static_cast<uint32_t>(size - at < 4000 ? size - at : 4000);
        uint8_t out[4100];
        uint32_t outLength = sizeof out;
        if (!CipherEncrypt(cipher, data + at, length, out, outLength))
            std::abort();
        stream.push_back(static_cast<uint8_t>(outLength >> 8));
        stream.push_back(static_cast<uint8_t>(outLength));
        stream.insert(stream.end(), out, out + outLength);
    }
    CipherDestroy(cipher);
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 200000)
        return 0;
    clGLIRCLib chat("fuzzer");
    chat.Register(nullptr, "bob", "game", "Bob");  // not connected: only the names are kept
    chat.onGroupMessage = chat.onGroupAction = &CheckGroup;
    chat.onPrivateMessage = chat.onPrivateAction = &CheckPrivate;
    chat.onNames = &CheckNames;
    chat.onError = chat.onRawLine = chat.onUnhandled = &Ignore;
    const std::vector<uint8_t> stream =
        data[0] & 1 ? Frames(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
    const size_t piece = (data[0] >> 1) + 1u;
    for (size_t at = 0; at < stream.size(); at += piece) {
        const size_t count = stream.size() - at < piece ? stream.size() - at : piece;
        if (!chat.ReceiveFifo().Push(stream.data() + at, static_cast<uint32_t>(count)))
            std::abort();
        if (!chat.ReadFrames())
            break;
        if (chat.ReceiveFifo().m_byteCount < 0 || static_cast<size_t>(chat.ReceiveFifo().m_byteCount) > stream.size())
            std::abort();
    }
    return 0;
}
