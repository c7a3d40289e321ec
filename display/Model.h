#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct RpClump;

namespace ED {

struct SModelProps;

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
    ~CModel();
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;

    RpClump* GetClump() const { return m_clump; }

    uint32_t flags = 0;
    float radius = 0.0f;
    float height = 0.0f;
    float onePassDistanceSquared = 0.0f;
    float terrainLightPortion = 0.0f;
    float terrainVertexPortion = 0.0f;
    float selectionOffsetX = 0.0f;
    float selectionOffsetY = 0.0f;
    float selectionRadius = 0.0f;
    uint32_t defaultAnimation = 0;
    std::string name;

private:
    RpClump* m_clump;
};

// Loads the model of that name; null (logged) for a name that is not one
// path component or a file that cannot be read. Never throws.
std::unique_ptr<CModel> LoadModel(const char* name);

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
