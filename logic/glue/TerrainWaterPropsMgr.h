#pragma once

#include "logic/engine/Landscape.h"
#include "logic/glue/PropsMgrInterfaces.h"
#include "logic/interfaces/DisplayTables.h"
#include "logic/interfaces/GlueIDManagers.h"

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

// Terrain records by terrain type id, entry 0 always present; beside them
// the blocking bytes the engine's landscape reads (types below EGL::TerrainTypeCount).
struct CTerrainLogicTable {
    QN::IIDManager* ids = nullptr;
    std::vector<CTerrainLogicRecord> records;
    EGL::CTerrainTypeLogicProps engineBytes[EGL::TerrainTypeCount] = {};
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

// Whether each water type freezes, by water type id; beside it the bytes the
// engine's landscape reads (1 = freezes, so can be walked on when frozen).
struct CWaterLogicTable {
    QN::IIDManager* ids = nullptr;
    std::vector<bool> freezes;
    uint8_t engineBytes[EGL::WaterTypeCount] = {};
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
