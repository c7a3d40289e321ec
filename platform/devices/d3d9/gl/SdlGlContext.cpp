/*
 * Makes an OpenGL 4.5 core context on an SDL window and shows finished framebuffers in that
 * window. Create returns a context that is already bound through the inherited MakeCurrent, with
 * Bind and Unbind as the SDL side of that binding. Show issues GL calls, so the context must be
 * current when it runs.
 */
#include "platform/devices/d3d9/gl/SdlGlContext.h"

#include "platform/devices/d3d9/gl/GlMapping.h"

#include <SDL.h>

namespace D3D9 {

bool CSdlGlContext::Drawable(SDL_Window* window) {
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL);
}

std::unique_ptr<CSdlGlContext> CSdlGlContext::Create(SDL_Window* window) {
    if (!Drawable(window)) {
        return nullptr;
    }
    ReleaseCurrent();
    // SDL applies these attributes to the next context it creates, so they must be set before
    // SDL_GL_CreateContext.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        return nullptr;
    }
    // SDL made it current behind the shared bookkeeping: release it so that
    // MakeCurrent binds it in order.
    SDL_GL_MakeCurrent(window, nullptr);
    std::unique_ptr<CSdlGlContext> made(new CSdlGlContext(window, context));
    if (!made->MakeCurrent()) {
        // The context is not leaked here: made goes out of scope and its destructor deletes it.
        return nullptr;
    }
    return made;
}

CSdlGlContext::~CSdlGlContext() {
    // Comes before the delete, while m_context still exists and a virtual call still reaches this
    // class's Unbind.
    Release();
    SDL_GL_DeleteContext(m_context);
}

bool CSdlGlContext::Bind() { return SDL_GL_MakeCurrent(m_window, m_context) == 0; }

void CSdlGlContext::Unbind() { SDL_GL_MakeCurrent(m_window, nullptr); }

void CSdlGlContext::Show(uint32_t framebuffer, uint32_t width, uint32_t height) {
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(m_window, &drawableWidth, &drawableHeight);
    // With no drawable area there is nothing to blit to, so the frame is skipped without a swap.
    if (drawableWidth <= 0 || drawableHeight <= 0) {
        return;
    }
    const bool sameSize = uint32_t(drawableWidth) == width && uint32_t(drawableHeight) == height;
    // The scissor test applies to blits; the renderer keeps it on.
    glDisable(GL_SCISSOR_TEST);
    // The destination runs from drawableHeight down to 0, so framebuffer row 0 lands at the
    // window's top. Equal sizes copy texel for texel; other sizes are smoothed.
    glBlitNamedFramebuffer(framebuffer, 0, 0, 0, GLint(width), GLint(height), 0, drawableHeight, drawableWidth, 0,
                           GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    glEnable(GL_SCISSOR_TEST);
    SDL_GL_SwapWindow(m_window);
}

}  // namespace D3D9
