#pragma once

#include "media/SubTitles.h"

#include <cstdint>
#include <string>

namespace EGUIX {

// The file the subtitles are drawn in, as the font manager names it.
extern const char* const SubTitleFont;

// Draws the subtitles of full-screen videos with the GUI's renderer: white,
// at (10, 690) of the 1024 x 768 screen, in the subtitle font (its id taken
// from the font manager when made). Nothing is drawn without a renderer or
// while it cannot begin a frame.
class CSubTitleDrawer final : public EVid::ISubTitleDrawer {
public:
    CSubTitleDrawer();

    void Draw(const std::string& text) override;

private:
    uint32_t m_font = 0;
};

}  // namespace EGUIX
