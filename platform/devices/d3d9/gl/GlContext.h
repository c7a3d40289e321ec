#pragma once

#include <cstdint>

namespace D3D9 {

// An OpenGL context the renderer draws with. One context of any kind is
// current on a thread at a time: making one current releases the one before,
// since a context of one window-system API cannot be made current while one
// of another is.
class CGlContext {
public:
    virtual ~CGlContext();
    CGlContext(const CGlContext&) = delete;
    CGlContext& operator=(const CGlContext&) = delete;

    // Makes the context current on this thread when it is not.
    bool MakeCurrent();
    // Shows the colour of a framebuffer whose rows run from the top; contexts
    // without a window show nothing.
    virtual void Show(uint32_t framebuffer, uint32_t width, uint32_t height) {
        (void)framebuffer, (void)width, (void)height;
    }

protected:
    CGlContext() = default;
    // Unbinds the context when it is current; derived destructors call it first.
    void Release();
    // Unbinds whichever context is current, before a window system makes one current itself.
    static void ReleaseCurrent();
    virtual bool Bind() = 0;
    virtual void Unbind() = 0;
};

}  // namespace D3D9
