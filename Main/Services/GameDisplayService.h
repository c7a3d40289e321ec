#pragma once

#include <memory>

#include "Main/Services/DisplayService.h"

namespace Framework {

// The display service: the game display (GD::GetDisplay) once the game
// environment made it, with its main camera, render options and reset, the
// landscape's heights and ground picking, and the main-menu display. Without a
// game display each call answers false, null or 0 and changes nothing.
std::unique_ptr<IDisplayService> CreateGameDisplayService();

}  // namespace Framework
