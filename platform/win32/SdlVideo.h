#pragma once

// Starts SDL's video once for the window layer (the dummy driver when
// headless). False when it cannot be started.
namespace Win32 {

bool EnsureVideo();

}  // namespace Win32
