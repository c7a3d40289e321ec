// The cryptography session's costs: enciphering and deciphering 1 MB of
// 1 KB message bodies under the session's Blowfish cipher and under the XOR
// scramble, and one session-key exchange (RSA 1024 bits each way).
#include "online/crypto/CryptoSession.h"
#include "online/crypto/RsaRecords.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// One pass over kBodies bodies of kBody bytes is 1024 * 1024 = 1,048,576 bytes of plain text.
constexpr uint32_t kBody = 1024;
constexpr int kBodies = 1024;

void BodyRoundTrip(benchmark::State& state) {
    const uint32_t choice = static_cast<uint32_t>(state.range(0));
    CCryptoSession session(1);
    std::vector<uint8_t> plain(kBody);
    for (uint32_t i = 0; i < kBody; ++i)
        plain[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> text(kBody + 16);
    std::vector<uint8_t> back(kBody + 16);
    for (auto _ : state) {
        for (int i = 0; i < kBodies; ++i) {
            // Under XOR (choice 1) the size passed in is the body's own 1024 bytes; under Blowfish
            // it is the whole 1040-byte buffer, which leaves 16 bytes for padding. The same
            // variable then tells DecryptBody how long the text is.
            uint32_t size = choice == 1 ? kBody : static_cast<uint32_t>(text.size());
            session.EncryptBody(plain.data(), kBody, text.data(), size, choice);
            uint32_t backSize = kBody;
            session.DecryptBody(text.data(), size, back.data(), backSize, choice);
        }
        benchmark::DoNotOptimize(back.data());
    }
    // Each body counts once though it is both enciphered and deciphered, so the rate is that of
    // the round trip.
    state.SetBytesProcessed(state.iterations() * int64_t{kBody} * kBodies);
}
BENCHMARK(BodyRoundTrip)->Arg(2)->ArgName("blowfish")->Unit(benchmark::kMillisecond);
BENCHMARK(BodyRoundTrip)->Arg(1)->ArgName("xor")->Unit(benchmark::kMillisecond);

void SessionKeyExchange(benchmark::State& state) {
    // Both sessions are built before the loop, so their set-up is not timed.
    CCryptoSession client(1);
    CCryptoSession server(1);
    std::vector<uint8_t> publicKey(RsaRecords::kPublicKeySize);
    server.GetPublicKey(publicKey.data());
    const std::vector<uint8_t> key(16, 0x42);
    // An RSA block under a 1024-bit key is 1024 / 8 = 128 bytes, however short the 16-byte key
    // inside it.
    std::vector<uint8_t> text(128);
    std::vector<uint8_t> back(128);
    for (auto _ : state) {
        uint32_t size = 128;
        client.EncryptSessionKey(publicKey.data(), key.data(), 16, text.data(), size);
        uint32_t backSize = 128;
        server.DecryptSessionKey(text.data(), size, back.data(), backSize);
        server.SetSessionKey(back.data(), backSize);
    }
}
BENCHMARK(SessionKeyExchange)->Unit(benchmark::kMicrosecond);

}  // namespace
