#pragma once

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/interfaces/DisplayEntityProps.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The display tables the type-property databases (logic/glue) load and hand
// to the display through its start record: entity, effect, terrain and water
// types as the display draws them. The databases own them.
namespace GGlue {

// Display props of the entity types by type id (entry 0 holds defaults).
struct CEntitiesDisplayTable {
    QN::IIDManager* ids = nullptr;
    std::vector<ED::CDisplayEntityProps*> props;  // owned by the database
};

// The effect display table: display props by effect type id, entry 0 included.
struct CEffectsDisplayTable {
    QN::IIDManager* ids = nullptr;
    std::vector<std::unique_ptr<ED::CEffectProps>> props;
};

// The display part of a terrain type.
struct CTerrainDisplayRecord {
    int32_t priority = 0;
    uint32_t baseTexture = 0;         // terrain texture ids, registering
    uint32_t transitionsTexture = 0;
    uint32_t snowTexture = 0;
    int32_t quads = 0;
    uint8_t color[4] = {0, 0, 0, 255};  // "R", "G", "B", "A"
    std::string replacementTerrainType;
    bool transitionsColorModulate = false;
};

// Terrain display records by terrain type id, entry 0 always present.
struct CTerrainDisplayTable {
    std::string transitionTexture;
    std::string snowTransitionTexture;
    QN::IIDManager* ids = nullptr;
    QN::IIDManager* textureIds = nullptr;
    std::vector<CTerrainDisplayRecord> records;
};

// The display part of a water type.
struct CWaterDisplayRecord {
    uint8_t color[4] = {255, 255, 255, 255};  // "Blue", "Green", "Red", "Alpha"
    float transparencyFactor = 0.01f;
    float transparencyOffset = 0.0f;
    float transparencyMin = 0.25f;
    float transparencyMax = 0.75f;
    bool drawShoreWave = false;
    bool freezes = false;
    uint32_t iceBaseTexture = 0;    // terrain texture ids, registering
    uint32_t iceDetailTexture = 0;
    // Derived after reading.
    float factorByteScale = 0.0f;
    int32_t offsetByte = 0;
    int32_t minimumByte = 0;
    int32_t maximumByte = 0;

    CWaterDisplayRecord() { Derive(); }
    // Alpha 0 and the byte forms of the transparency values.
    void Derive();
};

struct CShoreWaveKeyFrame {
    float pos = 0.0f;
    float alpha = 0.0f;
    float scale = 0.0f;
};

struct CShoreWave {
    std::string texName;
    float animDuration = 0.0f;
    std::vector<CShoreWaveKeyFrame> keyFrames;
};

// The water display: the shared water settings, the shore waves and the
// records by water type id.
struct CWaterDisplayTable {
    uint32_t reflectionRasterSize = 0;
    float waterFlowSpeed = 0.0f;
    std::string bumpTexName;
    int32_t bumpTexNum = 0;
    float animDuration = 0.0f;
    std::string skyTexName;
    std::vector<CShoreWaveKeyFrame> keyFrames;
    std::unique_ptr<QN::CIDManagerEx, QN::CReleaseDeleter> shoreWaveIds;
    std::vector<CShoreWave> shoreWaves;  // by shore wave id
    QN::IIDManager* ids = nullptr;
    std::vector<CWaterDisplayRecord> records;
};

}  // namespace GGlue
