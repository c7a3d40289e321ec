/*
 * Packs the models of a batch into one vertex buffer and one 16-bit index buffer, each model
 * repeated several times so that a single draw call can show several instances.
 * InitOrnamentalBatch picks the effect and empties the list of entity types; once the types are
 * filled in, PrepareOrnamentalBatch welds each model's geometry, gathers the copies in scratch
 * arrays and uploads them. Drawing then goes through BeginOrnamentalBatch, OrnamentalDrawOf for
 * each kind, and EndOrnamentalBatch. Models point back into the batch's kinds, so
 * ReleaseOrnamentalBatch has to clear those pointers before the kinds go away.
 */
#include "display/ornamental/OrnamentalBatch.h"

#include "core/Log.h"
#include "display/Model.h"
#include "platform/devices/d3d9/D3D9.h"
#include "platform/devices/d3dx9/D3DXEffect.h"
#include "render/core/RpGeometry.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Effect.h"
#include "render/ext/Effects.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace ED {

namespace {

// Absolute, per component. From 128 upward neighbouring floats lie further apart than this, so
// there only equal values match.
constexpr float WeldTolerance = 1e-5f;
constexpr size_t ScratchReserve = 16384;
// Indices of a kind are 16-bit and relative to its base vertex.
constexpr uint32_t MaxKindVertices = 65535;

// A NaN is near nothing, not even itself, since the comparison is then false.
bool Near(float a, float b) {
    return std::fabs(a - b) <= WeldTolerance;
}

bool SameVector(const RwV3d& a, const RwV3d& b) {
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z);
}

// What a kind is built from; empty when the geometry cannot give one.
struct SKindGeometry {
    // All pointers here are borrowed from the model, which must stay alive while the kind is
    // built.
    const RpGeometry* geometry = nullptr;
    SVertexArrays arrays;
    RwTexture* texture = nullptr;
};

// Takes only the first atomic, its first morph target and its first texture coordinate set. On
// false `out` is untouched. Missing normals or a missing texture do not fail the model; they stay
// null.
bool UsableGeometry(const CModel* model, SKindGeometry& out) {
    const RpAtomic* atomic = model ? model->firstAtomic : nullptr;
    const RpGeometry* geometry = atomic ? atomic->geometry : nullptr;
    if (!geometry || geometry->numTriangles <= 0 || !geometry->triangles || geometry->numVertices <= 0 ||
        geometry->numTexCoordSets < 1 || !geometry->texCoords[0] || geometry->numMorphTargets < 1 ||
        !geometry->morphTarget || !geometry->morphTarget[0].verts)
        return false;
    out.geometry = geometry;
    out.arrays.positions = geometry->morphTarget[0].verts;
    out.arrays.normals = geometry->morphTarget[0].normals;
    out.arrays.uv = geometry->texCoords[0];
    // One texture serves the whole kind, so the first material decides even when the triangles use
    // several.
    if (geometry->matList.numMaterials > 0 && geometry->matList.materials && geometry->matList.materials[0])
        out.texture = geometry->matList.materials[0]->texture;
    return true;
}

// The triangle corners merged into unique vertices: `unique` holds the
// geometry's vertex index of each, `indices` the corners as unique numbers.
// A unique vertex is the first (in corner order) that a corner matches.
class CWelder {
public:
    // Keeps a reference to `arrays`, which must outlive the welder.
    explicit CWelder(const SVertexArrays& arrays, uint32_t vertices) : m_arrays(arrays), m_merged(vertices, Unset) {}

    // False when a triangle names a vertex outside the geometry; `unique` and `indices` are then
    // partly filled and must be thrown away.
    bool Weld(const RpGeometry& geometry, std::vector<uint32_t>& unique, std::vector<uint32_t>& indices) {
        indices.reserve(size_t(geometry.numTriangles) * 3);
        for (int32_t t = 0; t < geometry.numTriangles; ++t) {
            for (uint16_t corner : geometry.triangles[t].vertIndex) {
                if (corner >= m_merged.size())
                    return false;
                indices.push_back(Merge(corner, unique));
            }
        }
        return true;
    }

private:
    // Larger than any real number, so in Merge the first matching candidate always beats it.
    static constexpr uint32_t Unset = 0xFFFFFFFFu;

    // Not a number matches nothing, but must not disorder the map.
    static float Key(float x) { return std::isnan(x) ? 0.0f : x; }

