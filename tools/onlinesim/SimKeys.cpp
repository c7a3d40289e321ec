/*
 * Wraps the handle-based crypto API for the test server. RSA work shares one handle, one random
 * state and one key pair, while a body cipher owns a handle of its own. Operations that produce
 * data call the API twice, first with a null output to learn the size, then with a buffer of that
 * size, which is cut to the size reported last.
 */
#include "tools/onlinesim/SimKeys.h"

#include "online/crypto/CryptoRandom.h"

#include <vector>

namespace OnlineSim {

SimKeys::SimKeys() : m_rsa(PKCCreate(0)) {}

SimKeys::~SimKeys() {
    if (m_rsa)
        PKCDestroy(m_rsa);
}

// Starts the random state afresh, then feeds it system random bytes for as long as the API asks
// for more.
bool SimKeys::SeedState() {
    if (!m_rsa || !PKCRandomInit(m_rsa, m_state))
        return false;
    uint32_t needed = 0;
    while (PKCGetRandomBytesNeeded(m_rsa, needed, m_state) && needed > 0) {
        std::vector<uint8_t> bytes(needed);
        if (!CryptoRandom::SystemBytes(bytes.data(), bytes.size()))
            return false;
        PKCRandomUpdate(m_rsa, m_state, bytes.data(), needed);
    }
    return needed == 0;
}

const uint8_t* SimKeys::PublicKey() {
    // A failed attempt leaves the flag false, so the next call tries again.
    if (!m_havePair) {
        uint8_t parameters[RsaRecords::kParametersSize];
        RsaRecords::WriteParameters(parameters, 1024, 1);
        m_havePair = SeedState() && PKCGenerateKeys(m_rsa, m_public, m_private, parameters, m_state);
    }
    return m_havePair ? m_public : nullptr;
}

Bytes SimKeys::EncryptFor(const uint8_t* record, const Bytes& plain) {
    uint32_t size = 0;
    if (!SeedState())
        return {};
    PKCPublicEncrypt(m_rsa, plain.data(), static_cast<uint32_t>(plain.size()), nullptr, size, record, m_state);
    if (size == 0)
        return {};
    Bytes out(size);
    if (!PKCPublicEncrypt(m_rsa, plain.data(), static_cast<uint32_t>(plain.size()), out.data(), size, record,
                          m_state))
        return {};
    out.resize(size);
    return out;
}

Bytes SimKeys::Decrypt(const Bytes& data) {
    // Makes the pair if there is none yet, since m_private holds only zeros until then.
    if (!PublicKey())
        return {};
    uint32_t size = 0;
    PKCPrivateDecrypt(m_rsa, data.data(), static_cast<uint32_t>(data.size()), nullptr, size, m_private);
    if (size == 0)
        return {};
    Bytes out(size);
    if (!PKCPrivateDecrypt(m_rsa, data.data(), static_cast<uint32_t>(data.size()), out.data(), size, m_private))
        return {};
    out.resize(size);
    return out;
}

SimCipher::~SimCipher() {
    Reset();
}

void SimCipher::Reset() {
    if (m_handle)
        CipherDestroy(m_handle);
    // Clearing the handle prevents a second destroy and leaves Ready false if the next creation
    // fails.
    m_handle = 0;
}

bool SimCipher::MakeXor() {
    Reset();
    m_handle = CipherCreate(1, nullptr, 0);
    return m_handle != 0;
}

bool SimCipher::MakeSession(const Bytes& key) {
    Reset();
    m_handle = CipherCreate(0, key.data(), static_cast<uint32_t>(key.size()));
    return m_handle != 0;
}

bool SimCipher::Encrypt(const Bytes& in, Bytes& out) const {
    uint32_t size = 0;
    CipherEncrypt(m_handle, in.data(), static_cast<uint32_t>(in.size()), nullptr, size);
    // The two arguments must be different vectors, because this overwrites out with zeros before
    // the second call reads the input.
    out.assign(size, 0);
    if (size == 0)
        return in.empty();
    if (!CipherEncrypt(m_handle, in.data(), static_cast<uint32_t>(in.size()), out.data(), size))
        return false;
    out.resize(size);
    return true;
}

bool SimCipher::Decrypt(const Bytes& in, Bytes& out) const {
    uint32_t size = 0;
    CipherDecrypt(m_handle, in.data(), static_cast<uint32_t>(in.size()), nullptr, size);
    out.assign(size, 0);
    // A size of 0 counts as success only for empty input.
    if (size == 0)
        return in.empty();
    if (!CipherDecrypt(m_handle, in.data(), static_cast<uint32_t>(in.size()), out.data(), size))
        return false;
    out.resize(size);
    return true;
}

}  // namespace OnlineSim
