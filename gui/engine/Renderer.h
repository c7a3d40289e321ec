#pragma once

#include <cstdint>

namespace EGUIX {

// The GUI renderer: draws the GUI in 2D over the 3D scene, in the design
// space of 1024 x 768 units scaled to the screen. One per process; the one
// made first becomes the instance and stays it until destroyed. Answers
// false from BeginFrame when nothing can be drawn this frame. Never throws.
class CRenderer {
public:
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;
    virtual ~CRenderer();

    // The renderer, null while none exists.
    static CRenderer* GetInstance();

    // Prepares the device for drawing the GUI in 2D; false when the GUI
    // cannot be drawn this frame.
    virtual bool BeginFrame() = 0;
    // Switches depth test and depth writing back on.
    virtual void EndFrame() = 0;
    // Draws a line of text in the default font at a position in GUI units.
    virtual void RenderTextDefaultFont(const char* text, uint32_t flags, float x, float y) = 0;
    // Converts a position in screen pixels into GUI units.
    virtual void ScreenToGui(float& x, float& y) const = 0;

protected:
    CRenderer();
};

// The GUI renderer, null while none exists.
CRenderer* GetRenderer();

}  // namespace EGUIX
