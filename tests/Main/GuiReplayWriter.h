#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace QNTest {

// One input of a GUI replay: a mouse event (move 0x1004, button down 0x1005,
// up 0x1006, wheel 0x1007) at a window pixel, or a key event (down 0x1001,
// up 0x1002) whose key data is the key code, or a typed character (0x1003)
// whose key data is the character; `time` in seconds from the start.
struct SGuiInput {
    double time = 0.0;
    uint32_t eventId = 0;
    uint32_t keyData = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// Inputs of a left click (press and release 0.1 seconds apart) and of a right click.
std::vector<SGuiInput> LeftClick(double time, int32_t x, int32_t y, uint32_t modifiers = 0);
std::vector<SGuiInput> RightClick(double time, int32_t x, int32_t y);
// Inputs of typing a text, a character every 0.1 seconds from `time`: key
// down, the character and key up of each (letters by their capital's code).
std::vector<SGuiInput> TypeText(double time, const std::string& text);

// Writes the inputs, in order of time, as a GUI replay (".grp") of the map
// recorded at the screen size into the folder, through the program's GUI
// replay system; answers the file's name, empty when it could not be written.
// Makes the replay system for the call when none exists.
std::string WriteGuiReplay(const std::filesystem::path& folder, const std::string& mapName, int32_t mapType,
                           int32_t width, int32_t height, const std::vector<SGuiInput>& inputs);

}  // namespace QNTest
