#pragma once

#include "display/VisibleRegionGrid.h"
#include "display/terrain/TerrainTextures.h"

#include <cstdint>
#include <vector>

struct RwTexture;

namespace QN {
class IIDManager;
}

namespace ED {

// Engine textures by the ids of a name list: an id is added by name (the
// table grows to hold it) and its texture loaded or unloaded on request.
// The name list is not owned; the textures are.
class CTextureSetByNameId {
public:
    // A null list names nothing: every id is 0.
    explicit CTextureSetByNameId(QN::IIDManager* names,
                                 ITerrainTextureReader& reader = GetEngineTerrainTextureReader());
    ~CTextureSetByNameId();
    CTextureSetByNameId(const CTextureSetByNameId&) = delete;
    CTextureSetByNameId& operator=(const CTextureSetByNameId&) = delete;

    // The name's id, entered when new; 0 for a null or empty name.
    uint32_t AddByName(const char* name);
    // Reads the id's texture unless it is loaded, unknown or unnamed.
    void Load(uint32_t id);
    void Unload(uint32_t id);
    void UnloadAll();
    // Null for an id beyond the table or not loaded.
    RwTexture* Get(uint32_t id) const { return id < m_textures.size() ? m_textures[id] : nullptr; }

private:
    QN::IIDManager* m_names;
    ITerrainTextureReader& m_reader;
    std::vector<RwTexture*> m_textures;
};

// The display globals' pair: the textures by name id of the terrain texture
// names and the grid of the regions seen this frame.
class CTextureSetAndRegionGrid {
public:
    explicit CTextureSetAndRegionGrid(QN::IIDManager* names) : m_textures(names) {}

    CTextureSetByNameId& GetTextures() { return m_textures; }
    CVisibleRegionGrid& GetRegionGrid() { return m_grid; }

private:
    CTextureSetByNameId m_textures;
    CVisibleRegionGrid m_grid;
};

}  // namespace ED
