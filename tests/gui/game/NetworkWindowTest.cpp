// The network window: its rows and kick buttons, and the state lines.
#include "ScriptTableFixture.h"
#include "WindowFakes.h"

#include "gui/game/NetworkInfoWidget.h"
#include "gui/game/NetworkWindowController.h"

#include "core/ClassFactory.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/StaticWidget.h"

namespace GuiGameTest {
namespace {

using GGUI::CNetworkInfoCustomWidget;
using GGUI::CNetworkWindowControllerCustomWidget;

// Row(3) gives NetworkWindowPlayer3 and Kick(3) adds KickButton to it. UpdateRows is handed no
// widgets, so these names link it to the test screen.
std::string Row(int player) {
    return "NetworkWindowPlayer" + std::to_string(player);
}
std::string Kick(int player) {
    return Row(player) + "KickButton";
}

class NetworkWindowTest : public CScriptTableTest {
protected:
    void SetUp() override {
        CScriptTableTest::SetUp();
        for (int player = 1; player <= 8; ++player) {
            screen.Add<EGUIX::CStaticWidget>(Row(player));
            screen.Add<EGUIX::CStaticWidget>(Kick(player));
        }
    }
    // Reads the outcome back as ascending player numbers, from the kick buttons if kick is true
    // and from the rows otherwise.
    std::vector<int> ShownPlayers(bool kick) const {
        std::vector<int> shown;
        for (int player = 1; player <= 8; ++player)
            if (screen.Shown(kick ? Kick(player) : Row(player)))
                shown.push_back(player);
        return shown;
    }

    CNamedScreen screen;
    CFakeNetwork network;
    CFakeOnline online;
};

TEST_F(NetworkWindowTest, TheClassesAreMadeByTheirNames) {
    for (auto [name, id] : {std::pair{"GGUI::CNetworkWindowControllerCustomWidget", 0x9915CE26u},
                            std::pair{"GGUI::CNetworkInfoCustomWidget", 0x6D7F7F36u}}) {
        QN::IClassFactory* factory = QN::GetClassFactory();
        EXPECT_EQ(factory->GetIdentifierByName(name), id) << name;
        // The unique_ptr owns the object; the interface pointer taken from it below must not be
        // deleted.
        std::unique_ptr<QN::IObject> made(factory->CreateObject(id));
        ASSERT_NE(made, nullptr) << name;
        auto* custom = static_cast<EGUIX::ICustomWidget*>(made->CastToIdentifier(EGUIX::ICustomWidget::InterfaceId));
        ASSERT_NE(custom, nullptr) << name;
        EXPECT_FALSE(custom->CapturesMouseButtons());
    }
}

TEST_F(NetworkWindowTest, WithoutASessionEveryRowAndKickButtonIsHidden) {
    // A null network means no session, and an online service alone must not bring up a row.
    CNetworkWindowControllerCustomWidget::UpdateRows(nullptr, &online);
    EXPECT_TRUE(ShownPlayers(false).empty());
    EXPECT_TRUE(ShownPlayers(true).empty());
}

// A row shows for a player who is on the host, human or has left, which joins to 1, 2, 3, 5, 6. A
// kick button needs a human who is not on the host: 1 is on it, 2 and 6 are not among the humans,
// so 3 and 5 remain.
TEST_F(NetworkWindowTest, TheHostKicksOnlyRemoteHumans) {
    network.host = true;
    network.onHost = {1, 2};
    network.humans = {1, 3, 5};
    network.left = {6};
    CNetworkWindowControllerCustomWidget::UpdateRows(&network, nullptr);
    EXPECT_EQ(ShownPlayers(false), (std::vector<int>{1, 2, 3, 5, 6}));
    EXPECT_EQ(ShownPlayers(true), (std::vector<int>{3, 5}));

    // A client and a host in an online-service game kick nobody.
    for (bool client : {false, true}) {
        // In the first pass host is true, so online.client alone holds the buttons back; in the
        // second the host flag is gone too.
        network.host = !client;
        online.client = true;
        CNetworkWindowControllerCustomWidget::UpdateRows(&network, &online);
        EXPECT_EQ(ShownPlayers(false), (std::vector<int>{1, 2, 3, 5, 6}));
        EXPECT_TRUE(ShownPlayers(true).empty()) << client;
    }
}

TEST_F(NetworkWindowTest, TheUpdateEventRunsTheRowsAndIsNotConsumed) {
    CNetworkWindowControllerCustomWidget controller;
    EGUIX::CCustomWidget host;
    // No session runs in the tests: the update hides the rows.
    EXPECT_FALSE(controller.HandleEvent(host, EGUIX::CEventUpdateTime(0.0f), EGUIX::CEventUpdateTime(0.0f)));
    EXPECT_TRUE(ShownPlayers(false).empty());
}

// The block starts 38 above the given y and moves down 12 a line: 200 - 38 = 162, then 174, 186
// and 198. The hanging reason comes last.
TEST_F(NetworkWindowTest, TheNormalViewSaysSyncAndTheOnlineState) {
    CNetworkInfoCustomWidget info;
    EXPECT_TRUE(info.CollectLines(100, 200, nullptr, nullptr).empty());

    online.logInStarted = true;
    online.error = true;
    network.hanging = true;
    network.reason = "waiting for player 2";
    const auto lines = info.CollectLines(100, 200, &network, &online);
    ASSERT_EQ(lines.size(), 4u);
    const float ys[] = {162, 174, 186, 198};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_FLOAT_EQ(lines[i].x, 100.0f);
        EXPECT_FLOAT_EQ(lines[i].y, ys[i]) << i;
    }
    EXPECT_EQ(lines[3].text, "waiting for player 2");

