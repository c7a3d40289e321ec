#pragma once

#include "logic/engine/Landscape.h"
#include "logic/glue/GlueIDManagers.h"
#include "logic/glue/PropsMgrInterfaces.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace GGlue {

struct CTerrainLogicRecord {
    bool blocked = false;       // "Blocked"
    bool buildBlocked = false;  // "BuildBlocked"
    float walkModifier = 1.0f;  // "WalkModifier"
};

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

// Terrain records by terrain type id, entry 0 always present; beside them
// the blocking bytes the engine's landscape reads (types below EGL::TerrainTypeCount).
struct CTerrainLogicTable {
    QN::IIDManager* ids = nullptr;
    std::vector<CTerrainLogicRecord> records;
    EGL::CTerrainTypeLogicProps engineBytes[EGL::TerrainTypeCount] = {};
};

struct CTerrainDisplayTable {
    std::string transitionTexture;
    std::string snowTransitionTexture;
    QN::IIDManager* ids = nullptr;
    QN::IIDManager* textureIds = nullptr;
    std::vector<CTerrainDisplayRecord> records;
};

// The terrain types of "Terrain.xml"; each load numbers the types and the
// terrain textures afresh.
class CTerrainPropsMgr final : public ITerrainPropsMgr {
public:
    CTerrainPropsMgr();
    void Release() override { delete this; }
    QN::IIDManager* GetIDManager() const override { return m_typeIds.get(); }
    QN::IIDManager* GetTextureIDManager() const override { return m_textureIds.get(); }
    const CTerrainLogicTable* GetLogicProps() const override { return &m_logic; }
    const CTerrainDisplayTable* GetDisplayProps() const override { return &m_display; }
    void Load(const char* file) override;
    ~CTerrainPropsMgr() override;

private:
    CPublishedIDs m_typeIds;
    CPublishedIDs m_textureIds;
    CTerrainLogicTable m_logic;
    CTerrainDisplayTable m_display;
};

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

// Whether each water type freezes, by water type id; beside it the bytes the
// engine's landscape reads (1 = freezes, so can be walked on when frozen).
struct CWaterLogicTable {
    QN::IIDManager* ids = nullptr;
    std::vector<bool> freezes;
    uint8_t engineBytes[EGL::WaterTypeCount] = {};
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

// The water types of "Water.xml"; read after the terrain, whose texture ids
// the ice textures join.
class CGlueWaterPropsMgr final : public IGlueWaterPropsMgr {
public:
    CGlueWaterPropsMgr();
    void Release() override { delete this; }
    QN::IIDManager* GetIDManager() const override { return m_typeIds.get(); }
    const CWaterLogicTable* GetLogicProps() const override { return &m_logic; }
    const CWaterDisplayTable* GetDisplayProps() const override { return &m_display; }
    void Load(const char* file) override;
    ~CGlueWaterPropsMgr() override;

private:
    CPublishedIDs m_typeIds;
    CWaterLogicTable m_logic;
    CWaterDisplayTable m_display;
};

}  // namespace GGlue