    // Compares only with vertices already kept, so matches do not chain: with x at 0, 0.000008 and
    // 0.000016, the second merges into the first, but the third is 0.000016 away from it and
    // becomes a new vertex.
    uint32_t Merge(uint32_t vertex, std::vector<uint32_t>& unique) {
        if (m_merged[vertex] != Unset)
            return m_merged[vertex];
        // Candidates lie within the tolerance in x; the first unique one that matches wins.
        const float x = Key(m_arrays.positions[vertex].x);
        uint32_t found = Unset;
        // The map is ordered by x and not by unique number, so the whole range is searched to find
        // the lowest number.
        for (auto it = m_byX.lower_bound(x - WeldTolerance); it != m_byX.end() && it->first <= x + WeldTolerance; ++it)
            if (it->second < found && IsSameVertex(m_arrays, vertex, unique[it->second]))
                found = it->second;
        if (found == Unset) {
            found = static_cast<uint32_t>(unique.size());
            unique.push_back(vertex);
            m_byX.emplace(x, found);
        }
        // Remembered for later corners that use the same vertex. Without this a vertex with a NaN
        // coordinate would be added again for each corner, as it does not even match itself.
        m_merged[vertex] = found;
        return found;
    }

    const SVertexArrays& m_arrays;
    std::vector<uint32_t> m_merged;
    std::multimap<float, uint32_t> m_byX;
};

// Shared by all kinds of a batch; a kind's baseVertex and firstIndex are positions in these arrays
// and so in the final buffers.
struct SScratch {
    std::vector<SOrnamentalVertex> vertices;
    std::vector<uint16_t> indices;
};

