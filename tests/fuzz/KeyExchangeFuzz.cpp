// Untrusted bodies of message 219 into the online client library's key
// exchange: the bytes parse as a value list, which the open exchange handles.
// Whatever comes, a reply is only ever a type 2 key the session made.
// Seeds: tests/fuzz/corpus/KeyExchange (made by tests/online/NetFuzzSeedsTest.cpp).
// Links qn_online (which brings the game's allocation hooks).
#include "online/DataList.h"
#include "online/DataSerialize.h"
#include "online/KeyExchange.h"
#include "online/crypto/CryptoSession.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 100000)
        return 0;
    static CCryptoSession* session = new CCryptoSession(1);
    clDataList body;
    clDataSerialize().Parse(data, size, body);
    clKeyExchange exchange;
    exchange.Open();
    clDataList reply;
    const clKeyExchange::Result result = exchange.Handle(body, *session, reply);
    int32_t type = 0;
    uint8_t key[260];
    uint32_t length = 0;
    if (result == clKeyExchange::Result::Reply &&
        (!clKeyExchange::ReadBody(reply, type, key, sizeof(key), length) || type != 2 ||
         length > clKeyExchange::kMaxEncipheredKey))
        std::abort();
    if (result != clKeyExchange::Result::Ignored && exchange.IsOpen())
        std::abort();
    return 0;
}
