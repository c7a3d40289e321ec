#pragma once

#include <memory>

#include "Main/Services/GameGuiService.h"

namespace Framework {

// The game GUI's service for the main menu: registers the table "GUI" with the
// statistics window's functions.
std::unique_ptr<IGameGuiService> CreateMainMenuGuiService();

}  // namespace Framework
