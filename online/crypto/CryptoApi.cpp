/*
 * Routes flat, handle-based calls to hash, generator, cipher and public-key objects. A create call
 * builds an object and gives it to its family's table, which answers with a number; later calls
 * look that number up and forward to the object if it is found. The four tables are globals with
 * no locking here, so callers on several threads must take turns. A table's registry comes and
 * goes with its contents, while its handle count runs on.
 */
#include "online/crypto/CryptoApi.h"

#include "online/PointerMap.h"
#include "online/crypto/CipherModule_Blowfish.h"
#include "online/crypto/CipherModule_GSXor.h"
#include "online/crypto/HashModules.h"
#include "online/crypto/PKCModule_RSA.h"
#include "online/crypto/PRNGModule_MGF1.h"
#include "online/crypto/XorConstantSetting.h"

#include <cstring>

namespace {

// One family's registry and its handle table. Handles count up and are not
// reused while live, so a stale handle does not reach a newer object until
// the 32-bit count wraps.
template <typename T>
class Family {
public:
    using Registry = clPointerMap<uint32_t, T*>;

    // Takes the object into the registry; 0 (and the object deleted) when
    // there is no object or no registry can be had.
    CryptoHandle Add(T* object) {
        // A create call can pass a factory's null result straight in: it becomes handle 0, and no
        // registry is made for it.
        if (!object)
            return 0;
        if (!m_registry)
            m_registry = new Registry;
        if (!m_registry) {
            delete object;
            return 0;
        }
        // Skips 0, which means no handle, and numbers still live after a wrap: from 0xFFFFFFFF the
        // count goes to 0, then 1, and on to 2 if 1 is taken.
        do
            ++m_last;
        while (m_last == 0 || m_registry->find(m_last) != m_registry->end());
        // The loop has shown the key to be free, so the insertion cannot be dropped as a
        // duplicate, which would leave the object without an owner.
        m_registry->emplace(m_last, object);
        return m_last;
    }

    T* Find(CryptoHandle handle) const {
        if (!m_registry || handle == 0)
            return nullptr;
        auto found = m_registry->find(handle);
        return found == m_registry->end() ? nullptr : found->second;
    }

    // A caller whose create failed must not pass its 0 on to here: that would end the objects of
    // every other user of the family.
    void Destroy(CryptoHandle handle) {
        if (!m_registry)
            return;
        if (handle != 0)
            m_registry->EraseKey(handle);
        if (handle == 0 || m_registry->empty()) {
            delete m_registry;
            m_registry = nullptr;
        }
    }

    bool Exists() const { return m_registry != nullptr; }

private:
    Registry* m_registry = nullptr;
    // Kept when the registry is deleted, so old handles do not match the first objects of the next
    // registry.
    uint32_t m_last = 0;
};

Family<HashAlgorithm> g_hashes;
Family<PRNGAlgorithm> g_generators;
Family<CryptoAlgorithm> g_ciphers;
Family<PKCAlgorithm> g_publicKeys;

// Gives null for an unknown kind or a refused key, which Add turns into handle 0. The XOR kind
// takes its constant from the settings and ignores both key arguments.
CryptoAlgorithm* NewCipher(uint32_t kind, const uint8_t* key, uint32_t keyLength) {
    if (kind == CipherModule_GSXor::kKind)
        return new CipherModule_GSXor(OnlineSettings::XorConstant());
    if (kind != CipherModule_Blowfish::kKind)
        return nullptr;
    CipherModule_Blowfish* cipher = new CipherModule_Blowfish;
    if (cipher && !cipher->SetKey(key, keyLength)) {
        delete cipher;
        return nullptr;
    }
    return cipher;
}

}  // namespace

CryptoHandle HashCreate(uint32_t kind) {
    return g_hashes.Add(NewHashModule(kind));
}

// The hash sees one continuous message: "abc" with a count of 2 hashes as "abcabc". A count of 0
// feeds nothing and still answers true.
bool HashUpdate(CryptoHandle handle, const uint8_t* data, uint32_t length, uint32_t count) {
    HashAlgorithm* hash = g_hashes.Find(handle);
    if (!hash || hash->GetState() != 0)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!hash->Update(data, length))
            return false;
    return true;
}

// The state is checked first because the digest of a finished hash stays readable in the object;
// without the check a second call would succeed. A null `digest` still finishes the hash, so
// HashReset is needed before it can be fed again.
bool HashFinal(CryptoHandle handle, uint8_t* digest) {
    HashAlgorithm* hash = g_hashes.Find(handle);
    if (!hash || hash->GetState() != 0)
        return false;
    hash->Final();
    return hash->GetDigest(digest);
}

