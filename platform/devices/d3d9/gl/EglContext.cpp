/*
 * Creates an OpenGL context that needs no window, on one EGL display shared by the whole process.
 * Create gets the display, checks the extensions, makes the context and binds it before handing it
 * out. The base class calls Bind and Unbind when the current context changes, and the destructor
 * releases the context before destroying it.
 */
#include "platform/devices/d3d9/gl/EglContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>

namespace D3D9 {

namespace {

bool HasExtension(const char* list, const char* name) {
    if (!list) {
        return false;
    }
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
        // Accepts whole names only, since one extension's name may begin another's. The first test
        // also keeps at[-1] from reading before the list.
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) {
            return true;
        }
    }
    return false;
}

// The surfaceless display, initialised once; EGL_NO_DISPLAY when unavailable.
EGLDisplay SurfacelessDisplay() {
    // The static initialiser runs once even when threads race for it, and a failure is remembered
    // too: later calls do not try again.
    static EGLDisplay display = [] {
        // Mesa's shader disk cache writes from a thread of its own that may
        // still run at exit and leaves files in the user's cache folder; the
        // renderer keeps its programs in memory. A value the user set stays.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        // Asked without a display, EGL lists its client extensions, or returns null if it cannot,
        // which HasExtension takes as not found.
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            return EGL_NO_DISPLAY;
        }
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            return EGL_NO_DISPLAY;
        }
        EGLDisplay made = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0;
        EGLint minor = 0;
        if (made == EGL_NO_DISPLAY || !eglInitialize(made, &major, &minor)) {
            return EGL_NO_DISPLAY;
        }
        return made;
    }();
    return display;
}

}  // namespace

std::unique_ptr<CEglContext> CEglContext::Create() {
    EGLDisplay display = SurfacelessDisplay();
    // The tests run left to right, so the display is queried only if it exists. eglBindAPI must
    // come before eglCreateContext, because EGL otherwise makes OpenGL ES contexts; the choice
    // holds per thread.
    if (display == EGL_NO_DISPLAY ||
        !HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context") ||
        !eglBindAPI(EGL_OPENGL_API)) {
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        return nullptr;
    }
    // From here the object owns the context, so a failed MakeCurrent destroys it on return.
    std::unique_ptr<CEglContext> made(new CEglContext(display, context));
    if (!made->MakeCurrent()) {
        return nullptr;
    }
    return made;
}

CEglContext::~CEglContext() {
    // Must happen here: once the base destructor runs, this class's Unbind can no longer be
    // reached.
    Release();
    eglDestroyContext(m_display, m_context);
}

bool CEglContext::Bind() {
    // Skips the switch when EGL already has this context current on the thread.
    return eglGetCurrentContext() == m_context ||
           eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
}

void CEglContext::Unbind() { eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

}  // namespace D3D9
