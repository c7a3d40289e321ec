#pragma once
// A game window on an X server of its own (Xvfb), driven by xdotool as a
// player drives it: clicks at points of the window and typed keys.
#include "Main/GameProcess.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QNTest {

class CXDisplay {
public:
    // `folder` holds the server's and the tools' files.
    explicit CXDisplay(const std::filesystem::path& folder);
    // Stopped politely, so that the server removes its lock file and socket.
    ~CXDisplay();
    CXDisplay(const CXDisplay&) = delete;
    CXDisplay& operator=(const CXDisplay&) = delete;

    // Whether Xvfb and xdotool are installed.
    static bool Available();
    // Starts the server on a free display number; `screen` is width x height x depth.
    bool Start(const std::string& screen = "1280x1024x24");
    std::string Name() const { return ":" + std::to_string(m_number); }

    // A click of the left button at (x, y) of the window with that title,
    // after the mouse rested there for the GUI to see it.
    bool ClickAt(const std::string& title, int x, int y);
    // Types the text into the window with that title, then presses the keys (xdotool's names).
    bool Type(const std::string& title, const std::string& text, const std::vector<std::string>& keys = {});

private:
    bool RunTool(std::vector<std::string> args);

    std::filesystem::path m_folder;
    CGameProcess m_server;
    int m_number = 0;
    int m_tools = 0;
};

}  // namespace QNTest
