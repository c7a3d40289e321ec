#pragma once

#include "platform/devices/d3d9/gl/GlContext.h"

#include <memory>

namespace D3D9 {

// An OpenGL 4.5 core context on the process's one EGL display, made for
// rendering into framebuffer objects only (surfaceless: no window system).
// The display stays initialised for the life of the process: terminating it
// lets Mesa unload its driver, after which its allocations can no longer be
// traced to it.
class CEglContext final : public CGlContext {
public:
    // Null when EGL, the surfaceless platform or OpenGL 4.5 is not there.
    static std::unique_ptr<CEglContext> Create();
    ~CEglContext() override;

private:
    bool Bind() override;
    void Unbind() override;

    CEglContext(void* display, void* context) : m_display(display), m_context(context) {}

    void* m_display;
    void* m_context;
};

}  // namespace D3D9
