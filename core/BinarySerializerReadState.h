#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "core/BinarySerializer.h"

namespace QN {

// What one read keeps until its pointers are fixed up.
struct CBinarySerializer::ReadState {
    const CFieldInfo* rootTable = nullptr;
    IObject* rootObject = nullptr;  // set only when the root is an object
    bool rootRead = false;
    bool hasRootKey = false;
    uint32_t rootKey = 0;
    uint32_t currentKey = 0;          // the key of the object being read
    std::set<uint32_t> copyKeys;      // mode 0: keys a pointer took already
    std::map<uint32_t, IObject*> objects;                         // made from keyed records
    // Pointer slots that hold a key, and containers whose elements hold keys, each with the key
    // of the object they belong to.
    std::map<uint8_t*, uint32_t> keySlots;
    std::map<std::pair<const CFieldListHandler*, void*>, uint32_t> keyLists;
    std::set<uint8_t*> inlineSlots;                               // pointer slots given an inline object
};

}  // namespace QN
