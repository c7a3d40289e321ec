#pragma once

#include "core/IDManager.h"
#include "display/terrain/TerrainTextures.h"
#include "logic/glue/TerrainWaterPropsMgr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TerrainTest {

// One terrain type of a test table: its name, priority, texture names
// ("" for none), repeat, fallback type name and colour-modulate flag.
struct SType {
    std::string name;
    int32_t priority = 0;
    std::string base;
    std::string transitions;
    std::string snow;
    int32_t quads = 4;
    std::string fallback;
    bool modulate = false;
};

// A terrain display table as the terrain props manager would fill it; type
// ids follow the list from 1.
class CTerrainTable {
public:
    explicit CTerrainTable(const std::vector<SType>& types)
        : m_ids(QN::CIDManagerEx::Create()), m_textureIds(QN::CIDManagerEx::Create()) {
        table.ids = m_ids.get();
        table.textureIds = m_textureIds.get();
        table.records.resize(types.size() + 1);
        for (size_t i = 0; i < types.size(); ++i) {
            const SType& type = types[i];
            m_ids->AddID(type.name.c_str(), static_cast<uint32_t>(i + 1));
            GGlue::CTerrainDisplayRecord& record = table.records[i + 1];
            record.priority = type.priority;
            record.baseTexture = Texture(type.base);
            record.transitionsTexture = Texture(type.transitions);
            record.snowTexture = Texture(type.snow);
            record.quads = type.quads;
            record.replacementTerrainType = type.fallback;
            record.transitionsColorModulate = type.modulate;
        }
    }

    uint32_t Texture(const std::string& name) {
        return name.empty() ? 0 : m_textureIds->AddID(name.c_str(), m_textureIds->GetIDByName(name.c_str()));
    }
    uint32_t Type(const char* name) const { return m_ids->GetIDByName(name); }

    GGlue::CTerrainDisplayTable table;

private:
    struct SRelease {
        void operator()(QN::CIDManagerEx* ids) const { ids->Release(); }
    };
    std::unique_ptr<QN::CIDManagerEx, SRelease> m_ids;
    std::unique_ptr<QN::CIDManagerEx, SRelease> m_textureIds;
};

// Hands out distinct fake textures by name and counts reads and destroys.
class CFakeReader final : public ED::ITerrainTextureReader {
public:
    RwTexture* Read(const char* name) override {
        names.emplace_back(name);
        ++reads;
        if (missing == name)
            return nullptr;
        return reinterpret_cast<RwTexture*>(static_cast<uintptr_t>(0x10000 + 16 * reads));
    }
    void Destroy(RwTexture*) override { ++destroys; }

    std::string missing;  // the reader finds no texture of this name
    std::vector<std::string> names;
    int32_t reads = 0;
    int32_t destroys = 0;
};

}  // namespace TerrainTest