bool HashReset(CryptoHandle handle) {
    HashAlgorithm* hash = g_hashes.Find(handle);
    return hash && hash->Reset();
}

void HashDestroy(CryptoHandle handle) {
    g_hashes.Destroy(handle);
}

CryptoHandle PRNGCreate(uint32_t kind, uint32_t hashKind, const uint8_t* seed, uint32_t seedLength) {
    if (kind != PRNGModule_MGF1::kKind)
        return 0;
    return g_generators.Add(PRNGModule_MGF1::Create(hashKind, seed, seedLength));
}

// There is no result to report a dead handle: the caller then gets a buffer of zeros, so it must
// check its handle beforehand.
void PRNGGenerate(CryptoHandle handle, uint8_t* out, uint32_t length) {
    if (!out || length == 0)
        return;
    std::memset(out, 0, length);
    if (PRNGAlgorithm* generator = g_generators.Find(handle))
        generator->GetBytes(out, length);
}

void PRNGDestroy(CryptoHandle handle) {
    g_generators.Destroy(handle);
}

CryptoHandle CipherCreate(uint32_t kind, const uint8_t* key, uint32_t keyLength) {
    return g_ciphers.Add(NewCipher(kind, key, keyLength));
}

// Leaves `outLength` untouched when the handle is not live; a caller that relies on it must set it
// itself in that case.
bool CipherEncrypt(CryptoHandle handle, const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength) {
    CryptoAlgorithm* cipher = g_ciphers.Find(handle);
    return cipher && cipher->Encrypt(in, length, out, outLength);
}

bool CipherDecrypt(CryptoHandle handle, const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength) {
    CryptoAlgorithm* cipher = g_ciphers.Find(handle);
    return cipher && cipher->Decrypt(in, length, out, outLength);
}

void CipherDestroy(CryptoHandle handle) {
    g_ciphers.Destroy(handle);
}

CryptoHandle PKCCreate(uint32_t kind) {
    if (kind != PKCModule_RSA::kKind)
        return 0;
    return g_publicKeys.Add(new PKCModule_RSA);
}

bool PKCGenerateKeys(CryptoHandle handle, uint8_t* publicKey, uint8_t* privateKey, const uint8_t* parameters,
                     uint8_t* randomState) {
    PKCAlgorithm* pkc = g_publicKeys.Find(handle);
    return pkc && pkc->GenerateKeys(publicKey, privateKey, parameters, randomState);
}

bool PKCPublicEncrypt(CryptoHandle handle, const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength,
                      const uint8_t* publicKey, uint8_t* randomState) {
    PKCAlgorithm* pkc = g_publicKeys.Find(handle);
    return pkc && pkc->PublicEncrypt(data, length, out, outLength, publicKey, randomState);
}

bool PKCPrivateDecrypt(CryptoHandle handle, const uint8_t* data, uint32_t length, uint8_t* out, uint32_t& outLength,
                       const uint8_t* privateKey) {
    PKCAlgorithm* pkc = g_publicKeys.Find(handle);
    return pkc && pkc->PrivateDecrypt(data, length, out, outLength, privateKey);
}

bool PKCRandomInit(CryptoHandle handle, uint8_t* randomState) {
    PKCAlgorithm* pkc = g_publicKeys.Find(handle);
    return pkc && pkc->RandomInit(randomState);
}

bool PKCRandomUpdate(CryptoHandle handle, uint8_t* randomState, const uint8_t* bytes, uint32_t length) {
    PKCAlgorithm* pkc = g_publicKeys.Find(handle);
    return pkc && pkc->RandomUpdate(randomState, bytes, length);
}

bool PKCRandomFinal(CryptoHandle handle, uint8_t* randomState) {
    PKCAlgorithm* pkc = g_publicKeys.Find(handle);
    return pkc && pkc->RandomFinal(randomState);
}

// `count` is written only when the handle is live and the module accepts the state, so it must not
// be read after a false result.
bool PKCGetRandomBytesNeeded(CryptoHandle handle, uint32_t& count, const uint8_t* randomState) {
    PKCAlgorithm* pkc = g_publicKeys.Find(handle);
    return pkc && pkc->GetRandomBytesNeeded(count, randomState);
}

void PKCDestroy(CryptoHandle handle) {
    g_publicKeys.Destroy(handle);
}

bool HashRegistryExists() {
    return g_hashes.Exists();
}

bool PRNGRegistryExists() {
    return g_generators.Exists();
}

bool CipherRegistryExists() {
    return g_ciphers.Exists();
}

bool PKCRegistryExists() {
    return g_publicKeys.Exists();
}
