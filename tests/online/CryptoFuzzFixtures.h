#pragma once

// Fixed keys of the cryptography fuzzers (tests/fuzz/*Fuzz.cpp) and of the
// test that makes their seeds: both build them the same way, so the seeds
// decrypt under the fuzzers' keys. RSA keys come from a random state fed a
// fixed pattern in the deterministic mode, so they repeat run after run.
#include "online/crypto/CryptoRandom.h"
#include "online/crypto/PKCModule_RSA.h"
#include "online/crypto/RsaRecords.h"

#include <cstdint>
#include <vector>

namespace OnlineTest {

inline const std::vector<uint8_t>& FuzzBlowfishKey() {
    static const std::vector<uint8_t> key = {0x46, 0x75, 0x7A, 0x7A, 0x20, 0x6B, 0x65, 0x79,
                                             0x20, 0x6F, 0x66, 0x20, 0x74, 0x65, 0x73, 0x74};
    return key;
}

// A random state fed 256 bytes of a pattern chosen by `salt`.
inline std::vector<uint8_t> FuzzRandomState(PKCModule_RSA& rsa, uint8_t salt) {
    std::vector<uint8_t> state(RsaRecords::kRandomStateSize);
    rsa.RandomInit(state.data());
    std::vector<uint8_t> feed(256);
    for (size_t i = 0; i < feed.size(); ++i)
        feed[i] = static_cast<uint8_t>(i * 31 + salt);
    rsa.RandomUpdate(state.data(), feed.data(), static_cast<uint32_t>(feed.size()));
    return state;
}

struct FuzzKeyPair {
    std::vector<uint8_t> publicKey = std::vector<uint8_t>(RsaRecords::kPublicKeySize);
    std::vector<uint8_t> privateKey = std::vector<uint8_t>(RsaRecords::kPrivateKeySize);
};

// The pair of `bits` with the exponent choice, made in the deterministic mode.
inline FuzzKeyPair MakeFuzzKeyPair(PKCModule_RSA& rsa, uint32_t bits, uint32_t exponentChoice) {
    const bool wasDeterministic = CryptoRandom::IsDeterministic();
    CryptoRandom::SetDeterministic(true);
    std::vector<uint8_t> state = FuzzRandomState(rsa, static_cast<uint8_t>(bits / 8));
    std::vector<uint8_t> parameters(RsaRecords::kParametersSize);
    RsaRecords::WriteParameters(parameters.data(), bits, exponentChoice);
    FuzzKeyPair pair;
    rsa.GenerateKeys(pair.publicKey.data(), pair.privateKey.data(), parameters.data(), state.data());
    CryptoRandom::SetDeterministic(wasDeterministic);
    return pair;
}

}  // namespace OnlineTest
