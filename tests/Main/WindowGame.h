#pragma once
// A game process below a home of its own, in a window on an X server of its
// own (Xvfb), driven as a player drives it: clicks at points of the window
// and typed keys; its log read while it runs.
#include "Main/GameProcess.h"
#include "Main/XDisplay.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>

namespace QNTest {

class CWindowGame {
public:
    CWindowGame();
    CWindowGame(const CWindowGame&) = delete;
    CWindowGame& operator=(const CWindowGame&) = delete;

    // Writes a file below the home ("docs/<user folder>/...", "reg/LocalMachine.reg").
    void WriteFile(const std::string& relative, const std::string& text) const { m_home.WriteFile(relative, text); }
    // The user folder's name below the home, "docs/THE DORVAINS - Ashgrove".
    static std::string UserFolder();
    const std::filesystem::path& Home() const { return m_home.Path(); }
    CGameProcess& Process() { return m_process; }

    // Starts the X server, then the game in a window on it.
    bool Start();
    std::string Log() const { return m_process.Log(); }
    bool WaitForLog(const std::string& text, double seconds) const { return m_process.WaitForLog(text, seconds); }
    bool Click(int x, int y);
    // Clicks until the log holds `text`, at most `tries` times `seconds` apart.
    bool ClickUntil(int x, int y, const std::string& text, int tries, double seconds);
    // Types the text, then Return.
    bool Type(const std::string& text);
    // Closes the game like its window's button (once): the game ends and logs as at -AUTOSHUTDOWN:.
    void Close();
    int Wait(double seconds) { return m_process.Wait(seconds); }
    std::string Stderr() const { return m_process.Stderr(); }

private:
    TempDir m_home;
    CXDisplay m_display;
    CGameProcess m_process;
    bool m_closed = false;
};

}  // namespace QNTest
