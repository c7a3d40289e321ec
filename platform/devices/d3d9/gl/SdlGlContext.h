#pragma once

#include "platform/devices/d3d9/gl/GlContext.h"

#include <memory>

struct SDL_Window;

namespace D3D9 {

// An OpenGL 4.5 core context SDL makes for a window of the window layer. The
// renderer draws into framebuffer objects as it does headless; Show blits the
// presented frame onto the window, flipped since the window's rows run from
// the bottom, scaled to its drawable size, and swaps.
class CSdlGlContext final : public CGlContext {
public:
    // True for a window made for OpenGL.
    static bool Drawable(SDL_Window* window);
    // Null when the window was not made for OpenGL or the context cannot be made.
    static std::unique_ptr<CSdlGlContext> Create(SDL_Window* window);
    ~CSdlGlContext() override;

    void Show(uint32_t framebuffer, uint32_t width, uint32_t height) override;

private:
    CSdlGlContext(SDL_Window* window, void* context) : m_window(window), m_context(context) {}
    bool Bind() override;
    void Unbind() override;

    SDL_Window* m_window;
    void* m_context;
};

}  // namespace D3D9
