#pragma once

#include "render/core/RwTypes.h"

#include <cstddef>
#include <cstdint>

// The engine's memory functions. All engine memory goes through the four
// functions of the current engine instance, so the host may supply its own
// allocator. A hint is a 32-bit word: bits 0-15 the allocating module (a plugin
// id or a small object-kind number), bits 16-23 a lifetime class (1 released
// before the allocating operation returns, 3 lives with an object, 4 lives as
// long as the engine or one of its modules), bit 24 set on reallocation. The
// platform's functions, installed when none are given, ignore the hint.
struct RwMemoryFunctions {
    void* (*allocate)(size_t size, uint32_t hint);
    void (*free)(void* block);
    void* (*reallocate)(void* block, size_t size, uint32_t hint);
    void* (*allocateZeroed)(size_t count, size_t size);
};

constexpr uint32_t RwHintLifetimeFunction = 0x10000;
constexpr uint32_t RwHintLifetimeObject = 0x30000;
constexpr uint32_t RwHintLifetimeEngine = 0x40000;
constexpr uint32_t RwHintReallocation = 0x1000000;

// Opens the free-list module, then installs `functions` (null: the platform's)
// in the current instance. RwEngineInit calls it (opening the module again
// forgets the lists alive); answers true.
RwBool RwEngineSetMemoryFunctions(const RwMemoryFunctions* functions);

// Shorthands for the current instance's memory functions.
void* RwMalloc(size_t size, uint32_t hint);
void RwFree(void* block);
void* RwRealloc(void* block, size_t size, uint32_t hint);
void* RwCalloc(size_t count, size_t size);
