#pragma once

#include "render/ext/ResourceManager.h"

#include <cstdint>
#include <memory>
#include <vector>

struct RwTexCoords;
struct RwTexture;
struct RwV3d;

namespace D3D9 {
class IDirect3DIndexBuffer9;
class IDirect3DVertexBuffer9;
class IDirect3DVertexDeclaration9;
}

namespace QNRw {
class CEffect;
class IEffects;
}

namespace ED {

class CModel;
class IResourceManager;

// One model of an ornamental batch: its geometry lies `copies` times in the
// batch's buffers, so one draw shows up to `copies` instances, each placed by
// its own four constant registers. Indices are relative to `baseVertex`,
// which every draw passes on, so a batch may hold more than 65,536 vertices.
struct SOrnamentalKind {
    enum Flag : uint32_t {
        FlagSurfaceHeight = 0x1,    // stands on the water where there is some
        FlagColorPortions = 0x2,
        FlagAlphaDistance = 0x4,    // the alpha-test pass draws only within the distance
        FlagOpaque = 0x10,          // the pass masks of the display logic
        FlagAlphaTest = 0x20,
        FlagAlphaBlend = 0x40,
    };

    uint32_t batchIndex = 0;
    uint32_t kindIndex = 0;
    RwTexture* texture = nullptr;  // the first material's, not owned
    uint32_t copies = 0;           // 1-20; 0 for a kind without geometry
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;       // of one copy
    uint32_t baseVertex = 0;
    uint32_t vertexCount = 0;      // of one copy
    uint32_t flags = 0;
    float radius = 0.0f;
    float lightPortion = 0.0f;
    float vertexPortion = 0.0f;
    float alphaDistanceSquared = 0.0f;
};

// One vertex of a batch's buffer, 36 bytes in the format 0x8116 (position,
// the instance slot as the colour-typed blend value, normal, u, v).
struct SOrnamentalVertex {
    float x, y, z;
    uint32_t slot;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(SOrnamentalVertex) == 36);

// The ornamental models of one effect: the entity types naming it, a kind per
// type (in the same order) and the Direct3D buffers holding their copies.
// Owns the buffers; the effect handle keeps a reference on the effect.
struct SOrnamentalBatch {
    SOrnamentalBatch() = default;
    // Releases the batch (ReleaseOrnamentalBatch).
    ~SOrnamentalBatch();
    SOrnamentalBatch(const SOrnamentalBatch&) = delete;
    SOrnamentalBatch& operator=(const SOrnamentalBatch&) = delete;

    uint32_t index = 0;
    uint32_t effectId = 0;
    QN::TResourcePtr<QNRw::CEffect*> effect;
    D3D9::IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    D3D9::IDirect3DIndexBuffer9* indexBuffer = nullptr;
    // The copies' layout for the effect's vertex shader, which places each
    // copy by its constants; null where the device runs no vertex shaders.
    // A batch whose effect has no vertex shader sets the vertex format.
    D3D9::IDirect3DVertexDeclaration9* declaration = nullptr;
    std::vector<uint32_t> entityTypes;
    std::vector<SOrnamentalKind> kinds;
    // Where each kind's model record is, to unlink it on release.
    std::vector<CModel*> models;
    bool prepared = false;
    bool ignoreNormals = false;
    uint32_t sortKey = 0;
};

// Where a batch finds the model record of an entity type; null when none.
class IOrnamentalModels {
public:
    virtual ~IOrnamentalModels() = default;
    virtual CModel* GetModelOfType(uint32_t entityType) = 0;
};

// One draw of `count` instances of a kind.
struct SOrnamentalDraw {
    int32_t baseVertex = 0;
    uint32_t minIndex = 0;
    uint32_t vertexCount = 0;
    uint32_t startIndex = 0;
    uint32_t primitiveCount = 0;
};

// A geometry's vertex arrays as IsSameVertex compares them; normals may be null.
struct SVertexArrays {
    const RwV3d* positions = nullptr;
    const RwV3d* normals = nullptr;
    const RwTexCoords* uv = nullptr;
};

constexpr uint32_t OrnamentalMaxCopies = 20;
constexpr uint32_t OrnamentalVerticesPerDraw = 1024;
constexpr uint32_t OrnamentalFVF = 0x8116;
// The first vertex-shader constant register of the instances, four registers each.
constexpr uint32_t OrnamentalFirstRegister = 13;

// Clears the batch and takes the effect of `effectId` from `effects` (may be
// null): its "EffectProperty_IgnoreNormals" and sort key when it exists.
void InitOrnamentalBatch(SOrnamentalBatch& batch, uint32_t effectId, QNRw::IEffects* effects);
// Builds a kind per entity type and the buffers (none when nothing has
// geometry, or when the device is missing). Links each model record to its kind.
void PrepareOrnamentalBatch(SOrnamentalBatch& batch, uint32_t index, IOrnamentalModels& models);
// Unlinks the model records, releases the buffers, frees the kinds.
void ReleaseOrnamentalBatch(SOrnamentalBatch& batch);
// False unless the effect resolves, both buffers exist and the effect begins;
// then the format and both buffers are set.
bool BeginOrnamentalBatch(SOrnamentalBatch& batch);
void EndOrnamentalBatch(SOrnamentalBatch& batch);

// Not blended: opaque pass; blended: alpha-blend pass, and when alpha-tested
// also the alpha-test pass, distance-limited when `distanceSquared` is above 0.
void SetOrnamentalBlendMode(SOrnamentalKind& kind, bool blended, bool alphaTested, float distanceSquared);
// Either above 0: both in use, clamped to 0..1; else neither.
void SetOrnamentalColorPortions(SOrnamentalKind& kind, float light, float vertex);
// Positions, normals (when there are) and the first texture coordinates within 1e-5.
bool IsSameVertex(const SVertexArrays& arrays, uint32_t i, uint32_t j);

// How many copies one draw holds for a model of `vertices` welded vertices.
uint32_t OrnamentalCopiesPerDraw(uint32_t vertices);
// The draw of `count` instances of the kind (count at most its copies).
SOrnamentalDraw OrnamentalDrawOf(const SOrnamentalKind& kind, uint32_t count);

}  // namespace ED
