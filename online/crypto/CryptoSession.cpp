/*
 * Gives each session its own key and cipher on top of one set of shared objects. The first
 * constructor makes the generator, RSA object, XOR cipher and record blocks, and in mode 1 also
 * the key pair; the last destructor frees them. Session keys come from the shared generator, which
 * also feeds the random state before RSA work that needs it. Body calls pick a cipher handle by
 * choice and go through the flat API. The shared state has no lock here, so sessions must be made,
 * used and ended one at a time.
 */
#include "online/crypto/CryptoSession.h"

#include "online/crypto/CryptoRandom.h"
#include "online/crypto/RsaRecords.h"
#include "online/crypto/SecureWipe.h"
#include "online/hooks/SdkAlloc.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr uint32_t kModeBlowfish = 1;
constexpr uint32_t kHashSha1 = 1;
constexpr uint32_t kSystemSeedLength = 32;

// What all sessions share; made by the first, freed by the last.
struct SharedState {
    int liveSessions = 0;
    uint32_t mode = 0;
    CryptoHandle generator = 0;
    CryptoHandle rsa = 0;
    CryptoHandle xorCipher = 0;
    uint8_t* randomState = nullptr;
    uint8_t* publicKey = nullptr;
    uint8_t* privateKey = nullptr;
    uint8_t* parameters = nullptr;
};

SharedState g_shared;

// The zero fill matters for the public key block: GetPublicKey takes a bit count of 0 as a sign
// that no pair was made.
uint8_t* NewBlock(uint32_t size) {
    uint8_t* block = static_cast<uint8_t*>(ENetworkVexlink::SdkAlloc(size));
    if (block)
        std::memset(block, 0, size);
    return block;
}

// Takes the pointer by reference and nulls it, so a second call does nothing. FreeShared relies on
// this when MakeKeyPair has already dropped the key blocks. `size` must be the size the block was
// made with, or the wipe is short or overruns.
void FreeBlock(uint8_t*& block, uint32_t size) {
    if (block) {
        SecureWipe(block, size);
        ENetworkVexlink::SdkFree(block);
        block = nullptr;
    }
}

CryptoHandle NewGenerator() {
    if (CryptoRandom::IsDeterministic()) {
        char seed[32];
        // The seed is the decimal text without its terminator: a clock of 999 gives "1000", length
        // 4. A long long needs at most 20 characters, so 32 hold it uncut and `length` stays
        // within the array.
        int length = std::snprintf(seed, sizeof(seed), "%lld", static_cast<long long>(std::time(nullptr)) + 1);
        return PRNGCreate(0, kHashSha1, reinterpret_cast<const uint8_t*>(seed), static_cast<uint32_t>(length));
    }
    uint8_t seed[kSystemSeedLength];
    // Without entropy there is no generator: handle 0 makes SeedRandomState fail, and so no key
    // pair and no drawn session key follow.
    if (!CryptoRandom::SystemBytes(seed, sizeof(seed)))
        return 0;
    CryptoHandle generator = PRNGCreate(0, kHashSha1, seed, sizeof(seed));
    SecureWipe(seed, sizeof(seed));
    return generator;
}

// Feeds the random state from the generator until it needs nothing more.
bool SeedRandomState() {
    if (!g_shared.randomState || !g_shared.generator || !PKCRandomInit(g_shared.rsa, g_shared.randomState))
        return false;
    uint32_t needed = 0;
    // The need is asked again after each feed, so the loop relies on updates bringing it down to
    // 0. The bytes pass through a temporary block that is wiped each round.
    while (PKCGetRandomBytesNeeded(g_shared.rsa, needed, g_shared.randomState) && needed > 0) {
        uint8_t* bytes = NewBlock(needed);
        if (!bytes)
            return false;
        PRNGGenerate(g_shared.generator, bytes, needed);
        PKCRandomUpdate(g_shared.rsa, g_shared.randomState, bytes, needed);
        FreeBlock(bytes, needed);
    }
    return needed == 0;
}

void MakeShared() {
    g_shared.generator = NewGenerator();
    g_shared.rsa = PKCCreate(0);
    g_shared.xorCipher = CipherCreate(1, nullptr, 0);
    g_shared.randomState = NewBlock(RsaRecords::kRandomStateSize);
    g_shared.publicKey = NewBlock(RsaRecords::kPublicKeySize);
    g_shared.privateKey = NewBlock(RsaRecords::kPrivateKeySize);
    g_shared.parameters = NewBlock(RsaRecords::kParametersSize);
}

void MakeKeyPair() {
    if (!g_shared.publicKey || !g_shared.privateKey || !g_shared.parameters || !SeedRandomState())
        return;
    RsaRecords::WriteParameters(g_shared.parameters, CCryptoSession::kKeyBits, CCryptoSession::kExponentChoice);
    if (!PKCGenerateKeys(g_shared.rsa, g_shared.publicKey, g_shared.privateKey, g_shared.parameters,
                         g_shared.randomState)) {
        // No pair: the blocks go, so that nothing uses a half-made key.
        FreeBlock(g_shared.publicKey, RsaRecords::kPublicKeySize);
        FreeBlock(g_shared.privateKey, RsaRecords::kPrivateKeySize);
    }
    // The state is closed after key generation, whether it worked or not. EncryptSessionKey begins
    // again with PKCRandomInit, so it does not depend on what is left here.
    PKCRandomFinal(g_shared.rsa, g_shared.randomState);
}

