/*
 * Reads the pinned fingerprint from the registry and computes the fingerprint of a key record, so
 * that a caller can compare the two. Both results go to a caller's buffer of kFingerprintSize
 * bytes, which RouterKeyPin fills completely only when it answers Pinned.
 */
#include "online/crypto/RouterKeyPin.h"

#include "online/crypto/XorConstantSetting.h"
#include "platform/os/win32/Registry.h"

#include <nettle/sha2.h>

namespace OnlineSettings {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

PinState RouterKeyPin(uint8_t* fingerprint) {
    Win32::RegistryValue value;
    if (!Win32::ReadRegistryValue(Win32::RegistryHive::LocalMachine, kServiceKey, kRouterKeyPinValue, value))
        return PinState::None;
    if (value.type != Win32::REG_SZ || value.text.size() != 2 * kFingerprintSize)
        return PinState::Invalid;
    // The length check above keeps both indexes inside the text; "a7" becomes 10 * 16 + 7 = 167. A
    // bad digit leaves the bytes before it already written.
    for (uint32_t i = 0; i < kFingerprintSize; ++i) {
        const int high = HexDigit(value.text[2 * i]);
        const int low = HexDigit(value.text[2 * i + 1]);
        if (high < 0 || low < 0)
            return PinState::Invalid;
        fingerprint[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return PinState::Pinned;
}

void KeyFingerprint(const uint8_t* record, uint32_t length, uint8_t* fingerprint) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, length, record);
    sha256_digest(&context, kFingerprintSize, fingerprint);
}

}  // namespace OnlineSettings
