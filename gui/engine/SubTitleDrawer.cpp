/*
 * Draws a subtitle string inside a renderer frame that it begins and ends itself, using a font id
 * looked up once in the constructor.
 */
#include "gui/engine/SubTitleDrawer.h"

#include "gui/engine/Color.h"
#include "gui/engine/FontManager.h"
#include "gui/engine/Renderer.h"

namespace EGUIX {

namespace {

constexpr float TextX = 10.0f;
constexpr float TextY = 690.0f;

}  // namespace

const char* const SubTitleFont = "Data\\Menu\\Fonts\\Medium11Bold.met";

CSubTitleDrawer::CSubTitleDrawer() : m_font(GetResourceID(CFontManager::GetInstance(), SubTitleFont)) {}

void CSubTitleDrawer::Draw(const std::string& text) {
    CRenderer* renderer = GetRenderer();
    // EndFrame is reached only after a BeginFrame that succeeded, so the two stay paired.
    if (renderer == nullptr || !renderer->BeginFrame()) {
        return;
    }
    const CColor white{255, 255, 255, 255};
    renderer->RenderText(text.c_str(), m_font, true, TextX, TextY, 0.0f, &white, nullptr, 0.0f);
    renderer->EndFrame();
}

}  // namespace EGUIX