// The copies are identical except for their number k, which tells a vertex shader which instance a
// vertex belongs to. Ignoring normals affects only what is written here; welding still compares
// them.
void AppendCopies(const SKindGeometry& source, bool ignoreNormals, const std::vector<uint32_t>& unique,
                  uint32_t copies, SScratch& scratch) {
    for (uint32_t k = 0; k < copies; ++k) {
        for (uint32_t vertex : unique) {
            const RwV3d& p = source.arrays.positions[vertex];
            // The normal starts as +z and keeps that value when normals are ignored or absent.
            SOrnamentalVertex out{p.x, p.y, p.z, k, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
            if (!ignoreNormals && source.arrays.normals) {
                const RwV3d& n = source.arrays.normals[vertex];
                out.nx = n.x;
                out.ny = n.y;
                out.nz = n.z;
            }
            out.u = source.arrays.uv[vertex].u;
            out.v = source.arrays.uv[vertex].v;
            scratch.vertices.push_back(out);
        }
    }
}

// Measured from the model's origin, not from the centre of its vertices: a farthest vertex at (3,
// 4, 0) gives 5. Squares are compared so that one root is enough.
float RadiusOf(const SVertexArrays& arrays, const std::vector<uint32_t>& unique) {
    float largest = 0.0f;
    for (uint32_t vertex : unique) {
        const RwV3d& p = arrays.positions[vertex];
        largest = std::max(largest, p.x * p.x + p.y * p.y + p.z * p.z);
    }
    return largest > 0.0f ? std::sqrt(largest) : 0.0f;
}

// Every early return comes before anything is appended to the scratch, so a model that cannot be
// used leaves the kind unbuilt and the other kinds' offsets intact.
void BuildKind(SOrnamentalKind& kind, CModel* model, bool ignoreNormals, SScratch& scratch) {
    SKindGeometry source;
    if (!UsableGeometry(model, source))
        return;
    std::vector<uint32_t> unique;
    std::vector<uint32_t> welded;
    CWelder welder(source.arrays, static_cast<uint32_t>(source.geometry->numVertices));
    if (!welder.Weld(*source.geometry, unique, welded))
        return;
    const auto m = static_cast<uint32_t>(unique.size());
    // The limit applies to each kind and not to the batch, because the base vertex is added at
    // draw time.
    if (m > MaxKindVertices) {
        QN::Log("Ornamental items: model \"%s\" has %u vertices, more than %u; it is not drawn\n",
                model->name.c_str(), m, MaxKindVertices);
        return;
    }
    const uint32_t copies = OrnamentalCopiesPerDraw(m);
    // Both offsets must be read before the copies are appended.
    const auto first = static_cast<uint32_t>(scratch.indices.size());
    const auto base = static_cast<uint32_t>(scratch.vertices.size());
    AppendCopies(source, ignoreNormals, unique, copies, scratch);
    // Copy k's indices are shifted by k * m: with 24 vertices, corner 5 of copy 2 becomes 53. The
    // cast needs copies * m to fit 16-bit indices, which rests on OrnamentalCopiesPerDraw.
    for (uint32_t k = 0; k < copies; ++k)
        for (uint32_t index : welded)
            scratch.indices.push_back(static_cast<uint16_t>(index + k * m));

    kind.texture = source.texture;
    kind.copies = copies;
    kind.firstIndex = first;
    // Index and vertex counts are those of one copy; OrnamentalDrawOf multiplies them.
    kind.indexCount = static_cast<uint32_t>(welded.size());
    kind.baseVertex = base;
    kind.vertexCount = m;
    kind.radius = RadiusOf(source.arrays, unique);
    if (model->flags & CModel::FlagSurfaceHeight)
        kind.flags |= SOrnamentalKind::FlagSurfaceHeight;
    SetOrnamentalBlendMode(kind, (model->flags & CModel::FlagAlphaBlending) != 0,
                           (model->flags & CModel::FlagAlphaBlendingTwo) != 0, model->onePassDistanceSquared);
    SetOrnamentalColorPortions(kind, model->terrainLightPortion, model->terrainVertexPortion);
    // Points into the batch's vector of kinds, which must not be resized from here on. If two
    // types share a model, the later kind wins.
    model->ornamentalKind = &kind;
}

template <class Buffer>
void Release(Buffer*& buffer) {
    // Nulls the caller's pointer, so a second release does nothing.
    if (buffer)
        buffer->Release();
    buffer = nullptr;
}

// Copies `bytes` into the locked buffer; a failed lock releases it.
template <class Buffer>
void Fill(Buffer*& buffer, const void* data, size_t bytes) {
    void* locked = nullptr;
    // Zero offset and size lock the whole buffer. After a failure the pointer is null, which keeps
    // BeginOrnamentalBatch from drawing the batch.
    if (buffer->Lock(0, 0, &locked, 0) < 0 || !locked) {
        Release(buffer);
        return;
    }
    std::memcpy(locked, data, bytes);
    buffer->Unlock();
}

// The copies' vertex layout for the vertex shader of the batch's effect;
// none where the device runs no vertex shaders.
void CreateCopyDeclaration(SOrnamentalBatch& batch) {
    const D3D9::D3DCAPS9* caps = RwD3D9GetCaps();
    if (!caps || caps->VertexShaderVersion < D3D9::D3DVS_VERSION(1, 1))
        return;
    // Offsets must follow SOrnamentalVertex: position at 0, the 4-byte copy number at 12, normal
    // at 16, texture coordinates at 28.
    static constexpr D3D9::D3DVERTEXELEMENT9 Elements[] = {
        {0, 0, D3D9::D3DDECLTYPE_FLOAT3, D3D9::D3DDECLMETHOD_DEFAULT, D3D9::D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3D9::D3DDECLTYPE_D3DCOLOR, D3D9::D3DDECLMETHOD_DEFAULT, D3D9::D3DDECLUSAGE_BLENDINDICES, 0},
        {0, 16, D3D9::D3DDECLTYPE_FLOAT3, D3D9::D3DDECLMETHOD_DEFAULT, D3D9::D3DDECLUSAGE_NORMAL, 0},
        {0, 28, D3D9::D3DDECLTYPE_FLOAT2, D3D9::D3DDECLMETHOD_DEFAULT, D3D9::D3DDECLUSAGE_TEXCOORD, 0},
        D3D9::D3DDECL_END()};
    if (!RwD3D9CreateVertexDeclarationCached(Elements, &batch.declaration)) {
        batch.declaration = nullptr;
        QN::Log("Ornamental items: the copies' vertex declaration could not be made; they are drawn without it\n");
    }
}

// Whether the effect's current technique places the copies by a vertex shader of its own.
bool EffectPlacesCopies(QNRw::CEffect& effect) {
    // Looks only at the first pass of the technique.
    D3DX9::ID3DXEffect* d3dx = effect.GetD3DXEffect();
    if (!d3dx)
        return false;
    D3DX9::D3DXPASS_DESC pass;
    return D3D9::SUCCEEDED(d3dx->GetPassDesc(d3dx->GetPass(d3dx->GetCurrentTechnique(), 0), &pass)) &&
           pass.pVertexShaderFunction;
}

void CreateBuffers(SOrnamentalBatch& batch, const SScratch& scratch) {
    D3D9::IDirect3DDevice9* device = RwD3D9GetDevice();
    // The scratch is empty when no model of the batch could be used; the batch then stays without
    // buffers.
    if (!device || scratch.vertices.empty() || scratch.indices.empty())
        return;
    const size_t vertexBytes = scratch.vertices.size() * sizeof(SOrnamentalVertex);
    const size_t indexBytes = scratch.indices.size() * sizeof(uint16_t);
    // Managed buffers are restored by Direct3D after a device reset, so they need no refilling.
    if (device->CreateVertexBuffer(static_cast<D3D9::UINT>(vertexBytes), 0, OrnamentalFVF, D3D9::D3DPOOL_MANAGED,
                                   &batch.vertexBuffer, nullptr) >= 0 &&
        batch.vertexBuffer)
        Fill(batch.vertexBuffer, scratch.vertices.data(), vertexBytes);
    if (device->CreateIndexBuffer(static_cast<D3D9::UINT>(indexBytes), D3D9::D3DUSAGE_WRITEONLY, D3D9::D3DFMT_INDEX16,
                                  D3D9::D3DPOOL_MANAGED, &batch.indexBuffer, nullptr) >= 0 &&
        batch.indexBuffer)
        Fill(batch.indexBuffer, scratch.indices.data(), indexBytes);
    // Checked again because Fill may have released either buffer.
    if (batch.vertexBuffer && batch.indexBuffer)
        CreateCopyDeclaration(batch);
}

}  // namespace

