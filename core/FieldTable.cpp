#include "core/FieldTable.h"

#include <cstring>
#include <vector>

#include "core/Object.h"

namespace QN {

uint32_t GetObjectClassId(const void* object) {
    return object ? static_cast<const IObject*>(object)->GetClassIdentifier() : 0;
}

const CFieldInfo* FindFieldInfo(const CFieldInfo* table, const char* name) {
    if (!table || !name) {
        return nullptr;
    }
    for (const CFieldInfo* row = table; !row->IsEnd(); ++row) {
        if (row->name) {
            if (std::strcmp(row->name, name) == 0) {
                return row;
            }
        } else if (row->subTable) {
            if (const CFieldInfo* found = FindFieldInfo(row->subTable, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

namespace {

using U32Vector = std::vector<uint32_t>;

struct U32VectorIterator {
    U32Vector* container;
    size_t position;
    bool started;
};

void* U32VectorAdd(void* container) {
    auto& vector = *static_cast<U32Vector*>(container);
    vector.push_back(0);
    return &vector.back();
}

void* U32VectorCreateIterator(void* container) {
    return new U32VectorIterator{static_cast<U32Vector*>(container), 0, false};
}

bool U32VectorNext(void* iterator) {
    auto& it = *static_cast<U32VectorIterator*>(iterator);
    if (!it.started) {
        it.started = true;
    } else if (it.position < it.container->size()) {
        ++it.position;
    }
    return it.position < it.container->size();
}

void* U32VectorCurrent(void* iterator) {
    auto& it = *static_cast<U32VectorIterator*>(iterator);
    return it.started && it.position < it.container->size() ? &(*it.container)[it.position] : nullptr;
}

void U32VectorDestroyIterator(void* iterator) {
    delete static_cast<U32VectorIterator*>(iterator);
}

void U32VectorAfterAdd(void*) {}

uint32_t U32VectorSize(const void* container) {
    return static_cast<uint32_t>(static_cast<const U32Vector*>(container)->size());
}

constexpr CFieldListHandler U32VectorListHandler = {
    &U32VectorAdd,  nullptr,          &U32VectorCreateIterator, &U32VectorNext, &U32VectorCurrent,
    &U32VectorDestroyIterator, &U32VectorAfterAdd, &U32VectorSize,
};

}  // namespace

const CFieldListHandler* GetU32VectorListHandler() {
    return &U32VectorListHandler;
}

}  // namespace QN
