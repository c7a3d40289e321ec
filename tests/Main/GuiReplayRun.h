#pragma once
// What the GUI-replay program tests share: a headless game below a home of
// its own with a user script, at 50 ticks a second, driven by timed input
// written as a GUI replay; the notes the script leaves in the options
// database, the log, the game's replay and, on OpenGL, the last frame.
#include "Main/GameProcess.h"
#include "Main/GuiReplayWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace GDB {
class CList;
}

namespace QNTest {

struct Image;

constexpr int32_t GuiReplayScreenWidth = 1024;
constexpr int32_t GuiReplayScreenHeight = 768;

// A point a user script noted under "<key>\X", "\Y", "\ScreenX", "\ScreenY"
// and "\Id": where it stands, where the camera shows it, and its entity.
struct SNotedPoint {
    float x = 0.0f;
    float y = 0.0f;
    float screenX = 0.0f;
    float screenY = 0.0f;
    uint32_t id = 0;
};

class CGuiReplayRun {
public:
    // A run that quits after `turns` turns (ten a game second), with
    // "UserScript.lua" in the user's script folder.
    CGuiReplayRun(int turns, const std::string& userScript);
    ~CGuiReplayRun();
    CGuiReplayRun(const CGuiReplayRun&) = delete;
    CGuiReplayRun& operator=(const CGuiReplayRun&) = delete;

    const std::filesystem::path& Home() const { return m_home.Path(); }
    std::filesystem::path UserFolder() const;
    std::filesystem::path ReplayFolder() const;
    std::filesystem::path SaveFolder(const std::string& name) const;
    // Writes a further script into the user's script folder.
    void WriteScript(const std::string& name, const std::string& text) const;
    // Copies a saved game's folder into this run's saved games.
    void AddSave(const std::filesystem::path& save, const std::string& name) const;
    void SetEnv(const std::string& name, const std::string& value) { m_game.SetEnv(name, value); }
    // A value the options database holds when the game starts.
    void SetFlag(const std::string& path, float value);
    // Draws on OpenGL and dumps the frames into a folder of the run.
    void DrawOnOpenGl();
    // Passes of the main loop per second of the game's clock (50 unless set).
    void SetTickRate(int rate) { m_tickRate = rate; }

    void Start(std::vector<std::string> args);
    // Asks a started game to quit as its window's close button does.
    void Stop();
    void Finish();
    void Run(std::vector<std::string> args);
    // Writes the inputs as a GUI replay of Greenvale; answers the file's name.
    std::string WriteReplay(const std::vector<SGuiInput>& inputs) const;
    void RunGuiReplay(const std::vector<SGuiInput>& inputs);
    // The notes as the game last saved them.
    void ReadNotes();

    std::string Log() const;
    // The game replay the run recorded; empty when there is none.
    std::filesystem::path Replay() const;
    // The newest frame dumped on OpenGL; false when there is none.
    bool LastFrame(Image& frame) const;
    // Every frame dumped on OpenGL, oldest first.
    std::vector<std::filesystem::path> Frames() const;

    // Notes by game second s under "Test\S<s>\<name>"; "Test\LastSecond" is
    // the last second noted.
    int LastSecond() const;
    float Value(const std::string& path) const;
    float Value(int second, const std::string& name) const;
    std::string String(const std::string& path) const;
    std::string String(int second, const std::string& name) const;
    SNotedPoint Point(int second, const std::string& name) const;

private:
    TempDir m_home;
    CGameProcess m_game;
    std::unique_ptr<GDB::CList> m_flags;
    std::unique_ptr<GDB::CList> m_notes;
    std::unique_ptr<TempDir> m_frames;
    int m_tickRate = 50;
};

// The start of a user script on player 1's serfs: the cutscene cancelled, the
// camera looking at them at its starting zoom (the view the expected screen
// points were taken in), and Test_Note(key, x, y, z, id) and
// Test_NoteEntity(key, name), which note a point under "<key>" as SNotedPoint
// reads it (people are aimed at their middle, the valley floor near the serfs
// lies at height 2000).
extern const char* const SerfViewScript;

// Player 1's three serfs, "Serf1_1" to "Serf1_3", as noted at a second.
using SSerfs = std::array<SNotedPoint, 3>;
SSerfs NotedSerfs(const CGuiReplayRun& run, int second);

// A rectangle on screen from corner to corner.
struct SScreenRect {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
};
// The rectangle around the serfs' screen points, a margin wider on each side.
SScreenRect SerfRectangle(const SSerfs& serfs);
// Passes when the point shows 40 pixels or more inside the screen's edges,
// and `bottom` pixels above its lower edge.
::testing::AssertionResult OnScreen(const SNotedPoint& point, float bottom = 40.0f);

// Passes when the log tells that the replay played back in step.
::testing::AssertionResult PlayedInStep(const std::string& log);

// Timed input: a move; a click 0.05 seconds after a move there; a key's
// press and release 0.1 seconds apart; a left drag from corner to corner in
// three moves `step` seconds apart, released 0.5 seconds after the press
// unless `release` is false.
void AddMove(std::vector<SGuiInput>& inputs, double time, int32_t x, int32_t y);
void AddClick(std::vector<SGuiInput>& inputs, double time, int32_t x, int32_t y, bool right = false);
void AddKey(std::vector<SGuiInput>& inputs, double time, char key);
void AddDrag(std::vector<SGuiInput>& inputs, double time, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             double step, bool release = true);

int32_t Pixel(float value);
float Distance(float x1, float y1, float x2, float y2);

// A rectangle of a frame, clipped to it.
Image Crop(const Image& frame, int32_t x, int32_t y, int32_t width, int32_t height);
// Compares with "tests/data/gui/game/<name>.png" within the tolerance per
// channel; QN_WRITE_GOLDEN=1 rewrites the picture first.
::testing::AssertionResult MatchesGuiGolden(const Image& image, const std::string& name, int tolerance = 2);

}  // namespace QNTest
