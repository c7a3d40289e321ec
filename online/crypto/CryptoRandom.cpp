/*
 * Draws random bytes from the system through std::random_device and holds the process-wide switch
 * that callers consult to choose another source.
 */
#include "online/crypto/CryptoRandom.h"

#include "online/crypto/SecureWipe.h"

#include <exception>
#include <random>

namespace {

bool g_deterministic = false;

}  // namespace

namespace CryptoRandom {

bool SystemBytes(uint8_t* out, size_t count) {
    try {
        // "getentropy" reads the kernel's getrandom source, nothing else.
        std::random_device source("getentropy");
        size_t filled = 0;
        while (filled < count) {
            unsigned int word = source();
            // Splits each word low byte first and drops what is left over: 6 bytes take two 4-byte
            // words, the second giving only 2.
            for (size_t i = 0; i < sizeof(word) && filled < count; ++i)
                out[filled++] = static_cast<uint8_t>(word >> (8 * i));
            SecureWipe(&word, sizeof(word));
        }
        return true;
    } catch (const std::exception&) {
        // A partial fill is wiped, so no caller can use it.
        SecureWipe(out, count);
        return false;
    }
}

void SetDeterministic(bool deterministic) {
    g_deterministic = deterministic;
}

bool IsDeterministic() {
    return g_deterministic;
}

}  // namespace CryptoRandom
