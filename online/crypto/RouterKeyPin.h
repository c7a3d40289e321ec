#pragma once

#include <cstdint>

// The router key a client trusts: the REG_SZ value "RouterKeySha256" under
// the online service's key of the local machine's hive holds the SHA-256
// fingerprint of the router's 260-byte public key record as 64 hexadecimal
// digits. With a pin the key exchange takes only that key; without one the
// server is not authenticated.
namespace OnlineSettings {

constexpr const char* kRouterKeyPinValue = "RouterKeySha256";
constexpr uint32_t kFingerprintSize = 32;

enum class PinState {
    None,     // no value: the server is not authenticated
    Pinned,   // a fingerprint
    Invalid,  // a value that is no fingerprint: no key matches it
};

PinState RouterKeyPin(uint8_t* fingerprint);
// The SHA-256 of a public key record.
void KeyFingerprint(const uint8_t* record, uint32_t length, uint8_t* fingerprint);

}  // namespace OnlineSettings
