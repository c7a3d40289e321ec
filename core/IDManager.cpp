/*
 * Keeps names in a vector indexed by id and, beside it, a map from name hash to ids. A lookup by
 * name takes the ids under its hash and compares the names themselves; a lookup by id is a plain
 * index. AddID fills both structures together, so they stay in step.
 */
#include "core/IDManager.h"

#include "core/Exception.h"
#include "core/Hash.h"

#include <algorithm>
#include <cstring>

namespace QN {

namespace {

constexpr size_t ReservedEntries = 64;

bool SameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (PathChar(*a) != PathChar(*b)) {
            return false;
        }
    }
    // At least one name has ended here; they match only if both have, so abc is not abcd.
    return *a == *b;
}

}  // namespace

// Hash 0 stands for a null or empty name; FindIndex and AddID test it before they touch the name.
CIDKey::CIDKey(const char* keyName) : name(keyName), hash(keyName && *keyName ? HashPath(keyName) : 0) {}

IIDManager::IIDManager() {
    m_entries.reserve(ReservedEntries);
    m_entries.emplace_back();
}

IIDManager::~IIDManager() = default;

uint32_t IIDManager::GetIDByName(const char* name) const {
    return FindIndex(CIDKey(name));
}

uint32_t IIDManager::FindIndex(const CIDKey& key) const {
    if (key.hash == 0 || m_entries.size() < 2) {
        return 0;
    }
    auto bucket = m_idsByHash.find(key.hash);
    if (bucket == m_idsByHash.end()) {
        return 0;
    }
    for (uint32_t id : bucket->second) {
        if (SameName(m_entries[id].name.get(), key.name)) {
            return id;
        }
    }
    return 0;
}

const char* IIDManager::GetNameByID(uint32_t id) const {
    return id < m_entries.size() ? m_entries[id].name.get() : nullptr;
}

// Gives the first unnamed id from m_nextFreeId on, or the count when there is no gap, which tells
// AddID to append.
uint32_t IIDManager::NextUnnamedID() {
    for (uint32_t id = m_nextFreeId; id < m_entries.size(); ++id) {
        if (!m_entries[id].name) {
            m_nextFreeId = id;
            return id;
        }
    }
    return GetCount();
}

uint32_t IIDManager::AddID(const char* name, uint32_t id) {
    const CIDKey key(name);
    if (key.hash == 0) {
        return 0;
    }
    if (const uint32_t existing = FindIndex(key)) {
        if (id == 0 || id == existing) {
            return existing;
        }
        throw CInvalidIDException();
    }
    bool appended = false;
    if (id == 0) {
        id = NextUnnamedID();
        appended = id == GetCount();
    } else if (id > MaxID || (id < m_entries.size() && m_entries[id].name)) {
        throw CInvalidIDException();
    }
    // An explicit id may leave a gap: id 5 in a new manager makes 6 entries, and 1 to 4 go to
    // later names added with id 0.
    if (id >= m_entries.size()) {
        m_entries.resize(static_cast<size_t>(id) + 1);
    }
    const size_t length = std::strlen(name);
    Entry& entry = m_entries[id];
    entry.name = std::make_unique<char[]>(length + 1);
    std::memcpy(entry.name.get(), name, length + 1);
    entry.hash = key.hash;
    std::vector<uint32_t>& ids = m_idsByHash[key.hash];
    ids.insert(std::upper_bound(ids.begin(), ids.end(), id), id);
    if (appended) {
        // Every entry from the next free id up to this one is named and names are never
        // removed, so the next search may start behind it: the same ids, and filling a long
        // list stays linear.
        m_nextFreeId = id + 1;
    }
    return id;
}

CIDManagerEx* CIDManagerEx::Create() {
    return new CIDManagerEx();
}

void CIDManagerEx::Release() {
    delete this;
}

}  // namespace QN

