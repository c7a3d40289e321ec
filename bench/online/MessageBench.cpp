// Encoding and decoding 1 MB of service messages of about 1 KB each, with
// value lists of texts, numbers, binaries and nested lists. The body cipher
// is a copying stand-in, so this measures the message format alone.
#include "online/DataList.h"
#include "online/GSMessage.h"
#include "online/hooks/SdkAlloc.h"
#include "tests/online/CopyBodyCipher.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kMessages = 1024;

// About 1 KB of body: a name, numbers, a 64-byte binary and nested lists.
void FillBody(clDataList& body, int seed) {
    char text[32];
    // Seeds 0 to 1023 all give ten characters, "player0000" to "player1023", so the name's length
    // does not vary between messages.
    std::snprintf(text, sizeof(text), "player%04d", seed);
    body.AddString(text);
    uint8_t bytes[64];
    for (int i = 0; i < 64; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i);
    for (int row = 0; row < 12; ++row) {
        clDataList entry;
        entry.AddString(text);
        // With 12 rows and a step of 31 no number occurs twice: seed 0 gives 0 to 11, seed 1 gives
        // 31 to 42.
        entry.AddLong(seed * 31 + row);
        entry.AddLong(-row);
        entry.AddBinary(bytes, 4);
        entry.AddBinary(bytes, 40);
        body.AddList(entry);
    }
}

// Holds the cipher and the messages built on it. The messages are given the cipher's address, so
// m_session is declared first: members are destroyed in reverse order, and the cipher outlives
// them.
class Messages {
public:
    Messages() {
        for (int i = 0; i < kMessages; ++i) {
            clDataList body;
            FillBody(body, i);
            m_messages.push_back(std::make_unique<clGSMessage>(&m_session, 18, 0, 4, 1, &body));
        }
    }
    CopyBodyCipher& Session() { return m_session; }
    std::vector<std::unique_ptr<clGSMessage>>& All() { return m_messages; }

private:
    CopyBodyCipher m_session;
    std::vector<std::unique_ptr<clGSMessage>> m_messages;
};

// The deleter of blocks from Encode.
struct HookFree {
    // Encode's blocks go back through the SDK's hook, not delete; unique_ptr does not call this
    // for a null block.
    void operator()(uint8_t* block) const { ENetworkVexlink::SdkFree(block); }
};
using Block = std::unique_ptr<uint8_t, HookFree>;

void EncodeMessages(benchmark::State& state) {
    Messages messages;
    int64_t bytes = 0;
    for (auto _ : state) {
        for (auto& message : messages.All()) {
            uint32_t size = 0;
            // The block is freed at the end of each pass, so the time includes its release as well
            // as the encoding.
            Block block(message->Encode(size));
            benchmark::DoNotOptimize(block.get());
            // Counts the encoded size Encode reports, not the size of the body put in.
            bytes += size;
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(EncodeMessages)->Unit(benchmark::kMillisecond);

void DecodeMessages(benchmark::State& state) {
    Messages messages;
    std::vector<std::pair<Block, uint32_t>> encoded;
    for (auto& message : messages.All()) {
        uint32_t size = 0;
        Block block(message->Encode(size));
        encoded.emplace_back(std::move(block), size);
    }
    // One untimed pass decodes every block first, so that a failure ends the benchmark with an
    // error instead of being timed as a quick decode.
    for (auto& [block, size] : encoded) {
        clGSMessage message(&messages.Session());
        if (!message.Decode(block.get(), size)) {
            state.SkipWithError("a message did not decode");
            return;
        }
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        for (auto& [block, size] : encoded) {
            // A new message for each decode keeps values from piling up in one object; its
            // construction and destruction are timed too.
            clGSMessage message(&messages.Session());
            bool ok = message.Decode(block.get(), size);
            benchmark::DoNotOptimize(ok);
            bytes += size;
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(DecodeMessages)->Unit(benchmark::kMillisecond);

}  // namespace
