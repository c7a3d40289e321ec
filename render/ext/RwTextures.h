#pragma once

namespace QNRw {

// The texture manager of the display: loaded textures by name and their
// raster operations. Until it arrives it holds nothing.
class CRwTextures {
public:
    CRwTextures() = default;
    CRwTextures(const CRwTextures&) = delete;
    CRwTextures& operator=(const CRwTextures&) = delete;
};

}  // namespace QNRw
