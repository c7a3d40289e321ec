// The diplomacy window's rows and the donation rows of the table "GUI".
#include "ScriptTableFixture.h"
#include "WindowFakes.h"

#include "gui/game/DiplomacyWindowController.h"

#include "core/ClassFactory.h"
#include "gui/engine/GfxButtonWidget.h"
#include "gui/engine/Material.h"
#include "gui/engine/StaticTextWidget.h"
#include "gui/engine/StaticWidget.h"
#include "gui/engine/TextButtonWidget.h"
#include "render/ext/PlayerColorTables.h"

#include <limits>

namespace GuiGameTest {
namespace {

using GGUI::CDiplomacyWindowControllerCustomWidget;

// The row number is padded to two digits, so Row(2, "Name") gives "DiplomacyWindowPlayer02Name".
// The longest name used here has 39 characters, which fits the buffer.
std::string Row(int row, const char* part = "") {
    char name[64];
    std::snprintf(name, sizeof name, "DiplomacyWindowPlayer%2.2d%s", row, part);
    return name;
}

// The parts of the donation panel, which must be shown or hidden together; PanelShown checks that.
constexpr const char* Panel[] = {"MPResourceName", "MPResourceAmount", "MPResourceInc", "MPResourceDec",
                                 "MPResourceSend"};
// In the order of the stance values 1, 2 and 3 that the buttons pass to GUI.SetDiplomacyState.
constexpr const char* Stances[] = {"SetAlly", "SetNeutral", "SetHostile"};

class DiplomacyWindowTest : public CScriptTableTest {
protected:
    // The base fixture is set up first. All widgets of all eight rows must exist before a test
    // calls UpdateRows, since the rows are looked up by name.
    void SetUp() override {
        CScriptTableTest::SetUp();
        for (int player = 1; player <= 8; ++player) {
            logic.statuses[player] = std::make_unique<GGL::CPlayerStatus>();
            logic.statuses[player]->playerNameStringRaw = "Player " + std::to_string(player);
            // Each player gets a distinct opaque colour whose red part is 0x10 times the player
            // number. Player 1 gets 0xFF102030, and player 8 has red 0x80, still within one byte.
            colors.SetColor(player, 0xFF000000u | (player * 0x10u) << 16 | 0x20u << 8 | 0x30u);
        }
        // Distinct texture numbers make it possible to tell which prototype an icon was taken
        // from: 101 friendly, 102 neutral, 103 hostile.
        const uint32_t textures[] = {101, 102, 103};
        const char* prototypes[] = {"DiplomacyStatusFriendly", "DiplomacyStatusNeutral", "DiplomacyStatusHostile"};
        for (int i = 0; i < 3; ++i)
            screen.Add<EGUIX::CStaticWidget>(prototypes[i])->GetMaterial(0)->texture = textures[i];
        for (int row = 1; row <= 8; ++row) {
            screen.Add<EGUIX::CStaticWidget>(Row(row));
            screen.Add<EGUIX::CStaticTextWidget>(Row(row, "Name"));
            screen.Add<EGUIX::CStaticWidget>(Row(row, "OpponentState"));
            screen.Add<EGUIX::CStaticWidget>(Row(row, "Color"));
            for (const char* stance : Stances)
                screen.Add<EGUIX::CGfxButtonWidget>(Row(row, stance));
            screen.Add<EGUIX::CTextButtonWidget>(Row(row, "MPResourceName"));
            screen.Add<EGUIX::CStaticTextWidget>(Row(row, "MPResourceAmount"));
            for (const char* button : {"MPResourceInc", "MPResourceDec", "MPResourceSend"})
                screen.Add<EGUIX::CGfxButtonWidget>(Row(row, button));
        }
    }
    // Sets one direction only: the stance that from holds towards to. The opposite direction has
    // to be set by a call of its own.
    void SetState(int from, int to, int32_t state) { logic.GetPlayerDiplomacy(from)->states[to] = state; }
    // Returns the texture of the row's stance icon, to be compared with the numbers given to the
    // prototypes in SetUp.
    uint32_t Material(int row) {
        auto* materials = static_cast<EGUIX::IMaterialAccess*>(
            screen.Get(Row(row, "OpponentState"))->CastToIdentifier(EGUIX::IMaterialAccess::InterfaceId));
        return materials->GetMaterial(0)->texture;
    }
    // all and any agree only when the parts are all shown or all hidden. A mixture fails the test
    // at that point but does not end it, and the result is then false.
    bool PanelShown(int row) {
        bool all = true;
        bool any = false;
        for (const char* part : Panel) {
            all = all && screen.Shown(Row(row, part));
            any = any || screen.Shown(Row(row, part));
        }
        EXPECT_EQ(all, any) << "the panel of row " << row << " is shown in part";
        return all;
    }