    // Hanging without a reason adds nothing.
    network.reason.clear();
    // Resetting the online flags and clearing the reason take away three of the four lines, though
    // hanging is still true.
    online = CFakeOnline();
    EXPECT_EQ(info.CollectLines(100, 200, &network, &online).size(), 1u);
}

TEST_F(NetworkWindowTest, TheDebugViewShowsCountersAndMovesPastTheInfoLines) {
    CNetworkInfoCustomWidget info;
    // The script call names no widget and works on the current instance, so constructing info must
    // have set it.
    ASSERT_EQ(CNetworkInfoCustomWidget::GetInstance(), &info);
    ASSERT_EQ(Run("GUI.NetworkWindow_ToggleDebug()"), "");
    ASSERT_TRUE(info.IsDebugView());

    // A y of 38 cancels the 38 the block is raised by, so the lines lie at 0 and 12.
    auto lines = info.CollectLines(0, 38, nullptr, nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Network: NOT ACCESSABLE!");
    // Searching back from position 0 can match only at the start, so this checks the prefix and
    // leaves the turn number open.
    EXPECT_EQ(lines[1].text.rfind("Network: game turn: ", 0), 0u);
    EXPECT_FLOAT_EQ(lines[1].y, 12.0f);

    network.netTick = 7;
    network.netSpeed = 2;
    network.inSync = false;
    // Shown in hex, padded with spaces to eight characters: six spaces, then ab.
    network.address = 0xAB;
    network.users = 3;
    // One entry with three text lines. It pushes the next entry down by 45, or 15 for each,
    // instead of 12: from 12 to 57, with the state at 69.
    network.info = "one\ntwo\nthree";
    online.state = "connected";
    lines = info.CollectLines(0, 38, &network, &online);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text,
              "Network: net tick: 7 - net speed: 2 - net synchron: NO! - net address:       ab - net clients: 3");
    EXPECT_EQ(lines[1].text, "one\ntwo\nthree");
    EXPECT_FLOAT_EQ(lines[1].y, 12.0f);
    EXPECT_FLOAT_EQ(lines[2].y, 12.0f + 45.0f);
    EXPECT_EQ(lines[3].text, "connected");
    EXPECT_FLOAT_EQ(lines[3].y, 69.0f);

    ASSERT_EQ(Run("GUI.NetworkWindow_ToggleDebug()"), "");
    EXPECT_FALSE(info.IsDebugView());
}

TEST_F(NetworkWindowTest, TheToggleDoesNothingWithoutAnInfoWidget) {
    // The widgets in the tests above are locals, so after them a null instance also shows that
    // destroying one clears it.
    ASSERT_EQ(CNetworkInfoCustomWidget::GetInstance(), nullptr);
    EXPECT_EQ(Run("GUI.NetworkWindow_ToggleDebug()"), "");
}

}  // namespace
}  // namespace GuiGameTest
