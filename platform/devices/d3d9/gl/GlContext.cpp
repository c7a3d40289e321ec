/*
 * Remembers the current context of each thread, so that MakeCurrent calls the derived class's Bind
 * and Unbind only when the context changes.
 */
#include "platform/devices/d3d9/gl/GlContext.h"

namespace D3D9 {

namespace {

thread_local CGlContext* t_current = nullptr;

}  // namespace

CGlContext::~CGlContext() {
    // Only forgets the pointer; the derived Unbind is gone by now.
    if (t_current == this) {
        t_current = nullptr;
    }
}

void CGlContext::Release() {
    if (t_current == this) {
        Unbind();
        t_current = nullptr;
    }
}

void CGlContext::ReleaseCurrent() {
    if (t_current) {
        t_current->Release();
    }
}

bool CGlContext::MakeCurrent() {
    if (t_current == this) {
        return true;
    }
    if (t_current) {
        t_current->Unbind();
        // Cleared before Bind, so a failure leaves no stale context recorded.
        t_current = nullptr;
    }
    if (!Bind()) {
        return false;
    }
    t_current = this;
    return true;
}

}  // namespace D3D9
