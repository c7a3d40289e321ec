#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

// A growable array of entries of one size, allocated through the engine's
// memory functions. Entry i lies at array + i * entrySize. Growing may move
// the array, so pointers into it last only until the next growth. Failures
// record the no-memory error of the engine core and answer null.
struct SList {
    uint8_t* array;
    int32_t count;      // entries in use
    int32_t capacity;   // entries allocated
    int32_t entrySize;  // bytes
};

// Capacity of a new list.
constexpr int32_t SListInitialCapacity = 20;

SList* SListCreate(int32_t entrySize, uint32_t hint);
// Forgets every entry; the storage stays.
void SListEmpty(SList* list);
// The entry after the last, growing by a quarter when full.
void* SListGetNewEntry(SList* list, uint32_t hint);
// The first of `count` new entries, growing by a quarter plus `count` when
// they would fill the array.
void* SListGetNewEntries(SList* list, int32_t count, uint32_t hint);
// Drops the last `count` entries (all of them when it holds fewer).
void SListRemoveEntries(SList* list, int32_t count);
// Null while the list holds no entry.
void* SListGetArray(const SList* list);
// No bound check.
void* SListGetEntry(const SList* list, int32_t index);
// One past the last entry.
void* SListGetEnd(const SList* list);
RwBool SListDestroy(SList* list);
// Frees the record and hands the array to the caller, who frees it with
// RwFree; an empty list's array is freed and null answered.
void* SListToArray(SList* list);
