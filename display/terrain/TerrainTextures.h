#pragma once

#include <cstdint>
#include <vector>

struct RwTexture;

namespace GGlue {
struct CTerrainDisplayTable;
}

namespace ED {

class CRenderOptions;

// One terrain type as the landscape draws it. Texture ids index the terrain
// texture names; 0 is none.
struct STerrainTypeRecord {
    uint32_t type = 0;
    uint32_t order = 0;     // position in the draw order
    uint32_t texture1 = 0;  // base texture
    uint32_t texture3 = 0;  // snow texture
    uint32_t texture2 = 0;  // transitions texture
    float scale = 0.0f;     // texture step per cell: 1 / (4 x repeat)
    uint32_t fallback = 0;  // type drawn in its place at the lowest quality
    uint8_t flag = 0;       // the transitions modulate the colour
    uint8_t usesTransition = 0;  // texture 2 is "Transitions01"
};

// Reads and destroys the engine textures of the terrain.
class ITerrainTextureReader {
public:
    virtual ~ITerrainTextureReader() = default;
    // The texture of that name, or null.
    virtual RwTexture* Read(const char* name) = 0;
    virtual void Destroy(RwTexture* texture) = 0;
};

// The engine's own reader (RwTextureRead, RwTextureDestroy).
ITerrainTextureReader& GetEngineTerrainTextureReader();

// The terrain types' textures, reduced by the terrain-quality option: at 2
// each type keeps its own textures; below 2 every transitions texture is
// "Transitions01" (and the colour-modulate flag off), and types that show the
// same base and snow textures share one layer through the sharing map; at 0
// a type with a fallback type takes that type's textures. The draw order
// lists the named types by ascending priority; a priority taken already moves
// to the next free number. Records are used from index 1; an id beyond the
// tables answers type 0 or a null texture. The view, the options and the
// reader are not owned and outlive the set; textures are owned.
class CTerrainTextures {
public:
    // A null view gives no types; null options keep quality 2.
    CTerrainTextures(const GGlue::CTerrainDisplayTable* view, CRenderOptions* options,
                     ITerrainTextureReader& reader = GetEngineTerrainTextureReader());
    ~CTerrainTextures();
    CTerrainTextures(const CTerrainTextures&) = delete;
    CTerrainTextures& operator=(const CTerrainTextures&) = delete;

    // Makes the effective records and the sharing map for the quality in use.
    void Rebuild();
    // Reads the texture of the id unless it is 0, unknown, unnamed, loaded or
    // could not be read before (until ReleaseAll).
    void LoadTexture(uint32_t textureId);
    // Textures 1, 2 and 3 of a type (as the quality gives them).
    void LoadTypeTextures(uint32_t type);
    // Destroys and reads again every loaded texture.
    void ReloadAll();
    void ReleaseAll();

    uint32_t GetTypeCount() const { return static_cast<uint32_t>(m_records.size()); }
    // The effective record; type 0's for an id beyond the table.
    const STerrainTypeRecord& GetRecord(uint32_t type) const;
    const STerrainTypeRecord& GetBaseRecord(uint32_t type) const;
    // The type drawn for `type`; 0 beyond the table.
    uint32_t GetSharedType(uint32_t type) const;
    const std::vector<uint32_t>& GetDrawOrder() const { return m_drawOrder; }
    // Null for an id beyond the table or a texture not loaded.
    RwTexture* GetTexture(uint32_t textureId) const;
    const char* GetTextureName(uint32_t textureId) const;
    uint32_t GetBlackType() const { return m_blackType; }
    uint32_t GetTransitionsTexture() const { return m_transitionsTexture; }
    int32_t GetQuality() const { return m_quality; }
    // Moves on with every rebuild.
    uint32_t GetChangeCounter() const { return m_changeCounter; }

private:
    void MakeRecords();
    void OnOptionsChanged();
    int32_t EffectiveQuality() const;

    const GGlue::CTerrainDisplayTable* m_view;
    CRenderOptions* m_options;
    ITerrainTextureReader& m_reader;
    std::vector<STerrainTypeRecord> m_records;
    std::vector<STerrainTypeRecord> m_baseRecords;
    std::vector<RwTexture*> m_textures;
    std::vector<uint8_t> m_tried;  // read once since the last release
    std::vector<uint32_t> m_drawOrder;
    uint32_t m_blackType = 0;
    uint32_t m_transitionsTexture = 0;
    std::vector<uint32_t> m_sharing;
    int32_t m_quality = 2;
    uint32_t m_changeCounter = 0;
};

}  // namespace ED
