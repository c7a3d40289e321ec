// Untrusted bytes of a service connection's TCP stream into the stream reader
// of the online client library: the bytes arrive in pieces cut where the
// input's first byte says, whole messages are decoded into the receive queue,
// and the reader never takes more than the stream holds.
// Seeds: tests/fuzz/corpus/TcpStream (made by tests/online/NetFuzzSeedsTest.cpp).
// Links qn_online (which brings the game's allocation hooks).
#include "online/Fifo.h"
#include "online/Message.h"
#include "online/MessageReader.h"
#include "online/MsgQueues.h"
#include "tests/online/CopyBodyCipher.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4000000)
        return 0;
    const size_t piece = data[0] + 1u;
    CopyBodyCipher cipher;
    clFifo fifo;
    clRcvMsgQueue queue;
    bool broken = false;
    for (size_t at = 1; at < size && !broken; at += piece) {
        const size_t count = size - at < piece ? size - at : piece;
        if (!fifo.Push(data + at, static_cast<uint32_t>(count)))
            std::abort();
        broken = !clReadStreamMessages(fifo, &cipher, queue);
        if (fifo.m_byteCount < 0 || static_cast<size_t>(fifo.m_byteCount) > size)
            std::abort();
    }
    while (clMessage* message = queue.PopMessage())
        delete message;
    return 0;
}
