#pragma once

#include "platform/d3d9/Renderer.h"

#include <memory>
#include <vector>

namespace D3D9 {

// A renderer over OpenGL 4.5 on an EGL surfaceless display (Mesa's llvmpipe
// needs no GPU and no window system). Null when no such context can be made.
std::unique_ptr<IRenderer> CreateOpenGlRenderer();

// The texture formats the OpenGL renderer uploads and samples.
std::vector<D3DFORMAT> OpenGlTextureFormats();
// The colour formats it draws into (back buffers, render-target textures).
std::vector<D3DFORMAT> OpenGlTargetFormats();

}  // namespace D3D9
