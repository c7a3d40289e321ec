/*
 * Runs the game as a child process below a temporary home and gives tests access to what it leaves
 * there. A test sets flags, scripts and saves first, then Start launches the game and Finish waits
 * for a clean exit and loads the options database, from which the Value, String and Point readers
 * take their notes. The free functions build timed input for WriteReplay, work out screen
 * positions from noted points, and cut out or compare frames.
 */
#include "Main/GuiReplayRun.h"

#include "Main/FrameDumps.h"
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "core/InputEvent.h"
#include "support/Image.h"
#include "support/Paths.h"

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstdlib>

namespace QNTest {

namespace fs = std::filesystem;

namespace {

constexpr const char* UserFolderName = "THE DORVAINS - Ashgrove";
// Wall-clock seconds a run may take under the sanitizers on a busy machine.
constexpr int RunSeconds = 600;

// The first file of a folder with the extension (any file for an empty one).
fs::path FirstFile(const fs::path& folder, const std::string& extension) {
    // With the error code a missing folder gives an empty path instead of an exception. Directory
    // order is unspecified, so a caller should expect a single match.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (extension.empty() || entry.path().extension() == extension)
            return entry.path();
    return fs::path();
}

}  // namespace

CGuiReplayRun::CGuiReplayRun(int turns, const std::string& userScript)
    : m_game(m_home.Path()), m_flags(std::make_unique<GDB::CList>()), m_notes(std::make_unique<GDB::CList>()) {
    // The turn limit travels in the environment, so it stays clear of the arguments that Start
    // puts together.
    m_game.SetEnv("QN_QUIT_AFTER_TURNS", std::to_string(turns));
    fs::create_directories(ReplayFolder());
    WriteScript("UserScript.lua", userScript);
}

// Defined here because the header just forward-declares GDB::CList, and unique_ptr needs the
// complete type to delete it.
CGuiReplayRun::~CGuiReplayRun() = default;

fs::path CGuiReplayRun::UserFolder() const {
    return m_home.Path() / "docs" / UserFolderName;
}

fs::path CGuiReplayRun::ReplayFolder() const {
    return UserFolder() / "Temp" / "Replays";
}

fs::path CGuiReplayRun::SaveFolder(const std::string& name) const {
    return UserFolder() / "SaveGames" / name;
}

void CGuiReplayRun::WriteScript(const std::string& name, const std::string& text) const {
    m_home.WriteFile("docs/" + std::string(UserFolderName) + "/Script/" + name, text);
}

void CGuiReplayRun::AddSave(const fs::path& save, const std::string& name) const {
    // The parent has to exist first, since fs::copy creates the target folder but not the folders
    // above it. Adding a save with files under a name already used throws, as no overwrite option
    // is given.
    fs::create_directories(UserFolder() / "SaveGames");
    fs::copy(save, SaveFolder(name), fs::copy_options::recursive);
}

void CGuiReplayRun::SetFlag(const std::string& path, float value) {
    m_flags->SetValueByPath(path.c_str(), value);
}

void CGuiReplayRun::DrawOnOpenGl() {
    // The frames get a folder of their own outside the home. While m_frames is null, LastFrame
    // answers false and Frames an empty list.
    m_frames = std::make_unique<TempDir>();
    QNTest::DrawOnOpenGl(m_game, m_frames->Path());
}

void CGuiReplayRun::Start(std::vector<std::string> args) {
    // Without flags the game starts without an options database of the test's.
    if (!m_flags->GetEntries().empty()) {
        fs::create_directories(UserFolder() / "Data");
        // ReadNotes later loads this same file, so if the game does not save its options, the
        // notes hold just these flags.
        ASSERT_TRUE(GDB::SaveFile(*m_flags, (UserFolder() / "Data" / "GDB.bin").string().c_str()));
    }
    args.push_back("-TICKRATE:" + std::to_string(m_tickRate));
    // The same limit bounds the game's own shutdown and the wait in Finish, in case the turn limit
    // is not reached.
    args.push_back("-AUTOSHUTDOWN:" + std::to_string(RunSeconds));
    m_game.SetArgs(std::move(args));
    ASSERT_TRUE(m_game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()));
}

void CGuiReplayRun::Stop() {
    // This does not wait; Finish still has to follow to check the exit code and read the notes.
    m_game.Signal(SIGTERM);
}

void CGuiReplayRun::Finish() {
    // On a timeout or a bad exit code this returns at once and the notes stay as they were.
    ASSERT_EQ(m_game.Wait(RunSeconds), 0) << m_game.Stderr();
    ReadNotes();
}

void CGuiReplayRun::Run(std::vector<std::string> args) {
    Start(std::move(args));
    // A failed ASSERT in Start leaves Start alone, so it is checked here before waiting for a game
    // that may not run. A fatal failure from earlier in the test skips Finish too.
    if (!::testing::Test::HasFatalFailure())
        Finish();
}

std::string CGuiReplayRun::WriteReplay(const std::vector<SGuiInput>& inputs) const {
    return WriteGuiReplay(ReplayFolder(), "Greenvale", 0, GuiReplayScreenWidth, GuiReplayScreenHeight, inputs);
}

