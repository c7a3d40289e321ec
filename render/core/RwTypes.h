#pragma once

#include <cstddef>
#include <cstdint>

// Basic types shared by every module of the rendering engine.

// A truth value of the engine: 0 false, any other value true.
using RwBool = int32_t;

// A link of a circular doubly linked list. An empty list's head links to itself.
struct RwLLLink {
    RwLLLink* next;
    RwLLLink* prev;
};

// The head of a circular list of RwLLLink.
struct RwLinkList {
    RwLLLink link;
};

inline void RwLinkListInitialize(RwLinkList* list) {
    list->link.next = &list->link;
    list->link.prev = &list->link;
}

inline bool RwLinkListEmpty(const RwLinkList* list) {
    return list->link.next == &list->link;
}

// Inserts `link` right after the head.
inline void RwLinkListAddLLLink(RwLinkList* list, RwLLLink* link) {
    link->next = list->link.next;
    link->prev = &list->link;
    list->link.next->prev = link;
    list->link.next = link;
}

inline void RwLLLinkRemove(RwLLLink* link) {
    link->prev->next = link->next;
    link->next->prev = link->prev;
}

// The record that holds `link` as its member `member`.
#define RW_LINK_OWNER(link, type, member) \
    (reinterpret_cast<type*>(reinterpret_cast<char*>(link) - offsetof(type, member)))
