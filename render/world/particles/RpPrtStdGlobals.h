#pragma once

#include "render/world/particles/RpPrtStd.h"

#include <cstdint>

// The plug-in's engine-wide state: the rings of tables and classes, the
// set-up and table callbacks, the embed flag, the version of the atomic
// extension being read, the two scratch buffers and the offset caches.
struct RpPrtStdGlobals {
    RpPrtStdPropertyTable* tables = nullptr;  // ring heads: the newest
    RpPrtStdEmitterClass* emitterClasses = nullptr;
    RpPrtStdParticleClass* particleClasses = nullptr;
    RpPrtStdEClassSetupCallBack emitterSetup = nullptr;
    RpPrtStdPClassSetupCallBack particleSetup = nullptr;
    RpPrtStdPropTabCallBack tableRead = nullptr;
    RpPrtStdPropTabCallBack tableDestroy = nullptr;
    int32_t embed = 1;
    int32_t version = 0;         // of the atomic extension being read, else 0
    bool readingAtomic = false;  // an atomic extension is being read
    uint8_t* scratch[2] = {nullptr, nullptr};
    uint32_t scratchSize[2] = {0, 0};
    const RpPrtStdPropertyTable* emitterCacheTable = nullptr;
    const RpPrtStdPropertyTable* particleCacheTable = nullptr;
    int32_t emitterCache[RpPrtStdCachedIds] = {};
    int32_t particleCache[RpPrtStdCachedIds] = {};
};

RpPrtStdGlobals& RpPrtStdState();

// Scratch buffer `which` (0 or 1) of at least `bytes`; null when it could not grow.
uint8_t* RpPrtStdScratch(int32_t which, uint32_t bytes);
// Frees the scratch buffers and forgets the caches.
void RpPrtStdReleaseScratch();
// Forgets a table that is being destroyed.
void RpPrtStdForgetTable(const RpPrtStdPropertyTable* table);

// Circular singly linked rings whose head is the newest member; walks start
// at the head's successor, so members come in the order they were added.
template <typename T>
void RpPrtStdRingAdd(T*& head, T* item) {
    if (!head) {
        item->next = item;
    } else {
        item->next = head->next;
        head->next = item;
    }
    head = item;
}

template <typename T>
void RpPrtStdRingRemove(T*& head, T* item) {
    if (!head)
        return;
    T* before = head;
    while (before->next != item) {
        before = before->next;
        if (before == head)
            return;  // not a member
    }
    if (before == item) {
        head = nullptr;
    } else {
        before->next = item->next;
        if (head == item)
            head = before;
    }
    item->next = nullptr;
}
