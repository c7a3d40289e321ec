#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct RpAtomic;
struct RpClump;
struct RtDict;

namespace ED {

struct SModelProps;
struct SOrnamentalKind;

// Where a model's doodad decal lies on the ground, in terrain cells and
// texture coordinates; the terrain decals compute it from the doodad atomic.
struct SDoodadDecalDescription {
    uint32_t cellsAcross = 0;
    uint32_t cellsDown = 0;
    float uMin = 0.0f;
    float vMax = 0.0f;
    float uMax = 0.0f;
    float vMin = 0.0f;
};

// A model record: the engine clump read from "Data\Graphics\Models\<name>.dff",
// which display entities clone, and what its configuration entry and the
// file made of it. Owns the clump.
class CModel {
public:
    enum Flag : uint32_t {
        FlagEmitters = 0x1,
        FlagShareShadowRaster = 0x2,
        FlagAnimated = 0x4,
        FlagNoShadow = 0x8,
        FlagAlphaBlending = 0x10,
        FlagAlphaBlendingTwo = 0x20,
        FlagOnePassDistance = 0x40,
        FlagOffLogicList = 0x80,
        FlagTerrainColor = 0x100,
        FlagSurfaceHeight = 0x200,
        FlagHierarchyCut = 0x400,
        FlagHighQualityOnly = 0x800,
    };

    explicit CModel(RpClump* clump) : m_clump(clump) {}
    // Destroys the clump, the UV-animation dictionary and the decal description.
    ~CModel();
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;

    RpClump* GetClump() const { return m_clump; }
    void SetClump(RpClump* clump) { m_clump = clump; }
    // Takes the dictionary the model's UV animations were read from.
    void SetUVAnimDictionary(RtDict* dictionary);
    RtDict* GetUVAnimDictionary() const { return m_uvDictionary; }
    // Null when the model has no doodad decal.
    const SDoodadDecalDescription* GetDoodadDecal() const { return m_doodadDecal.get(); }
    void SetDoodadDecal(std::unique_ptr<SDoodadDecalDescription> decal) { m_doodadDecal = std::move(decal); }

    RpAtomic* firstAtomic = nullptr;  // the clump's, not owned

    uint32_t flags = 0;
    float radius = 0.0f;
    float height = 0.0f;
    float onePassDistanceSquared = 0.0f;
    float terrainLightPortion = 0.0f;
    float terrainVertexPortion = 0.0f;
    float selectionOffsetX = 0.0f;
    float selectionOffsetY = 0.0f;
    float selectionRadius = 0.0f;
    uint32_t selectionTexture = 0;  // an index of the engine's texture handles, 0 for none
    uint32_t defaultAnimation = 0;
    std::string name;
    // The model's kind in an ornamental batch; null unless it is one (not owned).
    SOrnamentalKind* ornamentalKind = nullptr;

private:
    RpClump* m_clump;
    RtDict* m_uvDictionary = nullptr;
    std::unique_ptr<SDoodadDecalDescription> m_doodadDecal;
};

// Both at most 0: no terrain tint, both portions 0; else the tint with each
// portion clamped to 0..1 (not a number: 0).
void SetTerrainColorPortions(CModel& model, float light, float vertex);

// "cb_" or "pb_" in any case: the model casts occlusion.
bool HasOcclusionPrefix(const char* name);

// The configured radius when above 0, the model's at 0, a multiple of the
// model's when below 0.
float SelectionRadius(float configured, float radius);

// What a frame's user property makes of its atomic.
enum class EDecalKind { None, Decal, Doodad };
EDecalKind DecalKindOf(const char* userProperty);

// The flags a static (not animated) model takes from its configuration.
uint32_t StaticModelFlags(const SModelProps& props);

}  // namespace ED
