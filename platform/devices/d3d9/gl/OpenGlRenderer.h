#pragma once

#include "platform/devices/d3d9/Renderer.h"

#include <memory>
#include <vector>

struct SDL_Window;

namespace D3D9 {

// A renderer over OpenGL 4.5: on a context SDL makes for a window made for
// OpenGL (one on a real display), which shows every presented frame; else on
// an EGL surfaceless display (Mesa's llvmpipe needs no GPU and no window
// system). Null when the context cannot be made.
std::unique_ptr<IRenderer> CreateOpenGlRenderer(SDL_Window* window = nullptr);

// The texture formats the OpenGL renderer uploads and samples.
std::vector<D3DFORMAT> OpenGlTextureFormats();
// The colour formats it draws into (back buffers, render-target textures).
std::vector<D3DFORMAT> OpenGlTargetFormats();

}  // namespace D3D9
