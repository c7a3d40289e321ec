/*
 * Keeps each list in two blocks, the record and its entry array, so the record's address stays put
 * while the array moves. New entries are counted at once but handed out as raw storage, so the
 * caller must fill them before anything reads them. The array grows but never shrinks.
 */
#include "render/world/fs/SList.h"

#include "render/core/RwError.h"
#include "render/core/RwMemory.h"

namespace {

void RecordNoMemory() {
    const RwError error = {RwPluginIdEngineCore, RwErrNoMemory};
    RwErrorSet(&error);
}

// Resizes the array to `capacity` entries; the list is unchanged on failure.
bool Grow(SList* list, int32_t capacity, uint32_t hint) {
    // Widened before multiplying, so a large list does not overflow 32-bit arithmetic.
    const size_t bytes = size_t(capacity) * size_t(list->entrySize);
    // Kept in a local until checked, since a failed reallocation leaves the old array in use.
    void* array = RwRealloc(list->array, bytes, hint | RwHintReallocation);
    if (!array) {
        RecordNoMemory();
        return false;
    }
    list->array = static_cast<uint8_t*>(array);
    list->capacity = capacity;
    return true;
}

}  // namespace

SList* SListCreate(int32_t entrySize, uint32_t hint) {
    auto* list = static_cast<SList*>(RwMalloc(sizeof(SList), hint));
    if (!list) {
        RecordNoMemory();
        return nullptr;
    }
    const size_t bytes = size_t(SListInitialCapacity) * size_t(entrySize);
    list->array = static_cast<uint8_t*>(RwMalloc(bytes, hint | RwHintReallocation));
    if (!list->array) {
        RwFree(list);
        RecordNoMemory();
        return nullptr;
    }
    list->count = 0;
    list->capacity = SListInitialCapacity;
    list->entrySize = entrySize;
    return list;
}

void SListEmpty(SList* list) {
    list->count = 0;
}

void* SListGetNewEntry(SList* list, uint32_t hint) {
    // Capacities run 20, 25, 31, 38; the quarter is rounded down.
    if (list->count >= list->capacity && !Grow(list, list->capacity + list->capacity / 4, hint))
        return nullptr;
    return list->array + size_t(list->count++) * size_t(list->entrySize);
}

void* SListGetNewEntries(SList* list, int32_t count, uint32_t hint) {
    // Grows even on an exact fit: 15 entries plus 5 reach the capacity of 20, which becomes 30.
    if (list->count + count >= list->capacity &&
        !Grow(list, list->capacity + list->capacity / 4 + count, hint))
        return nullptr;
    void* first = list->array + size_t(list->count) * size_t(list->entrySize);
    list->count += count;
    return first;
}

void SListRemoveEntries(SList* list, int32_t count) {
    // Removing more than the list holds empties it rather than leaving a
    // negative count that the next new entry would be written below.
    list->count = count < list->count ? list->count - count : 0;
}

void* SListGetArray(const SList* list) {
    return list->count == 0 ? nullptr : list->array;
}

void* SListGetEntry(const SList* list, int32_t index) {
    return list->array + size_t(index) * size_t(list->entrySize);
}

// Just a position to stop at; in a full list it lies past the storage.
void* SListGetEnd(const SList* list) {
    return SListGetEntry(list, list->count);
}

RwBool SListDestroy(SList* list) {
    if (list->array && list->capacity != 0)
        RwFree(list->array);
    RwFree(list);
    return 1;
}

// The count goes with the record, so the caller must note it beforehand.
void* SListToArray(SList* list) {
    uint8_t* array = list->array;
    const bool empty = list->count == 0;
    RwFree(list);
    if (!empty)
        return array;
    RwFree(array);
    return nullptr;
}