    // Members are destroyed in reverse order, so the widget, declared last, goes before the
    // screen, the colours and the network.
    CNamedScreen screen;
    ED::CPlayerColorTables colors;
    CFakeNetwork network;
    CDiplomacyWindowControllerCustomWidget widget;
};

TEST_F(DiplomacyWindowTest, TheClassIsMadeByItsName) {
    QN::IClassFactory* factory = QN::GetClassFactory();
    EXPECT_EQ(factory->GetIdentifierByName("GGUI::CDiplomacyWindowControllerCustomWidget"), 0x947925C6u);
    // CreateObject hands over a new object, which the unique_ptr deletes at the end of the test.
    std::unique_ptr<QN::IObject> made(factory->CreateObject(0x947925C6u));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->CastToIdentifier(EGUIX::ICustomWidget::InterfaceId), nullptr);
}

// Rows are filled without gaps, so row and player numbers can differ: with player 2 absent, player
// 3 moves up to row 2 and player 4 to row 3.
TEST_F(DiplomacyWindowTest, PresentPlayersFillTheFirstRowsInOrderAndTheRestAreHidden) {
    logic.absent = {2, 5, 6, 7, 8};
    widget.UpdateRows(nullptr);
    const char* names[] = {"Player 1", "Player 3", "Player 4"};
    for (int row = 1; row <= 3; ++row) {
        EXPECT_TRUE(screen.Shown(Row(row))) << row;
        EXPECT_EQ(screen.Text(Row(row, "Name")), names[row - 1]);
    }
    for (int row = 4; row <= 8; ++row)
        EXPECT_FALSE(screen.Shown(Row(row))) << row;

    // Players without a name and humans that left are skipped too.
    logic.statuses[3]->playerNameStringRaw.clear();
    network.left = {4};
    // The network has to be passed here, since it is what tells that player 4 has left. Row 2 was
    // shown before and must be hidden again, so each update has to reset rows that are no longer
    // used.
    widget.UpdateRows(&network);
    EXPECT_EQ(screen.Text(Row(1, "Name")), "Player 1");
    EXPECT_FALSE(screen.Shown(Row(2)));

    // Without the own player nothing is listed.
    logic.absent.insert(1);
    widget.UpdateRows(nullptr);
    EXPECT_FALSE(screen.Shown(Row(1)));
}

TEST_F(DiplomacyWindowTest, TheOwnRowHasNameAndColourButNoStanceOrDonation) {
    logic.absent = {3, 4, 5, 6, 7, 8};
    network.humans = {1, 2};
    // The two directions differ on purpose: player 1 is friendly towards 2, while 2 is neutral
    // towards 1. That separates the highlighted button, taken from the first value, from the icon,
    // taken from the second.
    SetState(1, 2, 1);
    SetState(2, 1, 2);
    widget.UpdateRows(&network);
    EXPECT_FALSE(screen.Shown(Row(1, "OpponentState")));
    for (const char* stance : Stances) {
        EXPECT_FALSE(screen.Shown(Row(1, stance))) << stance;
        EXPECT_TRUE(screen.Shown(Row(2, stance))) << stance;
    }
    EXPECT_FALSE(PanelShown(1));
    auto* color = static_cast<EGUIX::IMaterialAccess*>(
        screen.Get(Row(1, "Color"))->CastToIdentifier(EGUIX::IMaterialAccess::InterfaceId));
    // SetUp gave player 1 the value 0xFF102030, so the parts are red 0x10, green 0x20, blue 0x30
    // and alpha 255.
    const EGUIX::CColor own = color->GetMaterial(0)->color;
    EXPECT_EQ((std::array{own.red, own.green, own.blue, own.alpha}), (std::array{0x10, 0x20, 0x30, 255}));

    // The other player: its stance towards the viewer as icon, the viewer's stance highlighted.
    EXPECT_TRUE(screen.Shown(Row(2, "OpponentState")));
    EXPECT_EQ(Material(2), 102u);
    EXPECT_EQ(screen.Action(Row(2, "SetAlly")), "GUI.SetDiplomacyState(1,2,1)");
    EXPECT_EQ(screen.Action(Row(2, "SetNeutral")), "GUI.SetDiplomacyState(1,2,2)");
    EXPECT_EQ(screen.Action(Row(2, "SetHostile")), "GUI.SetDiplomacyState(1,2,3)");
    EXPECT_TRUE(screen.HighLighted(Row(2, "SetAlly")));
    EXPECT_FALSE(screen.HighLighted(Row(2, "SetNeutral")));
    EXPECT_FALSE(screen.HighLighted(Row(2, "SetHostile")));

    // An unknown stance leaves the icon as it was.
    SetState(2, 1, 0);
    // State 0 matches none of the three prototypes, so the neutral texture from the previous
    // update remains.
    widget.UpdateRows(&network);
    EXPECT_EQ(Material(2), 102u);
}

// One combination of conditions for row 2: mine is the viewer's stance towards player 2, session
// says whether a network is passed at all, human whether player 2 is listed in it, and shown is
// the expected result.
struct SPanelCase {
    const char* what;
    int32_t mine;
    bool session;
    bool human;
    bool shown;
};

class DonationPanelTest : public DiplomacyWindowTest, public ::testing::WithParamInterface<SPanelCase> {};

TEST_P(DonationPanelTest, OnlyAFriendlyRemoteHumanGetsThePanel) {
    const SPanelCase& c = GetParam();
    logic.absent = {3, 4, 5, 6, 7, 8};
    // Only the viewer's own stance is set, so that direction decides about the panel.
    SetState(1, 2, c.mine);
    if (c.human)
        network.humans = {2};
    widget.UpdateRows(c.session ? &network : nullptr);
    EXPECT_EQ(PanelShown(2), c.shown);
    if (c.shown) {
        // The actions carry the number of the receiving player, and the two amount buttons change
        // the value in steps of 50.
        EXPECT_EQ(screen.Action(Row(2, "MPResourceName")), "GUI.MPTrade_ChangeResourceType(2)");
        EXPECT_EQ(screen.Action(Row(2, "MPResourceInc")), "GUI.MPTrade_ChangeResourceAmount(2,50)");
        EXPECT_EQ(screen.Action(Row(2, "MPResourceDec")), "GUI.MPTrade_ChangeResourceAmount(2,-50)");
        EXPECT_EQ(screen.Action(Row(2, "MPResourceSend")), "GUI.MPTrade_SendResource(2)");
        EXPECT_EQ(screen.Text(Row(2, "MPResourceAmount")), "0");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DonationPanelTest,
                         ::testing::Values(SPanelCase{"friendly human", 1, true, true, true},
                                           SPanelCase{"computer player", 1, true, false, false},
                                           SPanelCase{"neutral human", 2, true, true, false},
                                           SPanelCase{"hostile human", 3, true, true, false},
                                           SPanelCase{"single player", 1, false, false, false}),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             // GoogleTest allows no spaces in parameter names, so "friendly human"
                             // becomes "friendly_human".
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(DiplomacyWindowTest, TheAmountStaysBetweenZeroAndTheLargestValue) {
    ASSERT_EQ(Run("GUI.MPTrade_ChangeResourceAmount(3, 50) GUI.MPTrade_ChangeResourceAmount(3, -50)"
                  " GUI.MPTrade_ChangeResourceAmount(3, -50)"),
              "");
    // The amount goes 0, 50, 0, and the last -50 is held at 0 instead of going negative.
    EXPECT_EQ(widget.GetAmount(3), 0);
    ASSERT_EQ(Run("GUI.MPTrade_ChangeResourceAmount(3, 70.9)"), "");
    // The fraction is cut off, not rounded: 70.9 becomes 70.
    EXPECT_EQ(widget.GetAmount(3), 70);
    // Starting from 70, adding the largest value would overflow 32 bits. The amount must stop at
    // the maximum, and a further 50 must leave it there.
    widget.ChangeResourceAmount(3, std::numeric_limits<int32_t>::max());
    widget.ChangeResourceAmount(3, 50);
    EXPECT_EQ(widget.GetAmount(3), std::numeric_limits<int32_t>::max());
    // Players outside 1-8 are ignored.
    for (int32_t player : {0, 9, -1}) {
        // None of these numbers may reach the per-player values; reading such a player gives 0.
        widget.ChangeResourceAmount(player, 50);
        widget.ChangeResourceType(player);
        EXPECT_EQ(widget.GetAmount(player), 0);
    }
}

TEST_F(DiplomacyWindowTest, TheGoodCyclesGoldClayWoodStoneIronSulfur) {
    std::vector<int32_t> goods;
    // Reads before each change, so the first entry is the initial good. Six goods make up the
    // cycle, and the seventh read shows that it wraps from 9 back to 1.
    for (int i = 0; i < 7; ++i) {
        goods.push_back(CDiplomacyWindowControllerCustomWidget::GoodOfIndex(widget.GetGoodIndex(4)));
        ASSERT_EQ(Run("GUI.MPTrade_ChangeResourceType(4)"), "");
    }
    EXPECT_EQ(goods, (std::vector<int32_t>{1, 11, 13, 5, 7, 9, 1}));
}

TEST_F(DiplomacyWindowTest, SendingPostsTheDonationAndClearsTheAmount) {
    // One type change moves player 2 from good 1 to good 11, index 1. The donation then goes from
    // player 1 to player 2 with that good and an amount of 150.
    ASSERT_EQ(Run("GUI.MPTrade_ChangeResourceType(2) GUI.MPTrade_ChangeResourceAmount(2, 150)"
                  " GUI.MPTrade_SendResource(2)"),
              "");
    ASSERT_EQ(copies.posted.size(), 1u);
    ASSERT_NE(copies.posted[0], nullptr);
    EXPECT_EQ(copies.posted[0]->GetEventType(), 0x1103Bu);
    const auto* donation = QN::CastByClassId<GGL::CNetEventPlayerResourceDonation>(copies.posted[0].get());
    ASSERT_NE(donation, nullptr);
    EXPECT_EQ(donation->playerId1, 1);
    EXPECT_EQ(donation->playerId2, 2);
    EXPECT_EQ(donation->resourceType, 11u);
    EXPECT_EQ(donation->resourceAmount, 150);
    EXPECT_EQ(widget.GetAmount(2), 0);
    // Sending resets the amount only; the chosen good stays selected for the next donation.
    EXPECT_EQ(widget.GetGoodIndex(2), 1);
}

// Uses no fixture, so no widget exists and GetInstance gives null. The script function must then
// return 0 without needing its argument, which is null here.
TEST(DiplomacyRowsWithoutWidget, DoNothing) {
    ASSERT_EQ(CDiplomacyWindowControllerCustomWidget::GetInstance(), nullptr);
    EXPECT_EQ(GGUI::MPTradeSendResource(nullptr), 0);
}

}  // namespace
}  // namespace GuiGameTest
