#pragma once

#include "gui/engine/ResourceNames.h"

#include <cstdint>
#include <string>
#include <vector>

struct RwTexture;

namespace EGUIX {

// The GUI's textures by id: file names in the name table, textures read on
// first use through the rendering engine's texture reader and kept until the
// manager goes (it releases each). A name may carry an extension (dropped:
// the reader tries its known image formats) and the prefix
// "data\graphics\textures\" or "graphics\textures\" (dropped: while the image
// search path points at a texture folder of the chosen resolution, the rest
// is read through it). A texture that cannot be read is not tried again
// while the image search path stays the same (the GUI asks for its textures
// every frame); nothing is logged. One per process, made by the engine.
class CTextureManager : public CResourceNames {
public:
    CTextureManager(const CTextureManager&) = delete;
    CTextureManager& operator=(const CTextureManager&) = delete;

    // Null while none exists.
    static CTextureManager* GetInstance();
    // Nothing when one exists.
    static void Create();
    static void Destroy();

    // The texture of the id, read on first use; null for 0, an unknown id or
    // a file that cannot be read.
    RwTexture* GetTexture(uint32_t id);
    // Replaces the texture of the file name with the texture read from the
    // image file `imagePath` (a full name as GetTexture takes it); the old one
    // is released. False (the old one kept) when the image cannot be read.
    bool ReplaceTexture(const char* fileName, const char* imagePath);

private:
    CTextureManager() = default;
    ~CTextureManager();

    void Grow(uint32_t id);

    // Grown to id + 51 entries when an id beyond the end is asked for.
    std::vector<RwTexture*> m_textures;
    // The ids that could not be read under the search path `m_missingPath`.
    std::vector<bool> m_missing;
    std::string m_missingPath;
};

// Reads the texture of a GUI file name as the manager does (linear filter,
// clamped); null when it cannot be read.
RwTexture* ReadGuiTexture(const char* fileName);

}  // namespace EGUIX
