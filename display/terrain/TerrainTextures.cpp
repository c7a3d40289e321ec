/*
 * Turns the terrain display table into one draw record per type and holds the textures those
 * records name. The constructor runs MakeRecords once and keeps a copy as the base records;
 * Rebuild derives the effective records and the sharing map from that copy, then and at each
 * change of quality. Textures are loaded by id into a table sized once from the texture name list,
 * beside a table of marks for ids already tried. A change of quality loads and frees no textures;
 * it only remakes the records and moves the change counter.
 */
#include "display/terrain/TerrainTextures.h"

#include "core/IDManager.h"
#include "display/RenderOptions.h"
#include "logic/interfaces/DisplayTables.h"
#include "render/core/RwTexture.h"

#include <algorithm>
#include <map>

namespace ED {

namespace {

constexpr int32_t HighestQuality = 2;
constexpr const char* BlackTypeName = "BlackInternalUseOnly";
constexpr const char* TransitionsName = "Transitions01";

class CEngineTextureReader final : public ITerrainTextureReader {
public:
    RwTexture* Read(const char* name) override { return RwTextureRead(name, nullptr); }
    void Destroy(RwTexture* texture) override { RwTextureDestroy(texture); }
};

const STerrainTypeRecord& EmptyRecord() {
    static const STerrainTypeRecord record;
    return record;
}

uint32_t IdOf(const QN::IIDManager* ids, const char* name) {
    return ids ? ids->GetIDByName(name) : 0;
}

// Textures repeat every 4 x repeat cells; a repeat below 1 counts as 4.
float ScaleOf(int32_t repeat) {
    // A repeat of 2 gives 1 / 8 = 0.125 of the texture per cell; a repeat of 0 is taken as 4 and
    // gives 1 / 16 = 0.0625.
    return 1.0f / (4.0f * static_cast<float>(repeat < 1 ? 4 : repeat));
}

}  // namespace

ITerrainTextureReader& GetEngineTerrainTextureReader() {
    static CEngineTextureReader reader;
    return reader;
}

CTerrainTextures::CTerrainTextures(const GGlue::CTerrainDisplayTable* view, CRenderOptions* options,
                                   ITerrainTextureReader& reader)
    : m_view(view), m_options(options), m_reader(reader) {
    if (m_options)
        m_options->GetChangeSignal().Connect(this, &CTerrainTextures::OnOptionsChanged);
    m_quality = EffectiveQuality();
    if (m_view) {
        // Both ids must be known before MakeRecords, which compares each transitions texture with
        // m_transitionsTexture, and before the two loads at the end.
        m_blackType = IdOf(m_view->ids, BlackTypeName);
        m_transitionsTexture = IdOf(m_view->textureIds, TransitionsName);
        if (m_view->textureIds) {
            m_textures.assign(m_view->textureIds->GetCount(), nullptr);
            m_tried.assign(m_textures.size(), 0);
        }
    }
    MakeRecords();
    m_baseRecords = m_records;
    Rebuild();
    // This follows Rebuild because LoadTypeTextures takes its ids from the effective records.
    LoadTypeTextures(m_blackType);
    LoadTexture(m_transitionsTexture);
}

CTerrainTextures::~CTerrainTextures() {
    if (m_options)
        m_options->GetChangeSignal().DisconnectTarget(this);
    ReleaseAll();
}

int32_t CTerrainTextures::EffectiveQuality() const {
    return m_options ? m_options->Get(CRenderOptions::TerrainQuality) : HighestQuality;
}

void CTerrainTextures::MakeRecords() {
    if (!m_view)
        return;
    const size_t count = m_view->records.size();
    m_records.resize(count);
    m_sharing.resize(count);
    std::map<int32_t, uint32_t> byPriority;
    for (size_t i = 0; i < count; ++i) {
        const GGlue::CTerrainDisplayRecord& props = m_view->records[i];
        STerrainTypeRecord& record = m_records[i];
        record.type = static_cast<uint32_t>(i);
        record.texture1 = props.baseTexture;
        record.texture2 = props.transitionsTexture;
        record.texture3 = props.snowTexture;
        record.scale = ScaleOf(props.quads);
        record.fallback = props.replacementTerrainType.empty()
                              ? 0
                              : IdOf(m_view->ids, props.replacementTerrainType.c_str());
        record.flag = props.transitionsColorModulate ? 1 : 0;
        record.usesTransition = m_transitionsTexture != 0 && record.texture2 == m_transitionsTexture ? 1 : 0;
        const char* name = m_view->ids ? m_view->ids->GetNameByID(static_cast<uint32_t>(i)) : nullptr;
        // A type without a name keeps its record but is left out of the draw order, and its order
        // field stays 0.
        if (!name)
            continue;
        int32_t priority = props.priority;
        // The lower index keeps a contested number: types with priorities 5, 5 and 6 in index
        // order end up at 5, 6 and 7.
        while (byPriority.count(priority))
            ++priority;
        byPriority[priority] = static_cast<uint32_t>(i);
    }
    for (const auto& [priority, type] : byPriority) {
        m_records[type].order = static_cast<uint32_t>(m_drawOrder.size());
        m_drawOrder.push_back(type);
    }
}

void CTerrainTextures::Rebuild() {
    const bool reduced = m_quality != HighestQuality;
    const auto reduce = [&](STerrainTypeRecord& record) {
        if (!reduced)
            return;
        record.texture2 = m_transitionsTexture;
        record.flag = 0;
        record.usesTransition = 1;
    };
    for (size_t i = 0; i < m_records.size(); ++i) {
        m_sharing[i] = static_cast<uint32_t>(i);
        if (i == 0)
            continue;
        // Starting from the base copy undoes the previous quality's changes, so going from 0 back
        // to 2 gives the types their own textures again.
        m_records[i] = m_baseRecords[i];
        reduce(m_records[i]);
    }
    if (m_quality == 0) {
        // The fallback's own record, reduced like every other one at this quality.
        for (size_t i = 1; i < m_records.size(); ++i) {
            // Fallbacks are read from the base records, so only one step is followed: if 5 falls
            // back to 7 and 7 to 9, type 5 takes 7's own record, with 7's type and order fields,
            // even if the loop has already replaced record 7.
            const uint32_t fallback = m_baseRecords[i].fallback;
            if (fallback != 0 && fallback < m_baseRecords.size()) {
                m_records[i] = m_baseRecords[fallback];
                reduce(m_records[i]);
            }
        }
    }
    if (reduced) {
        for (size_t i = 1; i < m_records.size(); ++i) {
            // Finds the lowest type with the same base and snow textures; j reaches i itself, so a
            // match is certain. If types 2, 5 and 9 look alike, all three map to 2. Transitions
            // textures need no comparing, since reduce has made them equal.
            for (size_t j = 1; j <= i; ++j) {
                if (m_records[j].texture1 == m_records[i].texture1 && m_records[j].texture3 == m_records[i].texture3) {
                    m_sharing[i] = static_cast<uint32_t>(j);
                    break;
                }
            }
        }
    }
    ++m_changeCounter;
}

void CTerrainTextures::OnOptionsChanged() {
    const int32_t quality = EffectiveQuality();
    // Other option changes end here, so they leave the records and the change counter alone.
    if (quality == m_quality)
        return;
    m_quality = quality;
    Rebuild();
}

void CTerrainTextures::LoadTexture(uint32_t textureId) {
    if (textureId == 0 || textureId >= m_textures.size() || m_textures[textureId] || m_tried[textureId])
        return;
    // A texture that cannot be read is tried once (the reader logs it), not at every region built.
    m_tried[textureId] = 1;
    const char* name = GetTextureName(textureId);
    if (name && name[0])
        m_textures[textureId] = m_reader.Read(name);
}

void CTerrainTextures::LoadTypeTextures(uint32_t type) {
    if (type == 0 || type >= m_records.size())
        return;
    const STerrainTypeRecord& record = m_records[type];
    LoadTexture(record.texture1);
    LoadTexture(record.texture2);
    LoadTexture(record.texture3);
}

void CTerrainTextures::ReloadAll() {
    for (size_t id = 0; id < m_textures.size(); ++id) {
        if (!m_textures[id])
            continue;
        m_reader.Destroy(m_textures[id]);
        m_textures[id] = nullptr;
        // LoadTexture refuses an id that is loaded or marked as tried, so both the pointer and the
        // mark are cleared first.
        m_tried[id] = 0;
        LoadTexture(static_cast<uint32_t>(id));
    }
}

void CTerrainTextures::ReleaseAll() {
    for (RwTexture*& texture : m_textures) {
        if (texture)
            m_reader.Destroy(texture);
        texture = nullptr;
    }
    std::fill(m_tried.begin(), m_tried.end(), 0);
}

const STerrainTypeRecord& CTerrainTextures::GetRecord(uint32_t type) const {
    // The vector keeps its size after construction, so the reference stays valid while the set
    // lives, but Rebuild can overwrite the record behind it.
    if (type < m_records.size())
        return m_records[type];
    return m_records.empty() ? EmptyRecord() : m_records[0];
}

const STerrainTypeRecord& CTerrainTextures::GetBaseRecord(uint32_t type) const {
    if (type < m_baseRecords.size())
        return m_baseRecords[type];
    return m_baseRecords.empty() ? EmptyRecord() : m_baseRecords[0];
}

uint32_t CTerrainTextures::GetSharedType(uint32_t type) const {
    return type < m_sharing.size() ? m_sharing[type] : 0;
}

RwTexture* CTerrainTextures::GetTexture(uint32_t textureId) const {
    return textureId < m_textures.size() ? m_textures[textureId] : nullptr;
}

const char* CTerrainTextures::GetTextureName(uint32_t textureId) const {
    return m_view && m_view->textureIds ? m_view->textureIds->GetNameByID(textureId) : nullptr;
}

}  // namespace ED
