#pragma once

#include "gui/game/EntityCommandStates.h"
#include "gui/game/State.h"

#include <memory>

namespace GGUI {

class IPickFilter;

// The default mouse state. Its clicks, double clicks and rectangles belong
// to the selection input; here it gives the target a right click aims at.
class CSelectionState final : public CState {
public:
    GGUI_STATE_IDENTITY(0xD3F98EE7, "Selection")
    // Cancel gives false and a selection change does nothing.
    void OnSelectionChanged(bool) override {}
    // The target of a right click: the entity under the pixel through the
    // right-click filter, and the ground under it.
    void PickRightClickTarget(SCommandTarget& target, int32_t x, int32_t y);
};

// The state during a cutscene: takes no input, cannot be cancelled.
class CCutsceneState final : public CState {
public:
    GGUI_STATE_IDENTITY(0xD33F4188, "CutScene")
};

// The pick filters of the selection state: the selection filter takes
// buildings, construction sites, persons and resources; the right-click
// filter animals and kegs too.
std::unique_ptr<IPickFilter> MakePickFilter(CManager& manager, bool rightClick);

}  // namespace GGUI
