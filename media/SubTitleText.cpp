/*
 * Draws one line of text with the vector font into the current camera, scaled from a fixed layout
 * to the size of its frame buffer.
 */
#include "media/SubTitleText.h"

#include "render/core/RwCamera.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/RwRaster.h"
#include "render/ext/VectorFont.h"

namespace EVid {

namespace {

constexpr float ScreenWidth = 1024.0f;
constexpr float ScreenHeight = 768.0f;
constexpr float GlyphWidth = 9.0f;
constexpr float GlyphHeight = 14.0f;

}  // namespace

void DrawSubTitleText(void*, const char* text, float x, float y, uint32_t colour) {
    RwCamera* camera = g_rwEngineInstance != nullptr ? RwEngineGetCurrentCamera() : nullptr;
    if (camera == nullptr || camera->frameBuffer == nullptr || text == nullptr) {
        return;
    }
    // A 2048 wide buffer gives scale 2, so x = 10 lands at 20.
    const float scaleX = static_cast<float>(camera->frameBuffer->width) / ScreenWidth;
    const float scaleY = static_cast<float>(camera->frameBuffer->height) / ScreenHeight;
    // The colour is packed as 0xAARRGGBB: 0x80FF4020 becomes the bytes FF, 40, 20, 80.
    const uint8_t rgba[4] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                             static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 24)};
    // A near plane of 0 has no reciprocal, so 1 stands in.
    const float recipZ = camera->nearPlane != 0.0f ? 1.0f / camera->nearPlane : 1.0f;
    QNRw::CVectorFont font(GlyphWidth * scaleX, GlyphHeight * scaleY, rgba, recipZ);
    const float position[2] = {x * scaleX, y * scaleY};
    font.DrawText(position, text);
}

}  // namespace EVid
