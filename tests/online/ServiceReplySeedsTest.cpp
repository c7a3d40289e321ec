// The seeds of the service reply fuzzer (tests/fuzz/ServiceReplyFuzz.cpp) are
// made here by the library's own writers; the committed files must match.
// QN_WRITE_FUZZ_SEEDS=1 writes them anew.
#include "online/DataList.h"

#include "FuzzSeedFiles.h"
#include "OnlineBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using OnlineTest::Bytes;

// The first byte of a record picks its target: proxy_login uses kProxy throughout, the other seeds
// kQueue.
constexpr uint8_t kProxy = 0;
constexpr uint8_t kQueue = 1;

// Four header bytes come before the body: target, id and the body length with the low byte first,
// so 300 bytes give 44 and 1. Only 16 bits of the length are kept, so a body must stay below 65536
// bytes.
Bytes Record(uint8_t target, uint8_t id, const clDataList& list) {
    const Bytes body = OnlineTest::Written(list);
    Bytes record{target, id, static_cast<uint8_t>(body.size()), static_cast<uint8_t>(body.size() >> 8)};
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

clDataList Numbers(std::initializer_list<int32_t> numbers) {
    clDataList list;
    for (int32_t number : numbers)
        list.AddLong(number);
    return list;
}

// The second list becomes one nested value and is not spliced in: Pair(38, Pair(77, Numbers({5})))
// gives [38, [77, [5]]].
clDataList Pair(int32_t first, const clDataList& second) {
    clDataList list;
    list.AddLong(first);
    list.AddList(second);
    return list;
}

// [kind, [subId, data, number]]
clDataList Reply(int32_t kind, int32_t subId, const clDataList& data, int32_t number) {
    // Reply(39, 2, Numbers({12, 5}), 0) gives [39, [2, [12, 5], 0]].
    clDataList inner;
    inner.AddLong(subId);
    inner.AddList(data);
    inner.AddLong(number);
    return Pair(kind, inner);
}

// Named(200, "persistantdata") gives [200, ["persistantdata", 0, 0]]. The spelling of the name is
// part of the seed bytes, so changing it makes the committed files differ.
clDataList Named(int32_t kind, const char* name) {
    clDataList inner;
    inner.AddString(name);
    inner.AddLong(0);
    inner.AddLong(0);
    return Pair(kind, inner);
}

// A proxy result: [binary request id, list].
clDataList Result(uint8_t request, const clDataList& list) {
    // The request id goes in as a binary value of one byte, not as a number: Result(102,
    // Numbers({9})) gives [byte 102, [9]].
    clDataList result;
    result.AddBinary(&request, 1);
    result.AddList(list);
    return result;
}

OnlineTest::Seeds Seeds() {
    clDataList join;
    join.AddString("ticket");
    join.AddString("127.0.0.1");
    join.AddLong(6001);
    clDataList service;
    service.AddLong(1025);
    service.AddLong(1);
    service.AddList(Numbers({38}));
    clDataList entry;
    entry.AddLong(5);
    entry.AddString("127.0.0.1");
    entry.AddLong(4000);
    clDataList proxies;
    proxies.AddList(entry);
    clDataList answer;
    answer.AddString("persistantdata");
    answer.AddLong(0);
    answer.AddLong(0);
    answer.AddList(proxies);
    clDataList data;
    // The number that follows repeats the byte count of this binary value, so both change
    // together.
    data.AddBinary("abcd", 4);
    data.AddLong(4);
    clDataList values;
    values.AddList(Numbers({5, 6, 7}));
    // Comes out as [1, [[5, 6, 7]]]: the three numbers sit two lists deep.
    clDataList remote;
    remote.AddLong(1);
    remote.AddList(values);
    return {
        {"proxy_login", Join({Record(kProxy, 38, Result(102, clDataList())), Record(kProxy, 38, Result(93, join)),
                              Record(kProxy, 38, Result(77, clDataList())), Record(kProxy, 39, Result(102, Numbers({9}))),
                              Record(kProxy, 204, service)})},
        {"router_answers", Join({Record(kQueue, 204, Reply(38, 1, answer, 0)),
                                 Record(kQueue, 204, Reply(39, 2, Numbers({12, 5}), 0))})},
        {"notices", Join({Record(kQueue, 204, Pair(38, Pair(77, Numbers({5})))),
                          Record(kQueue, 204, Named(200, "persistantdata")),
                          Record(kQueue, 204, Named(201, "remotealgorithm"))})},
        {"persistent_data", Join({Record(kQueue, 204, Reply(38, 1025, data, 1)),
                                  Record(kQueue, 204, Reply(39, 1025, Numbers({7, 3}), 2)),
                                  Record(kQueue, 204, Reply(38, 1026, clDataList(), 3))})},
        {"remote_algorithm", Join({Record(kQueue, 204, Reply(38, 1537, remote, 1)),
                                   Record(kQueue, 204, Reply(39, 1537, Numbers({12}), 2)),
                                   Record(kQueue, 204, Reply(38, 1281, clDataList(), 3))})},
    };
}

TEST(ServiceReplySeeds, CommittedSeedsAreWhatTheWritersMake) {
    OnlineTest::CheckCorpus("ServiceReply", Seeds());
}

}  // namespace
