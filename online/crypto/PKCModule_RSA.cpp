/*
 * Implements RSA encryption, decryption and key generation on caller-supplied records, using
 * Nettle for key pairs and the private operation and GMP for the public one. An encrypting call
 * reads the key record, settles the output size, pads the data to a full block and raises it to
 * the key's exponent; a decrypting call runs the other way and strips the padding. Keys, numbers
 * and blocks are locals that last for one call, and the random state belongs to the caller. That
 * state must be fully seeded before key generation or public encryption.
 */
#include "online/crypto/PKCModule_RSA.h"

#include "online/crypto/CryptoRandom.h"
#include "online/crypto/RsaKeys.h"
#include "online/crypto/RsaRandomState.h"
#include "online/crypto/RsaRecords.h"
#include "online/crypto/SecureWipe.h"

#include <cstring>

namespace {

using RsaRecords::kMaxModulusBytes;

constexpr uint32_t kSmallExponent = 3;
constexpr uint32_t kLargeExponent = 65537;

// Random bytes for the engine: the random state in the deterministic mode,
// else the system. A failed draw is remembered and fails the operation.
struct RandomSource {
    uint8_t* state = nullptr;
    bool failed = false;

    void Fill(uint8_t* out, size_t count) {
        bool drawn = CryptoRandom::IsDeterministic()
                         ? state && RsaRandomState::Draw(state, out, static_cast<uint32_t>(count))
                         : CryptoRandom::SystemBytes(out, count);
        // Nettle's random callback returns nothing, so a failure is kept in `failed`, which is
        // never cleared; users must check it after the engine returns. The zero fill gives the
        // engine defined bytes until then.
        if (!drawn) {
            std::memset(out, 0, count);
            failed = true;
        }
    }
    // Required in both modes: even when the bytes come from the system, a missing or unseeded
    // state refuses the operation.
    bool Ready() const { return state && RsaRandomState::BytesNeeded(state) == 0; }
};

void FillRandom(void* context, size_t count, uint8_t* out) {
    static_cast<RandomSource*>(context)->Fill(out, count);
}

// Blinding values for the private operation; they do not change its result,
// so they always come from the system (a failure still gives a right answer).
void FillBlinding(void*, size_t count, uint8_t* out) {
    if (!CryptoRandom::SystemBytes(out, count))
        std::memset(out, 1, count);
}

// Engine keys that are wiped and cleared when they go out of scope.
struct PublicKey {
    rsa_public_key key;
    uint32_t bits = 0;
    PublicKey() { rsa_public_key_init(&key); }
    ~PublicKey() { rsa_public_key_clear(&key); }
    // A copy would share the GMP limbs of the original, and both destructors would free them.
    PublicKey(const PublicKey&) = delete;
    PublicKey& operator=(const PublicKey&) = delete;
    // Rounds up to whole bytes: 1024 bits give 128, and 1025 give 129.
    uint32_t Length() const { return (bits + 7) / 8; }
};

struct PrivateKey {
    PublicKey publicKey;
    rsa_private_key key;
    PrivateKey() { rsa_private_key_init(&key); }
    ~PrivateKey() {
        // The wipe must come before the clear, which gives the memory back while the secret
        // numbers are still in it.
        RsaKeys::WipePrivateKey(key);
        rsa_private_key_clear(&key);
    }
    PrivateKey(const PrivateKey&) = delete;
    PrivateKey& operator=(const PrivateKey&) = delete;
};

struct Number {
    mpz_t value;
    Number() { mpz_init(value); }
    ~Number() {
        RsaKeys::WipeNumber(value);
        mpz_clear(value);
    }
    Number(const Number&) = delete;
    Number& operator=(const Number&) = delete;
};

// Refuses an input with the output length 0.
bool Refuse(uint32_t& outLength) {
    outLength = 0;
    return false;
}

// The two-call rule on the modulus length.
bool OutputFits(const uint8_t* out, uint32_t& outLength, uint32_t k) {
    // The length must match exactly, not just be large enough. For a 1024-bit key, a null `out` or
    // a length of 256 sets `outLength` to 128 and answers false; the repeated call with 128 goes
    // on. Callers tell this from a refusal by the length, which Refuse sets to 0.
    if (out && outLength == k)
        return true;
    outLength = k;
    return false;
}

// The raw operation on a k-byte block, writing k bytes; false for an input
// not below the modulus.
bool PublicOperation(const PublicKey& key, const uint8_t* in, uint32_t length, uint8_t* out) {
    Number x;
    RsaKeys::ReadNumber(x.value, in, length);
    // Numbers of n or above would be reduced by the power and could not be recovered. Blocks made
    // by Pad pass, since their leading zero byte puts them below a modulus that fills k bytes.
    if (mpz_cmp(x.value, key.key.n) >= 0)
        return false;
    mpz_powm(x.value, x.value, key.key.e, key.key.n);
    return RsaKeys::WriteNumber(out, key.Length(), x.value);
}

bool PrivateOperation(const PrivateKey& key, const uint8_t* in, uint32_t length, uint8_t* out) {
    Number x;
    Number root;
    RsaKeys::ReadNumber(x.value, in, length);
    if (mpz_cmp(x.value, key.publicKey.key.n) >= 0)
        return false;
    if (!rsa_compute_root_tr(&key.publicKey.key, &key.key, nullptr, FillBlinding, root.value, x.value))
        return false;
    return RsaKeys::WriteNumber(out, key.publicKey.Length(), root.value);
}

// Block type 1 or 2 of k bytes around the data; padding bytes of type 2 are
// random and non-zero, drawn one at a time.
bool Pad(uint8_t type, const uint8_t* data, uint32_t length, uint8_t* block, uint32_t k, RandomSource* random) {
    // For k = 128 and 16 data bytes the padding is 109: two header bytes, 109 of padding, one zero
    // and 16 of data make 128. Callers check the length against kPaddingOverhead first, or this
    // subtraction would wrap.
    const uint32_t padding = k - length - 3;
    block[0] = 0;
    block[1] = type;
    for (uint32_t i = 0; i < padding; ++i) {
        uint8_t byte = 0xFF;
        if (random) {
            // Zero is redrawn because Unpad takes the first zero byte as the end of the padding.
            // The test of `failed` is needed to leave the loop, as a failed Fill sets the byte to
            // 0 again.
            do
                random->Fill(&byte, 1);
            while (byte == 0 && !random->failed);
        }
        block[2 + i] = byte;
    }
    block[2 + padding] = 0;
    if (length > 0)
        std::memcpy(block + 3 + padding, data, length);
    return !random || !random->failed;
}

// The message inside a decrypted block, or -1 when the padding is wrong.
int64_t Unpad(uint8_t type, const uint8_t* block, uint32_t k) {
    if (block[0] != 0 || block[1] != type)
        return -1;
    uint32_t i = 2;
    if (type == 1) {
        while (i < k && block[i] == 0xFF)
            ++i;
        if (i >= k || block[i] != 0)
            return -1;
    } else {
        while (i < k && block[i] != 0)
            ++i;
        if (i >= k)
            return -1;
    }
    const uint32_t message = k - i - 1;
    // The first test enforces a minimum padding length, the same limit the encrypting side keeps.
    // An empty message is accepted for type 1 but not for type 2.
    if (message + PKCModule_RSA::kPaddingOverhead > k || (type == 2 && message == 0))
        return -1;
    return i + 1;
}

bool Decrypt(bool withPrivateKey, const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength,
             const uint8_t* record) {
    PrivateKey key;
    bool read = record && (withPrivateKey ? RsaKeys::ReadPrivateKey(record, key.publicKey.key, key.key, key.publicKey.bits)
                                          : RsaKeys::ReadPublicKey(record, key.publicKey.key, key.publicKey.bits));
    if (!read)
        return Refuse(outLength);
    const uint32_t k = key.publicKey.Length();
    // The size is settled before the data is looked at, so a caller can ask for the length with
    // null data.
    if (!OutputFits(out, outLength, k))
        return false;
    if (!data || length == 0 || length > k)
        return Refuse(outLength);
    uint8_t block[kMaxModulusBytes];
    bool done = withPrivateKey ? PrivateOperation(key, data, length, block)
                               : PublicOperation(key.publicKey, data, length, block);
    // A failed operation may leave `block` unset, so it is not unpadded then.
    int64_t start = done ? Unpad(withPrivateKey ? 2 : 1, block, k) : -1;
    if (start < 0) {
        SecureWipe(block, sizeof(block));
        return Refuse(outLength);
    }
    // The length shrinks from the modulus length to that of the message, which always fits because
    // the header and padding are gone.
    outLength = k - static_cast<uint32_t>(start);
    std::memcpy(out, block + start, outLength);
    SecureWipe(block, sizeof(block));
    return true;
}

}  // namespace

