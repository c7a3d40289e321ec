#pragma once

#include "logic/interfaces/GLGUIInterface.h"

#include <vector>

// The copies the GUI interface hands out of the game logic's own records.
namespace GGL {

class CGameStatistics;
class CTributeList;

void CopyStatistics(const CGameStatistics& from, SGUIStatistics& to);
void CopyTributes(const CTributeList& from, std::vector<SGUITribute>& to);

}  // namespace GGL
