#pragma once

#include "online/crypto/CryptoRandom.h"

#include "OnlineBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace OnlineTest {

// Bytes from a hexadecimal text.
inline std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline std::vector<uint8_t> FromText(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Runs a test in the library's deterministic random mode.
class DeterministicCrypto : public ::testing::Test {
protected:
    void SetUp() override { CryptoRandom::SetDeterministic(true); }
    void TearDown() override { CryptoRandom::SetDeterministic(false); }
};

}  // namespace OnlineTest
