#pragma once

#include <cstdint>
#include <memory>

struct RwTexture;

namespace ED {

// A contiguous piece of a terrain mesh drawn in one call: vertices and
// indices of whole patches; the block mask ORs the visibility bits of the
// 8 x 8-cell blocks its patches lie in.
struct STerrainDrawRange {
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndex = 0;
    uint32_t triangleCount = 0;
    uint32_t blockMask = 0;

    bool IsEmpty() const { return triangleCount == 0; }
};

// The vertex and index storage of one terrain mesh. Vertices are 44 bytes
// (position, normal, diffuse colour, two texture-coordinate pairs); indices
// 16 bits, relative to the mesh's first vertex.
class ITerrainMeshStorage {
public:
    virtual ~ITerrainMeshStorage() = default;
    // True while the vertices must be written (never written, or dropped).
    virtual bool NeedsRefill() const = 0;
    // Write pointers for that many vertices or indices; null when the lock fails.
    virtual void* LockVertices(uint32_t count) = 0;
    virtual void UnlockVertices() = 0;
    virtual uint16_t* LockIndices(uint32_t count) = 0;
    virtual void UnlockIndices() = 0;
    // Draws the range as an indexed triangle list with the current states.
    virtual void Draw(const STerrainDrawRange& range) = 0;
};

// What the terrain regions draw through: the "LandscapeTerrain" effect the
// caller has begun, the device's states and the mesh storage.
class ITerrainRegionDevice {
public:
    // Effects whose snow passes draw the snow texture alone.
    static constexpr uint32_t ReplacingEffect = 0x01000000;

    virtual ~ITerrainRegionDevice() = default;
    // New, empty storage; null when none can be made.
    virtual std::unique_ptr<ITerrainMeshStorage> CreateStorage() = 0;
    // False without the effect; else its flags.
    virtual bool GetEffect(uint32_t& flags) = 0;
    // Begins the effect pass unless it is the current one.
    virtual void BeginPass(uint32_t pass) = 0;
    // Binds the texture (null unbinds) to the stage.
    virtual void SetTexture(uint32_t stage, RwTexture* texture) = 0;
    virtual void SetTextureFactor(uint32_t factor) = 0;
    // Switches fog and answers whether it was on.
    virtual bool SetFog(bool on) = 0;
    virtual void SetDestBlend(uint32_t blend) = 0;
};

}  // namespace ED
