/*
 * Keeps engine textures in a table indexed by name-list id. AddByName only makes room for an id,
 * Load must follow before Get can give a texture, and the destructor destroys what is still
 * loaded.
 */
#include "display/terrain/TextureSetAndRegionGrid.h"

#include "core/IDManager.h"

namespace ED {

CTextureSetByNameId::CTextureSetByNameId(QN::IIDManager* names, ITerrainTextureReader& reader)
    : m_names(names), m_reader(reader) {}

CTextureSetByNameId::~CTextureSetByNameId() {
    UnloadAll();
}

uint32_t CTextureSetByNameId::AddByName(const char* name) {
    if (!m_names || !name || !name[0])
        return 0;
    uint32_t id = m_names->GetIDByName(name);
    if (id == 0)
        id = m_names->AddID(name, 0);
    if (id >= m_textures.size())
        m_textures.resize(id + 1, nullptr);
    return id;
}

void CTextureSetByNameId::Load(uint32_t id) {
    // A failed read leaves no mark here, so each later Load of that id asks the reader again.
    if (id == 0 || id >= m_textures.size() || m_textures[id] || !m_names)
        return;
    const char* name = m_names->GetNameByID(id);
    if (name && name[0])
        m_textures[id] = m_reader.Read(name);
}

void CTextureSetByNameId::Unload(uint32_t id) {
    if (id >= m_textures.size() || !m_textures[id])
        return;
    m_reader.Destroy(m_textures[id]);
    m_textures[id] = nullptr;
}

void CTextureSetByNameId::UnloadAll() {
    for (uint32_t id = 0; id < m_textures.size(); ++id)
        Unload(id);
}

}  // namespace ED
