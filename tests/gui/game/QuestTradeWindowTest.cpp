// The quest window's rows and description, and the trade window's tribute rows.
#include "GuiGameFixture.h"
#include "WindowFakes.h"

#include "gui/game/QuestWindowController.h"
#include "gui/game/TradeWindowController.h"

#include "core/ClassFactory.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/GfxButtonWidget.h"
#include "gui/engine/Material.h"
#include "gui/engine/StaticTextWidget.h"
#include "gui/engine/StaticWidget.h"
#include "gui/engine/TextButtonWidget.h"

namespace GuiGameTest {
namespace {

using GGUI::CQuestWindowControllerCustomWidget;
using GGUI::CQuestWindowQuestOutputCustomWidget;
using GGUI::CTradeWindowControllerCustomWidget;

// The format must take exactly one int. With %2.2d the row 1 becomes "01", as the widget names
// need; snprintf cuts a result that would not fit into 96 bytes and still ends it with a zero.
std::string Numbered(const char* format, int n) {
    char name[96];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

class WindowControllersTest : public CGuiGameTest {
protected:
    // The row's status widget must have been added before, as by AddQuestRows. It is asked for its
    // material interface by id, and the texture of material 0 tells which prototype the controller
    // took the icon from.
    uint32_t StatusTexture(int row) {
        auto* materials = static_cast<EGUIX::IMaterialAccess*>(
            screen.Get(Numbered("QuestWindowQuest%2.2dStatus", row))->CastToIdentifier(EGUIX::IMaterialAccess::InterfaceId));
        return materials->GetMaterial(0)->texture;
    }
    // Builds the eight rows the controller fills by name. The two prototypes get the distinct
    // textures 500 and 503, so that a row's texture number identifies its source.
    void AddQuestRows() {
        for (int row = 1; row <= 8; ++row) {
            screen.Add<EGUIX::CStaticWidget>(Numbered("QuestWindowQuest%2.2d", row));
            screen.Add<EGUIX::CTextButtonWidget>(Numbered("QuestWindowQuest%2.2dName", row));
            screen.Add<EGUIX::CStaticWidget>(Numbered("QuestWindowQuest%2.2dStatus", row));
        }
        screen.Add<EGUIX::CStaticWidget>("QuestWindowQuestStatusPrototype00")->GetMaterial(0)->texture = 500;
        screen.Add<EGUIX::CStaticWidget>("QuestWindowQuestStatusPrototype03")->GetMaterial(0)->texture = 503;
    }
    // The quest goes to player 1, and its title carries the id: id 11 is listed as "Quest11".
    void AddQuest(int32_t id, int32_t type) {
        logic.quests[1].Add(id, type, ("Quest" + std::to_string(id)).c_str(), "About", nullptr, false);
    }

    CNamedScreen screen;
};

TEST_F(WindowControllersTest, TheClassesAreMadeByTheirNames) {
    QN::IClassFactory* factory = QN::GetClassFactory();
    // The ids are written out as numbers, so a changed class id fails here. Each class must also
    // be creatable from its id alone and offer the custom widget interface.
    for (auto [name, id] : {std::pair{"GGUI::CQuestWindowControllerCustomWidget", 0xEDF05506u},
                            std::pair{"GGUI::CQuestWindowQuestOutputCustomWidget", 0x7E0B4136u},
                            std::pair{"GGUI::CTradeWindowControllerCustomWidget", 0x69246616u}}) {
        EXPECT_EQ(factory->GetIdentifierByName(name), id) << name;
        std::unique_ptr<QN::IObject> made(factory->CreateObject(id));
        ASSERT_NE(made, nullptr) << name;
        EXPECT_NE(made->CastToIdentifier(EGUIX::ICustomWidget::InterfaceId), nullptr) << name;
    }
}

TEST_F(WindowControllersTest, TheFirstEightQuestsAreListedWithTitleSelectionAndTypeIcon) {
    AddQuestRows();
    // Nine quests compete for eight rows. Quest 11 gets type 3 and the others type 4, so the first
    // two rows cover both ways of finding an icon.
    for (int32_t id = 11; id <= 19; ++id)
        AddQuest(id, id == 11 ? 3 : 4);
    CQuestWindowControllerCustomWidget controller;
    // This id comes back in the rows' actions: clicking row 1 stores the quest id 11 in user
    // variable 0 of widget 77, and row 8 stores 18, which leaves quest 19 unlisted.
    controller.SetWidgetID(77);
    EGUIX::CCustomWidget host;
    // One update event at time 0 already fills the rows, and the controller answers false all the
    // same.
    EXPECT_FALSE(controller.HandleEvent(host, EGUIX::CEventUpdateTime(0.0f), EGUIX::CEventUpdateTime(0.0f)));
    for (int row = 1; row <= 8; ++row)
        EXPECT_TRUE(screen.Shown(Numbered("QuestWindowQuest%2.2d", row))) << row;
    EXPECT_EQ(screen.Text("QuestWindowQuest01Name"), "Quest11");
    EXPECT_EQ(screen.Action("QuestWindowQuest01Name"), "XGUIEng.SetBaseWidgetUserVariable(77,0,11)");
    EXPECT_EQ(screen.Action("QuestWindowQuest08Name"), "XGUIEng.SetBaseWidgetUserVariable(77,0,18)");
    // Type 3 has its prototype; type 4 falls back to prototype 00.
    EXPECT_EQ(StatusTexture(1), 503u);
    EXPECT_EQ(StatusTexture(2), 500u);

    // Two quests remain, so row 3, shown a moment ago, must be hidden again and not keep its old
    // title on the screen.
    logic.quests[1].quests.resize(2);
    controller.UpdateRows();
    EXPECT_TRUE(screen.Shown("QuestWindowQuest02"));
    EXPECT_FALSE(screen.Shown("QuestWindowQuest03"));
}

TEST_F(WindowControllersTest, BeingShownEmptiesTheInfoTexts) {
    screen.Add<EGUIX::CStaticTextWidget>("QuestWindowInfoWidget");
    screen.Add<EGUIX::CStaticTextWidget>("TradeWindowInfoWidget");
    // Both texts start as "old", because a widget that was empty from the beginning would pass the
    // checks below without being cleared.
    for (const char* name : {"QuestWindowInfoWidget", "TradeWindowInfoWidget"})
        static_cast<EGUIX::CStaticTextWidget*>(screen.Get(name))->SetText("old", true);
    CQuestWindowControllerCustomWidget quests;
    CTradeWindowControllerCustomWidget trade;
    EGUIX::CCustomWidget host;
    const QN::CEvent shown(EGUIX::EventShown);
    EXPECT_FALSE(quests.HandleEvent(host, shown, shown));
    EXPECT_FALSE(trade.HandleEvent(host, shown, shown));
    EXPECT_EQ(screen.Text("QuestWindowInfoWidget"), "");
    EXPECT_EQ(screen.Text("TradeWindowInfoWidget"), "");
}

TEST_F(WindowControllersTest, TheDescriptionGreysDoneSubQuestsAndARemovedQuestClearsTheSelection) {
    auto* controller = screen.Add<EGUIX::CStaticWidget>("QuestWindowController");
    screen.Add<EGUIX::CStaticTextWidget>("QuestWindowQuestOutputBG");
    CQuestWindowQuestOutputCustomWidget::SDescription description;
    // There is no quest and no selection yet, so Describe answers false.
    EXPECT_FALSE(CQuestWindowQuestOutputCustomWidget::Describe(description));

    AddQuest(5, 1);
    AddQuest(6, 2);
    // Sub quest 3 of quest 5 is done. Its number is also the index of its custom colour: entry 3
    // turns grey with red 160, while entry 4 and the text colour stay at 255.
    logic.quests[1].SetSubQuestDoneFlag(5, 3, true, false);
    // The selected quest's id is held in user variable 0 of the widget "QuestWindowController",
    // the same variable number that the quest rows' actions write.
    controller->SetUserVariable(0, 5);
    ASSERT_TRUE(CQuestWindowQuestOutputCustomWidget::Describe(description));
    EXPECT_EQ(description.text, "About");
    EXPECT_EQ(description.color.red, 255);
    ASSERT_EQ(description.customColors.size(), 20u);
    EXPECT_EQ(description.customColors[3].red, 160);
    EXPECT_EQ(description.customColors[4].red, 255);
    EXPECT_EQ(description.customColors[19].alpha, 255);

    // Types 2 and 12 draw in grey throughout.
    controller->SetUserVariable(0, 6);
    // The reset drops what quest 5 left behind, so the grey values can come only from the second
    // call.
    description = {};
    ASSERT_TRUE(CQuestWindowQuestOutputCustomWidget::Describe(description));
    EXPECT_EQ(description.color.red, 160);
    EXPECT_EQ(description.customColors[0].red, 160);

    // The variable still holds 6 after the removal. Describe finds no such quest, answers false
    // and sets the variable back to 0, so the next call starts without a selection.
    logic.quests[1].Remove(6, false);
    EXPECT_FALSE(CQuestWindowQuestOutputCustomWidget::Describe(description));
    EXPECT_EQ(controller->GetUserVariable(0), 0);
}

TEST_F(WindowControllersTest, TheFirstSixTributesAreListedWithOffererAndAcceptAction) {
    for (int row = 1; row <= 6; ++row) {
        screen.Add<EGUIX::CStaticWidget>(Numbered("TradeWindowOffer%2.2d", row));
        screen.Add<EGUIX::CStaticTextWidget>(Numbered("TradeWindowOffer%2.2dPlayername", row));
        screen.Add<EGUIX::CStaticTextWidget>(Numbered("TradeWindowOffer%2.2dOffer", row));
        screen.Add<EGUIX::CGfxButtonWidget>(Numbered("TradeWindowOffer%2.2dAccept", row));
    }
    logic.statuses[2] = std::make_unique<GGL::CPlayerStatus>();
    logic.statuses[2]->playerNameStringRaw = "Harald";
    // Seven tributes meet six rows. Only the first names player 2 as its offerer; the others have
    // 0, for which the row's player name widget is hidden.
    for (int32_t id = 1; id <= 7; ++id)
        logic.tributes[1].Add(id, GGL::CResourceRecord(), 0, id == 1 ? 2 : 0, ("Offer" + std::to_string(id)).c_str());
    CTradeWindowControllerCustomWidget::UpdateRows();
    for (int row = 1; row <= 6; ++row)
        EXPECT_TRUE(screen.Shown(Numbered("TradeWindowOffer%2.2d", row))) << row;
    EXPECT_TRUE(screen.Shown("TradeWindowOffer01Playername"));
    EXPECT_EQ(screen.Text("TradeWindowOffer01Playername"), "Harald");
    EXPECT_FALSE(screen.Shown("TradeWindowOffer02Playername"));
    EXPECT_EQ(screen.Text("TradeWindowOffer06Offer"), "Offer6");
    // The action carries the receiving player 1 and the tribute's id 6. The id and the row number
    // agree only until a tribute is removed.
    EXPECT_EQ(screen.Action("TradeWindowOffer06Accept"), "GUI.PayTribute(1,6)");

    // Tributes 3 to 7 remain and move up: row 1 now shows tribute 3, row 5 shows tribute 7, and
    // row 6 is hidden.
    logic.tributes[1].Remove(1);
    logic.tributes[1].Remove(2);
    CTradeWindowControllerCustomWidget::UpdateRows();
    EXPECT_EQ(screen.Text("TradeWindowOffer01Offer"), "Offer3");
    EXPECT_TRUE(screen.Shown("TradeWindowOffer05"));
    EXPECT_FALSE(screen.Shown("TradeWindowOffer06"));
}

}  // namespace
}  // namespace GuiGameTest
