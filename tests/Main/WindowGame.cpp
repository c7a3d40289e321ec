/*
 * Joins a private X server and the game process over one temporary home, with the server's files
 * in its "x" folder. Start must come first: it brings up the server, hands the display's name to
 * the game and only then launches it. Clicks and typing find the window by its title.
 */
#include "Main/WindowGame.h"

#include "Main/FrameDumps.h"

#include <csignal>

namespace QNTest {

namespace fs = std::filesystem;

namespace {

constexpr const char* WindowTitle = "THE DORVAINS - Ashgrove";

}  // namespace

CWindowGame::CWindowGame() : m_display(m_home.Path() / "x"), m_process(m_home.Path()) {
    m_process.SetEnv("SDL_VIDEODRIVER", "x11");
    m_process.SetEnv("LSAN_OPTIONS", OpenGlLsanOptions());
}

std::string CWindowGame::UserFolder() {
    return std::string("docs/") + WindowTitle;
}

bool CWindowGame::Start() {
    if (!m_display.Start())
        return false;
    m_process.SetEnv("DISPLAY", m_display.Name());
    return m_process.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path());
}

bool CWindowGame::Click(int x, int y) {
    return m_display.ClickAt(WindowTitle, x, y);
}

bool CWindowGame::ClickUntil(int x, int y, const std::string& text, int tries, double seconds) {
    // The answer of Click is ignored: a failed click just costs one try, and the log decides.
    for (int i = 0; i < tries; ++i) {
        Click(x, y);
        if (WaitForLog(text, seconds))
            return true;
    }
    return false;
}

bool CWindowGame::Type(const std::string& text) {
    return m_display.Type(WindowTitle, text, {"Return"});
}

void CWindowGame::Close() {
    if (!m_closed)
        m_process.Signal(SIGTERM);
    m_closed = true;
}

}  // namespace QNTest
