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
    std::map<uint32_t, IObject*> objects;                         // made from keyed records
    std::set<uint8_t*> keySlots;                                  // pointer slots that hold a key
    std::set<std::pair<const CFieldListHandler*, void*>> keyLists;  // containers whose elements hold keys
    std::set<uint8_t*> inlineSlots;                               // pointer slots given an inline object
};

}  // namespace QN