PKCModule_RSA::PKCModule_RSA() : PKCAlgorithm(kKind, 0) {
    RsaKeys::UseLibraryAllocation();
}

bool PKCModule_RSA::GenerateKeys(uint8_t* publicKey, uint8_t* privateKey, const uint8_t* parameters,
                                 uint8_t* randomState) {
    if (!publicKey || !privateKey || !parameters)
        return false;
    const uint32_t bits = RsaRecords::ReadU32(parameters);
    const uint32_t choice = RsaRecords::ReadU32(parameters + 4);
    RandomSource random{randomState};
    if (bits < RsaRecords::kMinBits || bits > RsaRecords::kMaxBits || !random.Ready())
        return false;
    PrivateKey key;
    // Parameter choice 0 selects e = 3 and any other value 65537. It is set before the call
    // because a last argument of 0 tells Nettle to use the exponent already in the key.
    mpz_set_ui(key.publicKey.key.e, choice == 0 ? kSmallExponent : kLargeExponent);
    if (!rsa_generate_keypair(&key.publicKey.key, &key.key, &random, FillRandom, nullptr, nullptr, bits, 0) ||
        random.failed || mpz_sizeinbase(key.publicKey.key.n, 2) != bits)
        return false;
    key.publicKey.bits = bits;
    if (!RsaKeys::WritePublicKey(publicKey, key.publicKey.key, bits) ||
        !RsaKeys::WritePrivateKey(privateKey, key.publicKey.key, key.key, bits)) {
        // The private record may be partly written by now, so it is wiped. The public one may
        // already be filled in, so callers must not use either after false.
        SecureWipe(privateKey, RsaRecords::kPrivateKeySize);
        return false;
    }
    return true;
}

