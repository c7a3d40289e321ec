// Untrusted router messages through the client core: routing into the reply
// queues, the queue's reply ids and the log-in module's reply handlers.
// Input: records of a message id byte, a 16-bit little-endian length and
// that many bytes of value list.
// Seeds: tests/fuzz/corpus/RouterReply (made by tests/online/RouterReplySeedsTest.cpp).
// Links qn_online (which brings the game's allocation hooks).
#include "online/ClientCore.h"
#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/DataSerialize.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr int kMaxMessages = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One core for every input: it makes no connection, and its queues are
    // empty again after each dispatch.
    static CClientCore* core = new CClientCore();
    size_t at = 0;
    for (int i = 0; i < kMaxMessages && at + 3 <= size; ++i) {
        const uint8_t id = data[at];
        const size_t length = data[at + 1] | (size_t{data[at + 2]} << 8);
        at += 3;
        if (length > size - at)
            break;
        clDataList list;
        clDataSerialize().Parse(data + at, length, list);
        at += length;
        core->RouteRouterMessage(new CCurMessage(id, &list, 0));
    }
    core->DispatchLoginQueue(1 << 30);
    if (core->LoginQueue()->Count() != 0)
        __builtin_trap();
    return 0;
}