SOrnamentalBatch::~SOrnamentalBatch() {
    ReleaseOrnamentalBatch(*this);
}

// Clears the entity types, so they must be added after this call and before
// PrepareOrnamentalBatch, which also relies on ignoreNormals being set here.
void InitOrnamentalBatch(SOrnamentalBatch& batch, uint32_t effectId, QNRw::IEffects* effects) {
    ReleaseOrnamentalBatch(batch);
    batch.entityTypes.clear();
    batch.effect.Release();
    batch.ignoreNormals = false;
    batch.sortKey = 0;
    batch.effectId = effectId;
    if (!effects)
        return;
    batch.effect = effects->GetHandleAt(effectId);
    if (const QNRw::CEffect* effect = batch.effect.Get()) {
        batch.ignoreNormals = effect->GetBoolParameter("EffectProperty_IgnoreNormals", false);
        batch.sortKey = static_cast<uint32_t>(effect->GetPriority());
    }
}

void PrepareOrnamentalBatch(SOrnamentalBatch& batch, uint32_t index, IOrnamentalModels& models) {
    // Must come first, as it resets `prepared` and `index`.
    ReleaseOrnamentalBatch(batch);
    batch.prepared = true;
    batch.index = index;
    SScratch scratch;
    scratch.vertices.reserve(ScratchReserve);
    scratch.indices.reserve(ScratchReserve);
    // Sized once before any kind is built, so that the pointers models receive stay valid. Entry i
    // of kinds, models and entityTypes belong together.
    batch.kinds.assign(batch.entityTypes.size(), SOrnamentalKind{});
    batch.models.assign(batch.entityTypes.size(), nullptr);
    for (size_t i = 0; i < batch.entityTypes.size(); ++i) {
        SOrnamentalKind& kind = batch.kinds[i];
        kind.batchIndex = index;
        kind.kindIndex = static_cast<uint32_t>(i);
        CModel* model = models.GetModelOfType(batch.entityTypes[i]);
        batch.models[i] = model;
        if (model)
            BuildKind(kind, model, batch.ignoreNormals, scratch);
    }
    CreateBuffers(batch, scratch);
}

void ReleaseOrnamentalBatch(SOrnamentalBatch& batch) {
    // Only pointers that still lead to this batch are cleared, since another kind may have claimed
    // the model since. This needs both vectors intact, so it precedes their clearing, and the
    // models must still exist.
    for (size_t i = 0; i < batch.models.size(); ++i)
        if (CModel* model = batch.models[i]; model && model->ornamentalKind == &batch.kinds[i])
            model->ornamentalKind = nullptr;
    batch.models.clear();
    Release(batch.vertexBuffer);
    Release(batch.indexBuffer);
    if (batch.declaration)
        RwD3D9ReleaseVertexDeclaration(batch.declaration);
    batch.declaration = nullptr;
    batch.kinds.clear();
    batch.index = 0;
    // The entity types and the effect are kept, so the batch can be prepared again.
    batch.prepared = false;
}