void FreeShared() {
    FreeBlock(g_shared.randomState, RsaRecords::kRandomStateSize);
    FreeBlock(g_shared.publicKey, RsaRecords::kPublicKeySize);
    FreeBlock(g_shared.privateKey, RsaRecords::kPrivateKeySize);
    FreeBlock(g_shared.parameters, RsaRecords::kParametersSize);
    // Handle 0 would delete a whole registry: only live handles are destroyed.
    if (g_shared.xorCipher)
        CipherDestroy(g_shared.xorCipher);
    if (g_shared.rsa)
        PKCDestroy(g_shared.rsa);
    if (g_shared.generator)
        PRNGDestroy(g_shared.generator);
    g_shared.xorCipher = g_shared.rsa = g_shared.generator = 0;
}

}  // namespace

// The mode is stored first because SetSessionKey reads it to decide whether to make a cipher. The
// session key is drawn before MakeKeyPair takes bytes from the same generator; swapping them would
// change the results of a repeatable run.
CCryptoSession::CCryptoSession(uint32_t mode) {
    g_shared.mode = mode;
    const bool first = g_shared.liveSessions == 0;
    if (first)
        MakeShared();
    if (mode == kModeBlowfish) {
        uint8_t key[kSessionKeyLength];
        if (g_shared.generator) {
            PRNGGenerate(g_shared.generator, key, sizeof(key));
            SetSessionKey(key, sizeof(key));
            SecureWipe(key, sizeof(key));
        }
        if (first)
            MakeKeyPair();
    }
    ++g_shared.liveSessions;
}

CCryptoSession::~CCryptoSession() {
    --g_shared.liveSessions;
    FreeKey();
    // Without the check, a session that has no cipher would pass 0 and delete the ciphers of all
    // other sessions, the shared XOR one included.
    if (m_cipher)
        CipherDestroy(m_cipher);
    if (g_shared.liveSessions == 0)
        FreeShared();
}

int CCryptoSession::LiveSessions() {
    return g_shared.liveSessions;
}

void CCryptoSession::FreeKey() {
    if (m_key) {
        SecureWipe(m_key, m_keyLength);
        ENetworkVexlink::SdkFree(m_key);
    }
    m_key = nullptr;
    m_keyLength = 0;
}

bool CCryptoSession::GetPublicKey(uint8_t* out) const {
    // A record without a bit count is no key: no pair was made.
    if (!out || !g_shared.publicKey || RsaRecords::ReadU32(g_shared.publicKey) == 0)
        return false;
    std::memcpy(out, g_shared.publicKey, RsaRecords::kPublicKeySize);
    return true;
}

bool CCryptoSession::EncryptSessionKey(const uint8_t* peerPublicKey, const uint8_t* key, uint32_t keyLength,
                                       uint8_t* out, uint32_t& outLength) {
    if (!SeedRandomState()) {
        outLength = 0;
        return false;
    }
    return PKCPublicEncrypt(g_shared.rsa, key, keyLength, out, outLength, peerPublicKey, g_shared.randomState);
}

bool CCryptoSession::DecryptSessionKey(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength) {
    if (!g_shared.privateKey) {
        outLength = 0;
        return false;
    }
    return PKCPrivateDecrypt(g_shared.rsa, data, length, out, outLength, g_shared.privateKey);
}

// The copy is made before the old key is freed, so a failed allocation leaves the old key and
// cipher in place, and `key` may even point at the current key.
bool CCryptoSession::SetSessionKey(const uint8_t* key, uint32_t length) {
    if (!key || length == 0)
        return false;
    uint8_t* copy = static_cast<uint8_t*>(ENetworkVexlink::SdkAlloc(length));
    if (!copy)
        return false;
    std::memcpy(copy, key, length);
    FreeKey();
    m_key = copy;
    m_keyLength = length;
    if (g_shared.mode == kModeBlowfish) {
        if (m_cipher)
            CipherDestroy(m_cipher);
        m_cipher = CipherCreate(0, m_key, m_keyLength);
    }
    return true;
}

// With session cipher 5 and XOR cipher 7 in mode 1, choices 0 and 2 give 5, and 1 or 9 give 7.
// With no session cipher, choice 2 falls back to 7. The result is 0 only when the fallback is
// missing too.
CryptoHandle CCryptoSession::PickCipher(uint32_t choice) const {
    const CryptoHandle fallback = g_shared.mode == kModeBlowfish && m_cipher ? m_cipher : g_shared.xorCipher;
    CryptoHandle chosen = fallback;
    if (choice == kChoiceSession)
        chosen = m_cipher;
    else if (choice != 0)
        chosen = g_shared.xorCipher;
    return chosen ? chosen : fallback;
}

bool CCryptoSession::EncryptBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize,
                                 uint32_t choice) {
    if (!CipherEncrypt(PickCipher(choice), in, inSize, out, outSize)) {
        // Tells a missing cipher from a refusal. CipherEncrypt leaves `outSize` alone when there
        // is no cipher, so it is cleared here; after a refusal the cipher's own value must stay,
        // as it may be the size the caller needs.
        if (!PickCipher(choice))
            outSize = 0;
        return false;
    }
    return true;
}

bool CCryptoSession::DecryptBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize,
                                 uint32_t choice) {
    if (!CipherDecrypt(PickCipher(choice), in, inSize, out, outSize)) {
        if (!PickCipher(choice))
            outSize = 0;
        return false;
    }
    return true;
}
