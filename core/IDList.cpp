/*
 * Keeps named ids in an intrusive doubly linked list and fills them from an ID manager. Entries
 * link themselves in at the head on construction and out on destruction, so the list owns none of
 * them. Resolving may be repeated, since it starts each time by setting the ids to 0.
 */
#include "core/IDList.h"

#include "core/IDManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace QN {

namespace {

// Bounds every walk, also over a list damaged into a cycle.
constexpr uint32_t MaxWalk = 16777216;

}  // namespace

CStaticIDList::~CStaticIDList() {
    UnlinkAll();
}

void CStaticIDList::UnlinkAll() {
    // Unlink moves m_first on to the next entry, which is what advances this loop.
    for (uint32_t n = 0; m_first && n < MaxWalk; ++n) {
        m_first->Unlink();
    }
}

CStaticIDEntry::CStaticIDEntry(CStaticIDList& list, const char* name) : m_name(name), m_list(&list) {
    m_next = list.m_first;
    if (m_next) {
        m_next->m_previous = this;
    }
    list.m_first = this;
}

CStaticIDEntry::~CStaticIDEntry() {
    Unlink();
}

void CStaticIDEntry::Unlink() {
    // An entry already released by its list stops here, so list and entries may be destroyed in
    // either order.
    if (!m_list) {
        return;
    }
    if (m_previous) {
        m_previous->m_next = m_next;
    } else {
        m_list->m_first = m_next;
    }
    if (m_next) {
        m_next->m_previous = m_previous;
    }
    m_previous = m_next = nullptr;
    m_list = nullptr;
}

void ResolveStaticIDList(CStaticIDList& list, IIDManager* manager, uint32_t flags) {
    // Sorting this copy leaves the links alone, and the ids are cleared even when there is no
    // manager.
    std::vector<CStaticIDEntry*> entries;
    uint32_t n = 0;
    for (CStaticIDEntry* entry = list.First(); entry && n < MaxWalk; entry = entry->m_next, ++n) {
        entry->m_id = 0;
        entries.push_back(entry);
    }
    if (!manager) {
        return;
    }
    if (flags & ResolveAddNames) {
        // New ids are handed out in name order: the same in every build and link order.
        std::stable_sort(entries.begin(), entries.end(), [](const CStaticIDEntry* a, const CStaticIDEntry* b) {
            return std::strcmp(a->m_name ? a->m_name : "", b->m_name ? b->m_name : "") < 0;
        });
        for (CStaticIDEntry* entry : entries) {
            entry->m_id = manager->AddID(entry->m_name, 0);
        }
        return;
    }
    for (CStaticIDEntry* entry : entries) {
        entry->m_id = manager->GetIDByName(entry->m_name);
    }
}

}  // namespace QN
