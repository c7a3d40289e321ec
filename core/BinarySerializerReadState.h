#pragma once

#include "core/BinarySerializer.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace QN {

// What one read keeps until its pointers are fixed up.
struct CBinarySerializer::ReadState {
    const CFieldInfo* rootTable = nullptr;
    IObject* rootObject = nullptr;  // set when the root is known to be an object
    void* rootData = nullptr;       // a root given as a structure, until it is known whether it is an object
    bool rootRead = false;
    bool hasRootKey = false;
    uint32_t rootKey = 0;
    uint32_t currentKey = 0;          // the key of the object being read
    std::set<uint32_t> copyKeys;      // mode 0: keys a pointer took already
    std::map<uint32_t, IObject*> objects;                         // made from keyed records
    // A container whose elements hold keys (pointers, or structures with pointers): walked once
    // the segment is read, because a container may move its elements while it grows.
    struct KeyList {
        const CDataChunk* stored;
        const CFieldInfo* row;
        uint32_t owner;
    };
    // Pointer slots outside containers that hold a key, with the key of the object they belong to.
    // Walked in address order: each slot is set on its own, so the order changes nothing.
    std::map<uint8_t*, uint32_t> keySlots;
    std::map<void*, KeyList> keyLists;
    uint32_t elementDepth = 0;  // > 0 while a container's element is read
    uint64_t elementsLeft = 0;  // container elements the rest of the read may make
    std::set<uint8_t*> inlineSlots;                               // pointer slots given an inline object
};

}  // namespace QN
