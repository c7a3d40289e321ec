#pragma once

#include "gui/game/EntityCommandStates.h"
#include "gui/game/State.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace GGUI {

class IPickFilter;

// The default mouse state of the 3D view. The left button selects: a click
// (press and release less than 21 design units apart on both axes) selects
// the entity under the mouse, Shift toggles it; a drag selects the controlled
// player's entities inside the rubber band, Control adding, Shift toggling,
// else replacing the selection; a second press within 0.4 seconds on a
// person selects every entity of its type on the screen. The right button,
// with a selection, gives each selected entity its default command at the
// target under the press; a drag of more than 20 design units gives the
// command the orientation from the press towards the release. Nothing is
// consumed while the camera is in its mode. Screen positions are pixels;
// distances are measured in design units (1024 x 768 across the screen).
class CSelectionState final : public CState {
public:
    GGUI_STATE_IDENTITY(0xD3F98EE7, "Selection")

    bool OnEvent(const QN::CEvent& event) override;
    // Cancel gives false and a selection change does nothing.
    void OnSelectionChanged(bool) override {}
    // The target of a right click: the entity under the pixel through the
    // right-click filter, and the ground under it.
    void PickRightClickTarget(SCommandTarget& target, int32_t x, int32_t y);

    // Disarm a drag and give the camera its mouse flag back.
    void EndLeftDrag();
    void EndRightDrag();
    // The selectable entities (without leader lookup) of the player whose
    // display position projects into the rectangle, borders included; each once.
    void CollectEntitiesInRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t player,
                               std::vector<uint32_t>& ids);

    bool IsLeftDragArmed() const { return m_leftArmed; }
    bool IsRightDragArmed() const { return m_rightArmed; }
    int32_t GetLeftPressX() const { return m_leftX; }
    int32_t GetLeftPressY() const { return m_leftY; }
    int32_t GetRightPressX() const { return m_rightX; }
    int32_t GetRightPressY() const { return m_rightY; }

private:
    bool OnLeftDown(int32_t x, int32_t y, bool shift);
    bool OnRightDown(int32_t x, int32_t y);
    bool OnLeftUp(int32_t x, int32_t y, bool shift, bool control);
    bool OnRightUp(int32_t x, int32_t y);
    // Selects the persons of the clicked one's type on screen; false when no person was under the mouse.
    bool SelectSameTypeOnScreen(int32_t x, int32_t y, bool shift);
    bool Click(int32_t x, int32_t y, bool shift);
    bool SelectRectangle(int32_t x, int32_t y, bool shift, bool control);
    // The selectable entity under the pixel through the selection filter, leaders for soldiers.
    uint32_t PickSelectable(int32_t x, int32_t y);
    // Both distances in design units under the limit.
    bool IsWithin(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float limit) const;
    float SquaredDesignDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;

    bool m_leftArmed = false;
    int32_t m_leftX = 0;
    int32_t m_leftY = 0;
    bool m_rightArmed = false;
    int32_t m_rightX = 0;
    int32_t m_rightY = 0;
    bool m_leftPending = false;
    bool m_rightPending = false;
    // Far in the past: the first press is never a double click.
    double m_lastLeftPress = -1.0e9;
};

// The pick filters of the selection state: the selection filter takes
// buildings, construction sites, persons and resources; the right-click
// filter animals and kegs too.
std::unique_ptr<IPickFilter> MakePickFilter(CManager& manager, bool rightClick);

}  // namespace GGUI
