// The TCP stream harness's seed of 20,000 small frames (a hostile server's
// flood, tests/fuzz/corpus/TcpStream/twenty_thousand_frames) fed to the
// stream reader as the harness feeds it: pushed in pieces of the first byte
// plus one, whole messages decoded into the receive queue after each piece,
// then the queue emptied. The time of one whole seed.
#include "online/Fifo.h"
#include "online/Message.h"
#include "online/MessageReader.h"
#include "online/MsgQueues.h"
#include "tests/online/CopyBodyCipher.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<uint8_t> ReadSeed() {
    std::ifstream file(QN_BENCH_SOURCE_DIR "/tests/fuzz/corpus/TcpStream/twenty_thousand_frames", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void TwentyThousandFrameSeed(benchmark::State& state) {
    const std::vector<uint8_t> seed = ReadSeed();
    if (seed.size() < 2) {
        state.SkipWithError("the seed cannot be read");
        return;
    }
    const size_t piece = seed[0] + 1u;
    uint32_t decoded = 0;
    for (auto _ : state) {
        CopyBodyCipher cipher;
        clFifo fifo;
        clRcvMsgQueue queue;
        for (size_t at = 1; at < seed.size(); at += piece) {
            const size_t count = seed.size() - at < piece ? seed.size() - at : piece;
            fifo.Push(seed.data() + at, static_cast<uint32_t>(count));
            if (!clReadStreamMessages(fifo, &cipher, queue)) {
                state.SkipWithError("the seed does not decode");
                return;
            }
        }
        decoded = queue.m_count;
        while (clMessage* message = queue.PopMessage())
            delete message;
    }
    state.counters["frames"] = decoded;
}
BENCHMARK(TwentyThousandFrameSeed)->Unit(benchmark::kMillisecond);

}  // namespace
