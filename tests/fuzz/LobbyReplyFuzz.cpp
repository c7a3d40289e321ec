// Untrusted lobby messages through the lobby module: the reply queue's ids,
// every lobby handler and the messages the core hands over at once (server
// join, server removed, server log-in).
// Input: records of a message id byte, an origin byte, a 16-bit
// little-endian length and that many bytes of value list.
// Seeds: tests/fuzz/corpus/LobbyReply (made by tests/online/LobbyReplySeedsTest.cpp).
// Links qn_online (which brings the game's allocation hooks).
#include "online/Connection.h"
#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/DataSerialize.h"
#include "online/LobbyCallbacks.h"
#include "online/LobbyModule.h"
#include "online/MsgQueue.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr int kMaxMessages = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The router connection is never connected: nothing leaves the process.
    static CConnection* router = new CConnection();
    CMsgQueue queue;
    CLobbyModule module(new clLobbyCB());
    module.Prepare(router, &queue, "fuzz", "127.0.0.1", "255.0.0.0");
    module.SetGameFilter("a|b");
    size_t at = 0;
    for (int i = 0; i < kMaxMessages && at + 4 <= size; ++i) {
        const uint8_t id = data[at];
        const uint8_t origin = data[at + 1];
        const size_t length = data[at + 2] | (size_t{data[at + 3]} << 8);
        at += 4;
        if (length > size - at)
            break;
        clDataList list;
        clDataSerialize().Parse(data + at, length, list);
        at += length;
        queue.Push(new CCurMessage(id, &list, origin));
        module.HandleServerJoin();
        module.HandleServerRemoved();
        module.HandleServerLogin();
        for (uint16_t reply = queue.PeekId(); reply != 0; reply = queue.PeekId()) {
            const size_t before = queue.Count();
            module.Dispatch(reply);
            if (queue.Count() >= before)
                delete queue.Take(reply);
        }
        module.CheckServers();
        if (queue.Count() != 0)
            __builtin_trap();
    }
    return 0;
}
