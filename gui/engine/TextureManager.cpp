/*
 * Turns texture ids into textures read on first request, and remembers failures as well as
 * successes. GetTexture and ReplaceTexture both fill the slots through ReadGuiTexture. The
 * process-wide image search path steers all of this: it decides how a prefixed name is read, is
 * swapped out for reads by full name, and voids the remembered failures when it changes.
 */
#include "gui/engine/TextureManager.h"

#include "render/core/RwImage.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwRenderStateValues.h"

#include <cctype>
#include <string>

namespace EGUIX {

namespace {

CTextureManager* g_textures = nullptr;

// Spare room, so that a run of rising ids does not resize the vectors each time: id 100 gives 151
// entries.
constexpr uint32_t GrowthBeyondId = 51;

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    // The length is tested before the character, so a text shorter than the prefix is simply no
    // match. The casts are needed because tolower is undefined for negative char values.
    for (; prefix[i]; ++i)
        if (i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The name without the extension of its last component.
std::string WithoutExtension(const char* fileName) {
    std::string name(fileName);
    // A dot counts only behind the last separator: "set.a\icon" stays whole, "set.a\icon.png"
    // loses ".png".
    const size_t dot = name.find_last_of('.');
    const size_t separator = name.find_last_of("\\/");
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        name.resize(dot);
    return name;
}

RwTexture* ReadWithPath(const char* name, const char* path) {
    // The old path is copied, since the pointer may refer to storage that the next call
    // overwrites. It must be put back because other texture reads share it.
    const std::string saved = RwImageGetPath() ? RwImageGetPath() : "";
    RwImageSetPath(path);
    RwTexture* texture = RwTextureRead(name, nullptr);
    RwImageSetPath(saved.c_str());
    return texture;
}

}  // namespace

RwTexture* ReadGuiTexture(const char* fileName) {
    if (!fileName || !fileName[0])
        return nullptr;
    std::string name = WithoutExtension(fileName);
    bool relative = false;
    // At most one prefix is removed, and only when written with backslashes; letter case does not
    // matter.
    for (const char* prefix : {"data\\graphics\\textures\\", "graphics\\textures\\"}) {
        if (StartsWithNoCase(name, prefix)) {
            name.erase(0, std::char_traits<char>::length(prefix));
            relative = true;
            break;
        }
    }
    const char* searchPath = RwImageGetPath();
    RwTexture* texture = nullptr;
    // The shortened name makes sense only below a matching search path. Otherwise the name keeps
    // its prefix and is read with an empty search path.
    if (relative && searchPath && StartsWithNoCase(searchPath, "graphics\\textures"))
        texture = RwTextureRead(name.c_str(), nullptr);
    else
        texture = ReadWithPath(WithoutExtension(fileName).c_str(), "");
    if (texture)
        texture->filterAddressing =
            RwTextureFilterAddressing(rwFILTERLINEAR, rwTEXTUREADDRESSCLAMP, rwTEXTUREADDRESSCLAMP);
    return texture;
}

CTextureManager* CTextureManager::GetInstance() {
    return g_textures;
}

void CTextureManager::Create() {
    if (!g_textures)
        g_textures = new CTextureManager();
}

void CTextureManager::Destroy() {
    delete g_textures;
    g_textures = nullptr;
}

CTextureManager::~CTextureManager() {
    for (RwTexture* texture : m_textures)
        if (texture)
            RwTextureDestroy(texture);
}

void CTextureManager::Grow(uint32_t id) {
    if (id >= m_textures.size()) {
        m_textures.resize(size_t(id) + GrowthBeyondId, nullptr);
        // Both vectors keep the same size, so one bounds check covers an id in either.
        m_missing.resize(m_textures.size(), false);
    }
}

RwTexture* CTextureManager::GetTexture(uint32_t id) {
    const char* fileName = GetFileName(id);
    // Id 0 and unknown ids leave before Grow, so a stray large id cannot enlarge the vectors.
    if (id == 0 || !fileName)
        return nullptr;
    Grow(id);
    if (m_textures[id])
        return m_textures[id];
    // Another search path may find what this one did not.
    const char* searchPath = RwImageGetPath() ? RwImageGetPath() : "";
    // A changed path clears every remembered failure, while textures already read stay as they
    // are.
    if (m_missingPath != searchPath) {
        m_missing.assign(m_missing.size(), false);
        m_missingPath = searchPath;
    }
    if (m_missing[id])
        return nullptr;
    m_textures[id] = ReadGuiTexture(fileName);
    m_missing[id] = !m_textures[id];
    return m_textures[id];
}

bool CTextureManager::ReplaceTexture(const char* fileName, const char* imagePath) {
    const uint32_t id = GetResourceID(this, fileName);
    // The new image is read before the old texture is released, so a failed read leaves the slot
    // untouched. After a success, pointers obtained earlier for this id must no longer be used.
    RwTexture* texture = id ? ReadGuiTexture(imagePath) : nullptr;
    if (!texture)
        return false;
    Grow(id);
    if (m_textures[id])
        RwTextureDestroy(m_textures[id]);
    m_textures[id] = texture;
    // Clears a failure that an earlier GetTexture may have noted for this id.
    m_missing[id] = false;
    return true;
}

}  // namespace EGUIX