void CGuiReplayRun::RunGuiReplay(const std::vector<SGuiInput>& inputs) {
    const std::string file = WriteReplay(inputs);
    ASSERT_FALSE(file.empty());
    Run({"-GUIREPLAY:" + file});
}

void CGuiReplayRun::ReadNotes() {
    // A fresh list keeps values of an earlier read from showing through. The result of the load is
    // not checked, so missing notes show up in the readers.
    m_notes = std::make_unique<GDB::CList>();
    GDB::LoadFile(*m_notes, (UserFolder() / "Data" / "GDB.bin").string().c_str());
}

std::string CGuiReplayRun::Log() const {
    const fs::path log = FirstFile(UserFolder() / "Temp" / "Logs" / "Game", std::string());
    return log.empty() ? std::string() : ReadFile(log);
}

fs::path CGuiReplayRun::Replay() const {
    return FirstFile(ReplayFolder(), ".rpl");
}

bool CGuiReplayRun::LastFrame(Image& frame) const {
    if (!m_frames)
        return false;
    const fs::path last = QNTest::LastFrame(m_frames->Path());
    return !last.empty() && ReadPng(last, frame);
}

std::vector<fs::path> CGuiReplayRun::Frames() const {
    std::vector<fs::path> frames;
    std::error_code error;
    if (m_frames)
        for (const auto& entry : fs::directory_iterator(m_frames->Path(), error))
            if (entry.path().extension() == ".png")
                frames.push_back(entry.path());
    // Directory order is unspecified, so the paths are sorted; this gives oldest first as long as
    // the file names sort in the order of dumping.
    std::sort(frames.begin(), frames.end());
    return frames;
}

int CGuiReplayRun::LastSecond() const {
    return static_cast<int>(Value("Test\\LastSecond"));
}

float CGuiReplayRun::Value(const std::string& path) const {
    return m_notes->GetValueByPath(path.c_str());
}

float CGuiReplayRun::Value(int second, const std::string& name) const {
    // For example, second 3 and "Serf1_1\X" read "Test\S3\Serf1_1\X".
    return Value("Test\\S" + std::to_string(second) + "\\" + name);
}

std::string CGuiReplayRun::String(const std::string& path) const {
    return m_notes->GetStringByPath(path.c_str());
}

std::string CGuiReplayRun::String(int second, const std::string& name) const {
    return String("Test\\S" + std::to_string(second) + "\\" + name);
}

SNotedPoint CGuiReplayRun::Point(int second, const std::string& name) const {
    // The id comes through a float like the rest, which holds whole numbers exactly up to
    // 16777216.
    const std::string key = "Test\\S" + std::to_string(second) + "\\" + name + "\\";
    return {Value(key + "X"), Value(key + "Y"), Value(key + "ScreenX"), Value(key + "ScreenY"),
            static_cast<uint32_t>(Value(key + "Id"))};
}

// The map's own start callback is kept and called before the cutscene is cancelled, and the empty
// zoom callback keeps the zoom from being recalculated. Test_NoteEntity joins key and name
// directly, so its key must end in a backslash for Point to find the note. The doubled backslashes
// pass through the raw string unchanged, and Lua reads them as one.
const char* const SerfViewScript = R"(
local start = GameCallback_OnGameStart
function GameCallback_OnGameStart()
    if start then start() end
    Cutscene.Cancel()
end
Camera.ScrollSetLookAt(2700, 5000)
function GameCallback_Camera_CalculateZoom() end

function Test_Note(key, x, y, z, id)
    local sx, sy = Camera.GetScreenCoord(x, y, z)
    GDB.SetValueNoSave(key .. "\\X", x)
    GDB.SetValueNoSave(key .. "\\Y", y)
    GDB.SetValueNoSave(key .. "\\ScreenX", sx)
    GDB.SetValueNoSave(key .. "\\ScreenY", sy)
    GDB.SetValueNoSave(key .. "\\Id", id)
end

function Test_NoteEntity(key, name)
    local id = Logic.GetEntityIDByName(name)
    local x, y = Logic.GetEntityPosition(id)
    Test_Note(key .. name, x, y, 2060, id)
end
)";

SSerfs NotedSerfs(const CGuiReplayRun& run, int second) {
    SSerfs serfs;
    for (size_t n = 0; n < serfs.size(); ++n)
        serfs[n] = run.Point(second, "Serf1_" + std::to_string(n + 1));
    return serfs;
}

SScreenRect SerfRectangle(const SSerfs& serfs) {
    constexpr float Margin = 14.0f;
    // The start values lie beyond any screen point, so the first serf replaces all four. Serfs at
    // screen x 500, 520 and 540 give a rectangle from 486 to 554.
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const SNotedPoint& serf : serfs) {
        left = std::min(left, serf.screenX);
        right = std::max(right, serf.screenX);
        top = std::min(top, serf.screenY);
        bottom = std::max(bottom, serf.screenY);
    }
    return {Pixel(left - Margin), Pixel(top - Margin), Pixel(right + Margin), Pixel(bottom + Margin)};
}