// The buffers are tested before the effect begins, so false means that nothing was begun and
// EndOrnamentalBatch must not follow.
bool BeginOrnamentalBatch(SOrnamentalBatch& batch) {
    QNRw::CEffect* effect = batch.effect.Get();
    if (!effect || !batch.vertexBuffer || !batch.indexBuffer || !effect->Begin())
        return false;
    // Asked after the effect has begun. Without a vertex shader in the pass, the fixed vertex
    // format is used instead.
    if (batch.declaration && EffectPlacesCopies(*effect))
        RwD3D9SetVertexDeclarationCached(batch.declaration);
    else
        RwD3D9SetFVFCached(OrnamentalFVF);
    RwD3D9SetStreamSourceCached(0, batch.vertexBuffer, 0, sizeof(SOrnamentalVertex));
    RwD3D9SetIndicesCached(batch.indexBuffer);
    return true;
}

void EndOrnamentalBatch(SOrnamentalBatch& batch) {
    if (QNRw::CEffect* effect = batch.effect.Get())
        effect->End();
}

// Opaque and blended exclude each other, and the alpha test counts only with blending. Blended and
// tested with 400 sets blend, test and distance flags and keeps 400, a distance of 20; with 0 the
// distance flag stays off.
void SetOrnamentalBlendMode(SOrnamentalKind& kind, bool blended, bool alphaTested, float distanceSquared) {
    kind.flags &= ~uint32_t(SOrnamentalKind::FlagOpaque | SOrnamentalKind::FlagAlphaTest |
                            SOrnamentalKind::FlagAlphaBlend | SOrnamentalKind::FlagAlphaDistance);
    kind.alphaDistanceSquared = 0.0f;
    if (!blended) {
        kind.flags |= SOrnamentalKind::FlagOpaque;
        return;
    }
    kind.flags |= SOrnamentalKind::FlagAlphaBlend;
    if (!alphaTested)
        return;
    kind.flags |= SOrnamentalKind::FlagAlphaTest;
    if (distanceSquared > 0.0f) {
        kind.flags |= SOrnamentalKind::FlagAlphaDistance;
        kind.alphaDistanceSquared = distanceSquared;
    }
}

// One positive portion is enough to set the flag, and both are then clamped: 1.5 and -0.2 become 1
// and 0.
void SetOrnamentalColorPortions(SOrnamentalKind& kind, float light, float vertex) {
    if (light > 0.0f || vertex > 0.0f) {
        kind.flags |= SOrnamentalKind::FlagColorPortions;
        kind.lightPortion = std::clamp(light, 0.0f, 1.0f);
        kind.vertexPortion = std::clamp(vertex, 0.0f, 1.0f);
        return;
    }
    kind.flags &= ~uint32_t(SOrnamentalKind::FlagColorPortions);
    kind.lightPortion = 0.0f;
    kind.vertexPortion = 0.0f;
}

// Normals count only if the geometry has them; texture coordinates always do, so vertices along a
// texture seam stay separate.
bool IsSameVertex(const SVertexArrays& arrays, uint32_t i, uint32_t j) {
    if (!SameVector(arrays.positions[i], arrays.positions[j]))
        return false;
    if (arrays.normals && !SameVector(arrays.normals[i], arrays.normals[j]))
        return false;
    return Near(arrays.uv[i].u, arrays.uv[j].u) && Near(arrays.uv[i].v, arrays.uv[j].v);
}

// As many whole copies as fit the vertex limit, capped at OrnamentalMaxCopies but at least one,
// even for a model above the limit. Zero vertices also give one, avoiding a division by zero.
uint32_t OrnamentalCopiesPerDraw(uint32_t vertices) {
    const uint32_t q = vertices == 0 ? 1 : OrnamentalVerticesPerDraw / vertices;
    return q == 0 ? 1 : std::min(q, OrnamentalMaxCopies);
}

// Draws the first `count` copies, which lie one after another from firstIndex; `count` must not
// exceed the kind's copies. With 24 vertices, 36 indices and a count of 3, this gives 72 vertices
// and 12 * 3 = 36 triangles.
SOrnamentalDraw OrnamentalDrawOf(const SOrnamentalKind& kind, uint32_t count) {
    SOrnamentalDraw draw;
    draw.baseVertex = static_cast<int32_t>(kind.baseVertex);
    // Relative to the base vertex, and copy 0 starts right there.
    draw.minIndex = 0;
    draw.vertexCount = kind.vertexCount * count;
    draw.startIndex = kind.firstIndex;
    draw.primitiveCount = kind.indexCount / 3 * count;
    return draw;
}

}  // namespace ED
