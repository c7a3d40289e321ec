#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace QN {

// The key of a name: the name and its QN::HashPath (no case, "/" read as "\").
struct CIDKey {
    explicit CIDKey(const char* name);

    const char* name;  // not owned
    uint32_t hash;
};

// Maps names to small ids and back; id 0 means none. Names are compared
// without regard to case, with "/" and "\" the same. Ids run from 1 to
// GetCount() - 1; entry 0 is never used. Only AddID throws
// (QN::CInvalidIDException, for a conflicting or too large explicit id).
class IIDManager {
public:
    // Explicit ids at or above this are rejected: a data file must not make the table grow without bound.
    static constexpr uint32_t MaxID = 0xFFFFF;

    IIDManager();
    virtual ~IIDManager();
    IIDManager(const IIDManager&) = delete;
    IIDManager& operator=(const IIDManager&) = delete;

    // The id of the name; 0 for a null, empty or unknown name.
    uint32_t GetIDByName(const char* name) const;
    // The first id whose entry matches the key; 0 when none.
    uint32_t FindIndex(const CIDKey& key) const;
    // Enters the name; id 0 takes the next free id. Answers the name's id (0 for a null or
    // empty name). Throws QN::CInvalidIDException when the name has another id, the id is
    // taken by another name, or the id is above MaxID.
    uint32_t AddID(const char* name, uint32_t id);
    // The name of the id; null when the id is unused or not below the count.
    const char* GetNameByID(uint32_t id) const;
    // The number of entries, entry 0 included.
    uint32_t GetCount() const { return static_cast<uint32_t>(m_entries.size()); }

private:
    struct Entry {
        std::unique_ptr<char[]> name;  // null for an unused id
        uint32_t hash = 0;
    };

    uint32_t NextUnnamedID();

    uint32_t m_nextFreeId = 1;
    std::vector<Entry> m_entries;
    // Ids by name hash, ascending: keeps lookups fast in large lists.
    std::map<uint32_t, std::vector<uint32_t>> m_idsByHash;
};

// An ID manager that is destroyed through Release.
class IIDManagerEx : public IIDManager {
public:
    virtual void Release() = 0;
};

// The plain ID manager, destroyed through Release.
class CIDManagerEx : public IIDManagerEx {
public:
    // A new empty manager, owned by the caller, who ends it with Release.
    static CIDManagerEx* Create();
    void Release() override;
};

}  // namespace QN