::testing::AssertionResult OnScreen(const SNotedPoint& point, float bottom) {
    constexpr float Edge = 40.0f;
    // The comparisons are strict: with the default bottom, y has to lie between 40 and 728, and
    // neither limit passes.
    if (point.screenX > Edge && point.screenX < GuiReplayScreenWidth - Edge && point.screenY > Edge &&
        point.screenY < GuiReplayScreenHeight - bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the point " << point.x << ", " << point.y << " shows at " << point.screenX
                                         << ", " << point.screenY << ", too near the screen's edge";
}

::testing::AssertionResult PlayedInStep(const std::string& log) {
    // Checked first, because a log without a desync proves nothing if the replay never played.
    if (log.find("The replay plays back.") == std::string::npos)
        return ::testing::AssertionFailure() << "the replay did not play back\n" << log;
    if (log.find("*** REPLAY DESYNC ***") != std::string::npos)
        return ::testing::AssertionFailure() << "the replay went out of step\n" << log;
    return ::testing::AssertionSuccess();
}

void AddMove(std::vector<SGuiInput>& inputs, double time, int32_t x, int32_t y) {
    inputs.push_back({time, QN::EventMouseMove, 0, x, y});
}

void AddClick(std::vector<SGuiInput>& inputs, double time, int32_t x, int32_t y, bool right) {
    // The pointer arrives before the button goes down: a click at 2.0 moves at 1.95, presses at
    // 2.0 and releases at 2.1.
    AddMove(inputs, time - 0.05, x, y);
    const std::vector<SGuiInput> click = right ? RightClick(time, x, y) : LeftClick(time, x, y);
    inputs.insert(inputs.end(), click.begin(), click.end());
}

void AddKey(std::vector<SGuiInput>& inputs, double time, char key) {
    // The character is used as the key code unchanged; unlike TypeText, a lower-case letter is not
    // raised to its upper-case key.
    inputs.push_back({time, QN::EventKeyDown, static_cast<uint32_t>(key), 0, 0});
    inputs.push_back({time + 0.1, QN::EventKeyUp, static_cast<uint32_t>(key), 0, 0});
}

void AddDrag(std::vector<SGuiInput>& inputs, double time, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             double step, bool release) {
    AddMove(inputs, time - 0.05, x1, y1);
    inputs.push_back({time, QN::EventButtonDown, QN::MouseButtonLeft, x1, y1});
    // Multiplying before dividing makes the third move land exactly on the end: from 100 to 200
    // the moves go to 133, 166 and 200. Keep three steps below 0.5 seconds, or the release is
    // sorted ahead of the last move.
    for (int n = 1; n <= 3; ++n)
        inputs.push_back({time + step * n, QN::EventMouseMove, QN::MouseButtonLeft, x1 + (x2 - x1) * n / 3,
                          y1 + (y2 - y1) * n / 3});
    if (release)
        inputs.push_back({time + 0.5, QN::EventButtonUp, QN::MouseButtonLeft, x2, y2});
}

int32_t Pixel(float value) {
    // Halves round away from zero: 12.5 becomes 13 and -12.5 becomes -13.
    return static_cast<int32_t>(std::lround(value));
}

float Distance(float x1, float y1, float x2, float y2) {
    return std::hypot(x2 - x1, y2 - y1);
}

Image Crop(const Image& frame, int32_t x, int32_t y, int32_t width, int32_t height) {
    // Both corners are clamped rather than the size, so x = -10 with width 30 keeps the 20 columns
    // from 0 to 20.
    const auto left = static_cast<uint32_t>(std::clamp(x, 0, static_cast<int32_t>(frame.width)));
    const auto top = static_cast<uint32_t>(std::clamp(y, 0, static_cast<int32_t>(frame.height)));
    const auto right = static_cast<uint32_t>(std::clamp(x + width, 0, static_cast<int32_t>(frame.width)));
    const auto bottom = static_cast<uint32_t>(std::clamp(y + height, 0, static_cast<int32_t>(frame.height)));
    Image part;
    part.width = right > left ? right - left : 0;
    part.height = bottom > top ? bottom - top : 0;
    // With no columns the height is cleared too, so the loop does not ask for pixels at the
    // frame's right edge.
    if (part.width == 0)
        part.height = 0;
    for (uint32_t row = top; row < top + part.height; ++row)
        part.rgba.insert(part.rgba.end(), frame.At(left, row), frame.At(left, row) + 4 * part.width);
    return part;
}

::testing::AssertionResult MatchesGuiGolden(const Image& image, const std::string& name, int tolerance) {
    const fs::path golden = TestDataDir() / "gui" / "game" / (name + ".png");
    // Any value counts, even 0. The picture is read back and compared after writing.
    if (std::getenv("QN_WRITE_GOLDEN")) {
        fs::create_directories(golden.parent_path());
        if (!WritePng(golden, image))
            return ::testing::AssertionFailure() << golden << " could not be written";
    }
    Image expected;
    if (!ReadPng(golden, expected))
        return ::testing::AssertionFailure() << golden << " could not be read";
    return ImagesMatch(image, expected, tolerance, name);
}

}  // namespace QNTest
