// A GUI replay of a live session plays the session back. The session was
// played on Greenvale in a window under Xvfb at real time, with -RECORDGUI,
// driven by xdotool: a click on a serf and a right click on another, a drag
// over the serfs, right clicks on the ground and where a serf stood
// (tests/data/replays/GuiSession/record.sh records it again). Its user script
// noted every game second where player 1's serfs and hero stood and a digest
// of the players' entities' positions (LiveNotes.bin, the session's options
// database). Played back headless, with frames far apart (a pass of the loop
// takes 200 ms of the game's clock, as in a slow window), every note matches.
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GuiReplayRun.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path& SessionFolder() {
    static const fs::path folder = QNTest::TestDataDir() / "replays" / "GuiSession";
    return folder;
}

// The live session's game ended after 200 turns.
constexpr int Turns = 200;
const char* const Units[] = {"Serf1_1", "Serf1_2", "Serf1_3", "Hero1"};

TEST(GuiSessionRun, ALiveSessionPlaysBackWithEveryUnitWhereItStoodEverySecond) {
    GDB::CList live;
    ASSERT_TRUE(GDB::LoadFile(live, (SessionFolder() / "LiveNotes.bin").string().c_str()));
    const int lastSecond = static_cast<int>(live.GetValueByPath("Test\\LastSecond"));
    ASSERT_EQ(lastSecond, Turns / 10);

    QNTest::CGuiReplayRun run(Turns, QNTest::ReadFile(SessionFolder() / "UserScript.lua"));
    fs::copy_file(SessionFolder() / "Session.grp", run.ReplayFolder() / "Session.grp");
    run.SetTickRate(5);
    run.Run({"-GUIREPLAY:Session.grp"});
    const std::string log = run.Log();
    ASSERT_EQ(run.LastSecond(), lastSecond) << log;

    auto expected = [&live](int second, const std::string& name) {
        return live.GetValueByPath(("Test\\S" + std::to_string(second) + "\\" + name).c_str());
    };
    for (int second = 0; second <= lastSecond; ++second) {
        for (const char* unit : Units) {
            for (const char* axis : {"\\X", "\\Y"}) {
                const std::string name = unit + std::string(axis);
                EXPECT_EQ(run.Value(second, name), expected(second, name)) << name << " at second " << second;
            }
        }
        EXPECT_EQ(run.Value(second, "Entities"), expected(second, "Entities")) << "second " << second;
        EXPECT_EQ(run.String(second, "Digest"),
                  live.GetStringByPath(("Test\\S" + std::to_string(second) + "\\Digest").c_str()))
            << "second " << second;
    }
    // The session's commands moved the serfs.
    EXPECT_NE(expected(lastSecond, "Serf1_1\\X"), expected(0, "Serf1_1\\X"));
    EXPECT_NE(expected(lastSecond, "Serf1_2\\X"), expected(0, "Serf1_2\\X"));
}

}  // namespace
