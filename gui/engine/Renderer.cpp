#include "gui/engine/Renderer.h"

namespace EGUIX {

namespace {

CRenderer* g_renderer = nullptr;

}  // namespace

CRenderer::CRenderer() {
    if (!g_renderer)
        g_renderer = this;
}

CRenderer::~CRenderer() {
    if (g_renderer == this)
        g_renderer = nullptr;
}

CRenderer* CRenderer::GetInstance() {
    return g_renderer;
}

CRenderer* GetRenderer() {
    return g_renderer;
}

}  // namespace EGUIX
