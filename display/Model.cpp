/*
 * Turns configuration values, names and user properties into the flags, radii and portions a model
 * record stores, and tears the record down. Only the destructor and the dictionary setter deal
 * with ownership; the rest are free functions without shared state. A null name or property is
 * answered with false or no decal.
 */
#include "display/Model.h"

#include "core/Log.h"
#include "display/ModelsProps.h"
#include "render/world/fs/RtDict.h"
#include "render/world/objects/RpClump.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace ED {

namespace {

constexpr const char* DecalKey = "decal=";

// Stops at a terminator both strings share, and a shorter string already differs at its own, so
// neither is read past its end: "dec" against "decal=" fails at index 3.
bool EqualNoCase(const char* a, const char* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
        if (!a[i])
            return true;
    }
    return true;
}

float Portion(float value) {
    // std::clamp would pass a NaN through, so it is caught first.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

}  // namespace

void SetTerrainColorPortions(CModel& model, float light, float vertex) {
    // NaN does not count as "at most 0": NaN and 0 turn the tint on with both portions 0.
    if (!(light > 0.0f) && !(vertex > 0.0f) && !std::isnan(light) && !std::isnan(vertex)) {
        model.flags &= ~CModel::FlagTerrainColor;
        model.terrainLightPortion = 0.0f;
        model.terrainVertexPortion = 0.0f;
        return;
    }
    model.flags |= CModel::FlagTerrainColor;
    model.terrainLightPortion = Portion(light);
    model.terrainVertexPortion = Portion(vertex);
}

bool HasOcclusionPrefix(const char* name) {
    if (!name || !name[0] || !name[1])
        return false;
    const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return (first == 'c' || first == 'p') && (name[1] == 'b' || name[1] == 'B') && name[2] == '_';
}

float SelectionRadius(float configured, float radius) {
    if (configured > 0.0f)
        return configured;
    // A configured -1.5 with a model radius of 2 gives 3.
    return configured < 0.0f ? -configured * radius : radius;
}

EDecalKind DecalKindOf(const char* userProperty) {
    const size_t keyLength = std::strlen(DecalKey);
    if (!userProperty || !EqualNoCase(userProperty, DecalKey, keyLength))
        return EDecalKind::None;
    const char* value = userProperty + keyLength;
    // The length check makes the match exact: "decal=Doodad" is a doodad, while "decal=doodad2"
    // and a bare "decal=" are plain decals.
    return std::strlen(value) == 6 && EqualNoCase(value, "doodad", 6) ? EDecalKind::Doodad : EDecalKind::Decal;
}

uint32_t StaticModelFlags(const SModelProps& props) {
    uint32_t flags = 0;
    if (!props.castShadow)
        flags |= CModel::FlagNoShadow;
    if (props.shareShadowRaster)
        flags |= CModel::FlagShareShadowRaster;
    if (props.useAlphaBlending) {
        flags |= CModel::FlagAlphaBlending | CModel::FlagAlphaBlendingTwo;
        if (props.onePassAlphaBlendingDistance * props.onePassAlphaBlendingDistance > 0.0f)
            flags |= CModel::FlagOnePassDistance;
    }
    if (props.alphaBlendHighQualityOnly)
        flags |= CModel::FlagHighQualityOnly;
    if (props.useSurfaceHeight)
        flags |= CModel::FlagSurfaceHeight;
    return flags;
}

CModel::~CModel() {
    // The clump goes before the dictionary its UV animations came from.
    if (m_clump)
        RpClumpDestroy(m_clump);
    SetUVAnimDictionary(nullptr);
}

void CModel::SetUVAnimDictionary(RtDict* dictionary) {
    // Setting the dictionary already held must not destroy it.
    if (m_uvDictionary && m_uvDictionary != dictionary)
        RtDictDestroy(m_uvDictionary);
    m_uvDictionary = dictionary;
}

}  // namespace ED
