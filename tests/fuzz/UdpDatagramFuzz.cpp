// Untrusted datagrams into the online client library's datagram decoder: a
// game message whose payload starts with the connect id. A decoded message
// holds the datagram's payload less the 4 id bytes.
// Seeds: tests/fuzz/corpus/UdpDatagram (made by tests/online/NetFuzzSeedsTest.cpp).
// Links qn_online (which brings the game's allocation hooks).
#include "online/GameMessage.h"
#include "online/MessageReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4000000)
        return 0;
    uint32_t connectId = 0;
    clGameMessage* message = clDecodeGameDatagram(nullptr, data, static_cast<uint32_t>(size), connectId);
    if (message) {
        if (size < 11 || message->GetLength() != size - 11 ||
            (message->GetLength() > 0 && std::memcmp(message->GetPayload(), data + 11, size - 11) != 0))
            std::abort();
        delete message;
    }
    return 0;
}