bool PKCModule_RSA::PublicEncrypt(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength,
                                  const uint8_t* publicKey, uint8_t* randomState) {
    PublicKey key;
    if (!publicKey || !RsaKeys::ReadPublicKey(publicKey, key.key, key.bits))
        return Refuse(outLength);
    const uint32_t k = key.Length();
    if (!OutputFits(out, outLength, k))
        return false;
    RandomSource random{randomState};
    if ((length > 0 && !data) || length + kPaddingOverhead > k || !random.Ready())
        return Refuse(outLength);
    uint8_t block[kMaxModulusBytes];
    // Padding comes first, so a failed random draw stops the call before anything is written to
    // `out`.
    bool done = Pad(2, data, length, block, k, &random) && PublicOperation(key, block, k, out);
    SecureWipe(block, sizeof(block));
    return done ? true : Refuse(outLength);
}

bool PKCModule_RSA::PrivateEncrypt(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength,
                                   const uint8_t* privateKey) {
    PrivateKey key;
    if (!privateKey || !RsaKeys::ReadPrivateKey(privateKey, key.publicKey.key, key.key, key.publicKey.bits))
        return Refuse(outLength);
    const uint32_t k = key.publicKey.Length();
    if (!OutputFits(out, outLength, k))
        return false;
    if ((length > 0 && !data) || length + kPaddingOverhead > k)
        return Refuse(outLength);
    uint8_t block[kMaxModulusBytes];
    // Type 1 padding is fixed 0xFF bytes, so no random source is passed and the same data and key
    // give the same output.
    bool done = Pad(1, data, length, block, k, nullptr) && PrivateOperation(key, block, k, out);
    SecureWipe(block, sizeof(block));
    return done ? true : Refuse(outLength);
}

bool PKCModule_RSA::PublicDecrypt(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength,
                                  const uint8_t* publicKey) {
    return Decrypt(false, data, length, out, outLength, publicKey);
}

bool PKCModule_RSA::PrivateDecrypt(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength,
                                   const uint8_t* privateKey) {
    return Decrypt(true, data, length, out, outLength, privateKey);
}

// The random calls work only on the caller's buffer and keep nothing in the object. The order is
// RandomInit, then RandomUpdate until GetRandomBytesNeeded gives 0; only then do GenerateKeys and
// PublicEncrypt accept the state.
bool PKCModule_RSA::RandomInit(uint8_t* randomState) {
    if (!randomState)
        return false;
    RsaRandomState::Init(randomState);
    return true;
}

bool PKCModule_RSA::RandomUpdate(uint8_t* randomState, const uint8_t* bytes, uint32_t length) {
    if (!randomState || (length > 0 && !bytes))
        return false;
    RsaRandomState::Update(randomState, bytes, length);
    return true;
}

bool PKCModule_RSA::RandomFinal(uint8_t* randomState) {
    if (!randomState)
        return false;
    RsaRandomState::Final(randomState);
    return true;
}

bool PKCModule_RSA::GetRandomBytesNeeded(uint32_t& count, const uint8_t* randomState) {
    if (!randomState)
        return false;
    count = RsaRandomState::BytesNeeded(randomState);
    return true;
}
