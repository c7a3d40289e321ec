#pragma once

#include <cstdint>

namespace QN {

class IIDManager;
class CStaticIDEntry;

// The head of a list of named ids that code declares as static objects and
// that ResolveStaticIDList fills from an ID manager once the data is loaded.
// Declare a head as a function-local static so that it exists before the
// first entry links into it:
//   QN::CStaticIDList& EffectNames() { static QN::CStaticIDList list; return list; }
//   static QN::CStaticIDEntry s_ice(EffectNames(), "LandscapeIce");
class CStaticIDList {
public:
    CStaticIDList() = default;
    ~CStaticIDList();
    CStaticIDList(const CStaticIDList&) = delete;
    CStaticIDList& operator=(const CStaticIDList&) = delete;

    CStaticIDEntry* First() const { return m_first; }
    // Unlinks every entry (their ids stay as they are).
    void UnlinkAll();

private:
    friend class CStaticIDEntry;
    CStaticIDEntry* m_first = nullptr;
};

// A named id; 0 until resolved, and 0 for a name the manager does not know.
class CStaticIDEntry {
public:
    // Links the entry at the head of the list.
    CStaticIDEntry(CStaticIDList& list, const char* name);
    ~CStaticIDEntry();
    CStaticIDEntry(const CStaticIDEntry&) = delete;
    CStaticIDEntry& operator=(const CStaticIDEntry&) = delete;

    uint32_t GetID() const { return m_id; }
    operator uint32_t() const { return m_id; }
    const char* GetName() const { return m_name; }
    CStaticIDEntry* Next() const { return m_next; }

private:
    friend class CStaticIDList;
    friend void ResolveStaticIDList(CStaticIDList& list, IIDManager* manager, uint32_t flags);
    void Unlink();

    uint32_t m_id = 0;
    const char* m_name;
    CStaticIDList* m_list;
    CStaticIDEntry* m_previous = nullptr;
    CStaticIDEntry* m_next = nullptr;
};

// Flag of ResolveStaticIDList: enter unknown names into the manager instead of answering 0.
inline constexpr uint32_t ResolveAddNames = 2;

// Sets every entry's id to 0, then, with a manager, to the manager's id of its
// name (with ResolveAddNames: AddID(name, 0), taking the names in name order
// so that the ids do not depend on the order of static initialisation).
void ResolveStaticIDList(CStaticIDList& list, IIDManager* manager, uint32_t flags = 0);

}  // namespace QN
