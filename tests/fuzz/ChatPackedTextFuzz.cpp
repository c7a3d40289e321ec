// Untrusted texts of received PRIVMSG lines into the chat library's unpacking:
// the first byte picks the target (the own nick, a lobby channel or another
// one), the rest is the message text. A delivered message must keep its name
// and font within their bounds and its text within the line.
// Seeds: tests/fuzz/corpus/ChatPackedText (SeedWriter.cpp). Links qn_online.
#include "online/ChatLibrary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

size_t g_lineLength = 0;

void CheckGroup(const char*, const char* name, int32_t, int32_t, const char* text, int32_t, int32_t, int32_t,
                int32_t, const char* font) {
    if (!*name || std::strlen(name) > clGLIRCLib::kMaxName || !*font || std::strlen(font) > clGLIRCLib::kMaxFont ||
        std::strlen(text) > g_lineLength)
        std::abort();
}

void CheckPrivate(const char* nick, const char* name, const char* text, int32_t f1, int32_t f2, int32_t f3,
                  int32_t f4, const char* font) {
    CheckGroup(nick, name, 0, 0, text, f1, f2, f3, f4, font);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 20000)
        return 0;
    static const char* const Targets[] = {"bob", "#LobbyGrp3.7", "#LobbyGrp", "#LobbyGrpx.-2147483649", "#Other"};
    clGLIRCLib chat("fuzzer");
    chat.Register(nullptr, "bob", "game", "Bob");
    chat.onGroupMessage = chat.onGroupAction = &CheckGroup;
    chat.onPrivateMessage = chat.onPrivateAction = &CheckPrivate;
    std::string line = ":ann!a@h PRIVMSG ";
    line += Targets[data[0] % 5];
    line += " :";
    line.append(reinterpret_cast<const char*>(data + 1), size - 1);
    g_lineLength = line.size();
    chat.ParseLine(line.data());
    return 0;
}
