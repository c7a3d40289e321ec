/*
 * Maps a shader feature key to a device vertex shader and its register slots, building the shader
 * on a miss. A lookup tries the entry used last, then a binary search, and only then calls
 * RwD3D9GenerateVertexShader and inserts the result in key order. Entries shift inside one fixed
 * array on insertion and eviction, so positions and the `last` pointer hold only until the next
 * miss. A null shader is stored like a real one, so a feature set that failed to build is not
 * tried again while its entry stays.
 */
#include "render/core/d3d9/RwD3D9ShaderSupport.h"

#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"

#include <cstring>

using namespace D3D9;

namespace {

constexpr uint32_t CacheEntries = 256;

struct CacheEntry {
    uint32_t key;
    uint16_t stamp;
    IDirect3DVertexShader9* shader;
    RwD3D9ShaderSlots slots;
};

// Entries 0 to count-1 sorted by key, ascending.
struct RwD3D9ShaderCache {
    CacheEntry entries[CacheEntries];
    uint32_t count = 0;
    CacheEntry* last = nullptr;
};

RwD3D9ShaderCache g_cache;

uint16_t CurrentStamp() { return g_rwEngineInstance ? g_rwEngineInstance->renderFrame : 0; }

IDirect3DVertexShader9* Hit(CacheEntry& entry, RwD3D9ShaderSlots* slots) {
    entry.stamp = CurrentStamp();
    *slots = entry.slots;
    g_cache.last = &entry;
    return entry.shader;
}

// The position of the first key not below `key`.
uint32_t LowerBound(uint32_t key) {
    uint32_t low = 0, high = g_cache.count;
    while (low < high) {
        const uint32_t middle = (low + high) / 2;
        if (g_cache.entries[middle].key < key)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Drops the least recently used entry (the lowest position among equal stamps).
void Evict() {
    uint32_t oldest = 0;
    for (uint32_t i = 1; i < g_cache.count; ++i) {
        if (g_cache.entries[i].stamp < g_cache.entries[oldest].stamp)
            oldest = i;
    }
    if (g_cache.entries[oldest].shader)
        RwD3D9ReleaseObject(g_cache.entries[oldest].shader);
    // Closing the gap keeps the keys sorted. When the final entry is dropped the size is zero and
    // nothing moves.
    std::memmove(&g_cache.entries[oldest], &g_cache.entries[oldest + 1],
                 (g_cache.count - oldest - 1) * sizeof(CacheEntry));
    --g_cache.count;
}

}  // namespace

void RwD3D9ShaderCacheClear() {
    for (uint32_t i = 0; i < g_cache.count; ++i) {
        if (g_cache.entries[i].shader)
            RwD3D9ReleaseObject(g_cache.entries[i].shader);
    }
    g_cache.count = 0;
    g_cache.last = nullptr;
}

uint32_t RwD3D9ShaderCacheCount() { return g_cache.count; }

IDirect3DVertexShader9* RwD3D9GetCachedVertexShader(const RwD3D9ShaderFeatures* features,
                                                    RwD3D9ShaderSlots* slots) {
    const uint32_t key = features->Key();
    if (g_cache.last && g_cache.last->key == key)
        return Hit(*g_cache.last, slots);
    uint32_t at = LowerBound(key);
    if (at < g_cache.count && g_cache.entries[at].key == key)
        return Hit(g_cache.entries[at], slots);
    IDirect3DVertexShader9* shader = RwD3D9GenerateVertexShader(features, slots);
    if (g_cache.count == CacheEntries) {
        Evict();
        // Evict may have shifted entries below the insertion point: with `at` 10 and entry 3
        // dropped, the key now belongs at 9.
        at = LowerBound(key);
    }
    std::memmove(&g_cache.entries[at + 1], &g_cache.entries[at], (g_cache.count - at) * sizeof(CacheEntry));
    ++g_cache.count;
    g_cache.entries[at] = CacheEntry{key, CurrentStamp(), shader, *slots};
    // The moves above may have put another entry where `last` points, so it must be set again on
    // this path.
    g_cache.last = &g_cache.entries[at];
    return shader;
}

IDirect3DVertexShader9* RwD3D9ShaderMaterialCallBack(RpMaterial*, const RwD3D9ShaderFeatures* features,
                                                     RwD3D9ShaderSlots* slots) {
    return RwD3D9GetCachedVertexShader(features, slots);
}
