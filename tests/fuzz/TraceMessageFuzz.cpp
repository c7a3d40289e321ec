// Hostile messages rendered by the trace log: a service message (id and
// value list from the input) or a game message, traced with the id filter
// the input picks. The rendering must end its line and never show the body
// of a message that carries a password.
// Input: a mode byte (bit 0: game message; bit 1: filter on the id; bit 2:
// filter on sub-id 3), an id byte, then the value list's (or payload's) bytes.
// Seeds: tests/fuzz/corpus/TraceMessage (made by tests/online/LadderSeedsTest.cpp).
// Links qn_online (which brings the game's allocation hooks).
#include "online/DataList.h"
#include "online/DataSerialize.h"
#include "online/GSMessage.h"
#include "online/GameMessage.h"
#include "online/TraceLog.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using QnFuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t id = data[1];
    data += 2;
    size -= 2;
    // No file and no echo: only the rendering and the filter run.
    clTraceLog trace;
    if (mode & 2)
        trace.EnableId(id);
    if (mode & 4)
        trace.EnableId(3);
    ExtAlloc::string text;
    if (mode & 1) {
        clGameMessage message(nullptr, 1, id, 0, data, static_cast<uint32_t>(size));
        clTraceLog::MessageText(message, text);
        Check(trace.TraceMessage(5, "", "PROXY", "RCV", message));
        return 0;
    }
    clDataList body;
    clDataSerialize().Parse(data, size, body);
    const clGSMessage message(nullptr, id, 0, 8, 11, &body);
    clTraceLog::MessageText(message, text);
    Check(!text.empty() && text.back() == '\n');
    if (id == 1 || id == 98 || id == 102)
        Check(std::strstr(text.c_str(), "<redacted>") && text.find('"') == ExtAlloc::string::npos);
    trace.TraceMessage(5, "", "PROXY", "RCV", message);
    return 0;
}
