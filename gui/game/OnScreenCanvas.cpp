/*
 * Passes the on-screen drawing calls on to the GUI renderer, which each call fetches anew, so
 * drawing starts once there is one and a missing one is not dereferenced.
 */
#include "gui/game/OnScreenCanvas.h"

#include "gui/engine/Color.h"
#include "gui/engine/Material.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/Renderer.h"

namespace GGUI {

// Virtual with a body, so a canvas overrides it only when its icon sizes differ.
void IOnScreenCanvas::GetIconSize(const EGUIX::CMaterial& material, float& width, float& height) {
    material.GetTextureSize(width, height);
}

void CGuiOnScreenCanvas::DrawMaterial(const EGUIX::CMaterial& material, const EGUIX::CRectangle& rectangle) {
    if (EGUIX::CRenderer* renderer = EGUIX::GetRenderer())
        renderer->RenderMaterial(material, false, rectangle);
}

void CGuiOnScreenCanvas::DrawText(const char* text, uint32_t font, float x, float y, const EGUIX::CColor& color) {
    if (EGUIX::CRenderer* renderer = EGUIX::GetRenderer())
        renderer->RenderText(text, font, false, x, y, 0.0f, &color, nullptr, 0.0f);
}

}  // namespace GGUI
