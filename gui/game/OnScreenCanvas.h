#pragma once

#include <cstdint>

namespace EGUIX {
class CMaterial;
struct CColor;
struct CRectangle;
}

namespace GGUI {

// Where the on-screen information draws, in screen pixels (unscaled).
class IOnScreenCanvas {
public:
    virtual ~IOnScreenCanvas() = default;
    // One quad of the material's texture part and colour.
    virtual void DrawMaterial(const EGUIX::CMaterial& material, const EGUIX::CRectangle& rectangle) = 0;
    // Text with markup in the font from (x, y), no right edge.
    virtual void DrawText(const char* text, uint32_t font, float x, float y, const EGUIX::CColor& color) = 0;
    // The pixel size an icon of the material is drawn at: its texture's; (0, 0) without one.
    virtual void GetIconSize(const EGUIX::CMaterial& material, float& width, float& height);
};

// The GUI renderer's canvas; draws nothing while there is no renderer.
class CGuiOnScreenCanvas final : public IOnScreenCanvas {
public:
    void DrawMaterial(const EGUIX::CMaterial& material, const EGUIX::CRectangle& rectangle) override;
    void DrawText(const char* text, uint32_t font, float x, float y, const EGUIX::CColor& color) override;
};

}  // namespace GGUI
