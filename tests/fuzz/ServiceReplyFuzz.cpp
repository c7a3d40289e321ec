// Untrusted replies of the service proxies: messages a proxy connection
// reads (38, 39, 204) and the service replies the persistent-data and ladder
// module dispatches (sub-ids 1, 2, 77, 200, 201, 1025, 1026, 1537 and others).
// Input: records of a target byte (even: the proxy connection, odd: the
// service queue), a message id byte, a 16-bit little-endian length and that
// many bytes of value list.
// Seeds: tests/fuzz/corpus/ServiceReply (made by tests/online/ServiceReplySeedsTest.cpp).
// Links qn_online (which brings the game's allocation hooks).
#include "online/ClientCore.h"
#include "online/Connection.h"
#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/DataSerialize.h"
#include "online/MsgQueue.h"
#include "online/PersistentModule.h"
#include "online/ProxyConnection.h"
#include "online/ProxyHandler.h"
#include "online/RemoteAlgorithm.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr int kMaxMessages = 64;

// Never reaches the network: the wait module of a reply is not contacted.
class OfflineProxy : public clProxyConnection {
public:
    explicit OfflineProxy(clProxyHandler* receiver) : clProxyConnection("127.0.0.1", 1, receiver, nullptr, 3) {}
    bool Connect(const char*, uint16_t, uint16_t) override { return false; }
};

uint32_t g_sink = 0;

void Completion(void*, uint32_t value, uint32_t status, const CRemoteAlgorithm::Pair* pairs, uint32_t count) {
    g_sink += value + status;
    for (uint32_t i = 0; i < count; ++i)
        g_sink += pairs[i].first + pairs[i].second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The core is the current one: the proxy's results reach its service queue.
    static CClientCore* core = new CClientCore();
    static CConnection* router = new CConnection();  // never connected: sends fail
    static CPersistentModule* module = new CPersistentModule();
    static OfflineProxy* proxy = new OfflineProxy(core->ProxyHandler());
    CMsgQueue& queue = core->ServiceQueue();
    module->Attach(router, &queue, core->ProxyHandler(), "player", "1.0");
    for (uint32_t number = 1; number <= 3; ++number)
        module->RemoteAlgorithm().AddSent(number, &Completion, nullptr, number);
    size_t at = 0;
    for (int i = 0; i < kMaxMessages && at + 4 <= size; ++i) {
        const bool toQueue = data[at] & 1;
        const uint8_t id = data[at + 1];
        const size_t length = data[at + 2] | (size_t{data[at + 3]} << 8);
        at += 4;
        if (length > size - at)
            break;
        clDataList list;
        clDataSerialize().Parse(data + at, length, list);
        at += length;
        if (!toQueue) {
            proxy->HandleMessage(id, list);
            continue;
        }
        const uint16_t subId = CurMessageIds::SubId(&list);
        int32_t kind = 0;
        list.GetLong(0, kind);
        queue.Push(new CCurMessage(id, &list, 0));
        // An admitted proxy would start connecting to the address it was given.
        if (subId == 1)
            module->HandleServiceAnswer();
        else if (subId == 2 && kind != CurMessageIds::kSuccess)
            module->HandleAdmissionAnswer();
    }
    while (CCurMessage* notice = module->Receive())
        queue.Push(notice);
    for (uint16_t id = queue.PeekId(); id != 0; id = queue.PeekId()) {
        const size_t before = queue.Count();
        if (!module->Dispatch(id))
            module->Detach();
        if (queue.Count() >= before)
            delete queue.Take(id);
        if (!module->ProxyManager())
            module->Attach(router, &queue, core->ProxyHandler(), "player", "1.0");
    }
    module->Detach();
    module->RemoteAlgorithm().Fail();
    proxy->Disconnect();
    return 0;
}
