// Tooltips shown in their target while their widget is current, and custom
// widgets hosting an object of the game's own.
#include "ScriptedScreen.h"

#include "core/ClassFactory.h"
#include "core/StringTable.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/GuiEvents.h"
#include "gui/engine/ICustomWidget.h"
#include "gui/engine/PureTooltipWidget.h"
#include "gui/engine/StaticTextWidget.h"
#include "gui/engine/TextButtonWidget.h"

#include <map>

namespace GuiTest {

// What the hosted test objects did, in order.
inline std::vector<std::string>& CustomJournal() {
    // One journal is shared by all hosted objects and outlives each test, so a test clears it just
    // before the step whose calls it compares.
    static std::vector<std::string> journal;
    return journal;
}

// A hosted object that records its calls and handles button presses.
class CRecordingCustomWidget final : public QN::IObject, public EGUIX::ICustomWidget {
public:
    static constexpr uint32_t ClassId = 0x7E570C01;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override {
        // The cast matters because ICustomWidget is the second base: its part of the object can
        // lie at another address than "this", and the caller gets a bare void pointer that it
        // can't adjust. Other interface ids answer null.
        return interfaceId == InterfaceId ? static_cast<EGUIX::ICustomWidget*>(this) : nullptr;
    }
    void Initialize() override {
        // The variables written here are the ones LoadCustom gives defaults to, so the line proves
        // that the id and the defaults are in place before Initialize runs.
        CustomJournal().push_back("Initialize " + std::to_string(GetWidgetID()) + " " +
                                  std::to_string(GetIntegerUserVariable(0)) + " " +
                                  std::to_string(GetIntegerUserVariable(5)) + " " + GetStringUserVariable(1));
    }
    void Destroy() override {
        CustomJournal().push_back("Destroy " + std::to_string(GetWidgetID()));
        // The object frees itself, so it must come from the heap and nobody may use it after
        // Destroy. The journal entry comes first because it still reads the widget id.
        delete this;
    }
    void Render(EGUIX::CCustomWidget&, const EGUIX::CRectangle& r) override {
        CustomJournal().push_back("Render " + std::to_string(int(r.x)));
    }
    bool HandleEvent(EGUIX::CCustomWidget&, const QN::CEvent& event, const QN::CEvent&) override {
        // Presses are reported as handled and everything else as not, which lets a test see both
        // answers of the hosting widget.
        return event.GetEventType() == QN::EventButtonDown;
    }
    bool CapturesMouseButtons() const override { return true; }
};

// In a namespace of its own: registrars are named by their line.
namespace CustomWidgetClasses {
// Registering the class under its full name lets the project text ask for it by that name in
// CustomClassName.
QN_REGISTER_CLASS(GuiTest::CRecordingCustomWidget);
}

}  // namespace GuiTest

namespace {

using GuiTest::CustomJournal;
using GuiTest::Rect;
using GuiTest::Widget;
using Lines = std::vector<std::string>;

class CToolTipTexts final : public EGUIX::IStringTableAccess {
public:
    // As long as this object lives, keys are looked up in its own map; the destructor leaves no
    // table behind.
    CToolTipTexts() { EGUIX::SetStringTableAccess(this); }
    ~CToolTipTexts() { EGUIX::SetStringTableAccess(nullptr); }
    const char* GetText(const char* key) override {
        const auto found = texts.find(key);
        return found == texts.end() ? nullptr : found->second.c_str();
    }
    std::map<std::string, std::string> texts;
};

// Builds the saved form of a tooltip helper. "controlDisplay" decides whether the target is also
// shown and hidden, or has just its text changed. The update function adds "tip;" to the Lua
// global Log each time it runs, so runs can be counted.
std::string ToolTip(const std::string& target, bool controlDisplay) {
    return "<ToolTipHelper><ToolTipString><RawString>Starts the map</RawString></ToolTipString><TargetWidget>" +
           target + "</TargetWidget><ControlTargetWidgetDisplayState>" + (controlDisplay ? "true" : "false") +
           "</ControlTargetWidgetDisplayState><UpdateFunction><LuaCommand>" + GuiTest::Appends("tip") +
           "</LuaCommand></UpdateFunction></ToolTipHelper>";
}

// "Start" (100, 100, 200 x 40) and an invisible "Area" (100, 300, 100 x 100)
// have tooltips shown in the hidden "Tip" text; "Area" leaves its display alone.
class ToolTipTest : public GuiTest::ScriptedScreen {
protected:
    void SetUp() override {
        ASSERT_TRUE(Load({Widget(
            "EGUIX::CContainerWidget", "Screen", Rect(0, 0, 1024, 768),
            {Widget("EGUIX::CTextButtonWidget", "Start", Rect(100, 100, 200, 40), {}, ToolTip("Tip", true)),
             Widget("EGUIX::CPureTooltipWidget", "Area", Rect(100, 300, 100, 100), {}, ToolTip("Tip", false)),
             Widget("EGUIX::CStaticTextWidget", "Tip", Rect(0, 700, 1024, 60), {},
                    "<IsShown>false</IsShown><StringHelper><String><RawString>old</RawString></String>"
                    "</StringHelper>")})}));
        // The widget belongs to the loaded project, so a test that loads another project has to
        // look it up again.
        tip = Find<EGUIX::CStaticTextWidget>("Tip");
        ASSERT_NE(tip, nullptr);
    }
    std::string TipText() const {
        const char* text = tip->GetText();
        return text ? text : "<none>";
    }

    EGUIX::CStaticTextWidget* tip = nullptr;
};

TEST_F(ToolTipTest, ShowsItsTextInTheTargetWhileCurrentAndHidesItAfter) {
    // The point (150, 120) lies inside "Start", which spans 100 to 300 across and 100 to 140 down;
    // (600, 120) is past its right edge.
    Mouse(QN::EventMouseMove, 150, 120, 0);
    EXPECT_EQ(TipText(), "Starts the map");
    EXPECT_TRUE(tip->IsShown());
    EXPECT_TRUE(Find<EGUIX::CTextButtonWidget>("Start")->ToolTipHelper().IsShown());
    Mouse(QN::EventMouseMove, 600, 120, 0);
    // Leaving clears the target's text to null; the "old" text it had before the tooltip isn't put
    // back.
    EXPECT_EQ(TipText(), "<none>");
    EXPECT_FALSE(tip->IsShown());
    EXPECT_FALSE(Find<EGUIX::CTextButtonWidget>("Start")->ToolTipHelper().IsShown());
}

TEST_F(ToolTipTest, APureTooltipAreaSetsTheTextAndLeavesTheDisplayAlone) {
    // The point lies in "Area", whose helper doesn't control the display: the text arrives and is
    // cleared again later, while the target stays hidden throughout.
    Mouse(QN::EventMouseMove, 150, 350, 0);
    EXPECT_EQ(TipText(), "Starts the map");
    EXPECT_FALSE(tip->IsShown());
    Mouse(QN::EventMouseMove, 600, 350, 0);
    EXPECT_EQ(TipText(), "<none>");
}

TEST_F(ToolTipTest, TheUpdateFunctionRunsEveryFrameOnlyWhileShown) {
    EGUIX::CEngine::GetInstance()->Update(1.0f);  // no renderer: nothing is sent
    const EGUIX::CEventUpdateTime frame(1.0f);
    auto* start = Find<EGUIX::CTextButtonWidget>("Start");
    // The frame event is handed straight to the widget, once before and once after the mouse
    // enters. A single "tip;" at the end shows that the first one ran nothing.
    start->OnEvent(frame, frame);
    EXPECT_EQ(Global("Log"), "");
    Mouse(QN::EventMouseMove, 150, 120, 0);
    start->OnEvent(frame, frame);
    EXPECT_EQ(Global("Log"), "tip;");
}

TEST_F(ToolTipTest, HidingTheWidgetHidesTheTooltip) {
    Mouse(QN::EventMouseMove, 150, 120, 0);
    // The mouse is still over the button here, so hiding the widget must end the tooltip by
    // itself, without waiting for a mouse move.
    Find<EGUIX::CTextButtonWidget>("Start")->SetShown(false);
    EXPECT_FALSE(tip->IsShown());
    EXPECT_EQ(TipText(), "<none>");
}

TEST_F(ToolTipTest, ANewKeyWhileShownReachesTheTargetAtOnce) {
    CToolTipTexts texts;
    texts.texts["Menu/StartTip"] = "Start the game";
    auto& helper = Find<EGUIX::CTextButtonWidget>("Start")->ToolTipHelper();
    // Setting a key while the tooltip isn't shown changes the helper alone, so the target keeps
    // "old" until the mouse enters. The key also takes the place of the raw text from the project.
    helper.SetToolTipTextKey("Menu/StartTip");
    EXPECT_EQ(TipText(), "old");
    Mouse(QN::EventMouseMove, 150, 120, 0);
    EXPECT_EQ(TipText(), "Start the game");
    texts.texts["Menu/Other"] = "Other";
    // No mouse move follows this call: a shown helper passes a new key on to its target itself.
    helper.SetToolTipTextKey("Menu/Other");
    EXPECT_EQ(TipText(), "Other");
}

TEST_F(ToolTipTest, ARemovedTargetIsForgottenAndNothingIsShown) {
    // The helper knows its target by name, so after the renaming "Tip" no longer leads to a widget
    // and the target id is 0. The helper still counts as shown when the mouse enters, as that
    // state follows the button and not the target, but no text is changed.
    tip->SetName("Renamed");
    auto& helper = Find<EGUIX::CTextButtonWidget>("Start")->ToolTipHelper();
    EXPECT_EQ(helper.GetTargetWidget(), 0u);
    Mouse(QN::EventMouseMove, 150, 120, 0);
    EXPECT_TRUE(helper.IsShown());
    EXPECT_EQ(TipText(), "old");
}

TEST_F(ToolTipTest, ADisabledHelperChangesNothing) {
    const std::string disabled = "<ToolTipHelper><ToolTipEnabledFlag>false</ToolTipEnabledFlag>"
                                 "<TargetWidget>Tip</TargetWidget></ToolTipHelper>";
    // This load takes the place of the project from SetUp, so the old "tip" pointer is no longer
    // valid and is fetched again below.
    ASSERT_TRUE(Load({Widget("EGUIX::CContainerWidget", "Screen", Rect(0, 0, 1024, 768),
                             {Widget("EGUIX::CPureTooltipWidget", "Area", Rect(0, 0, 100, 100), {}, disabled),
                              Widget("EGUIX::CStaticTextWidget", "Tip", Rect(0, 700, 1024, 60))})}));
    tip = Find<EGUIX::CStaticTextWidget>("Tip");
    tip->SetText("kept", true);
    Mouse(QN::EventMouseMove, 50, 50, 0);
    EXPECT_EQ(TipText(), "kept");
}

class CustomWidgetTest : public GuiTest::ScriptedScreen {
protected:
    // The constructor runs before SetUp and before any project is loaded, so entries left by an
    // earlier test can't mix with this one's.
    CustomWidgetTest() { CustomJournal().clear(); }

    bool LoadCustom(bool allRoots = false) {
        files.files[Path] = GuiTest::Project({Widget(
            "EGUIX::CContainerWidget", "Screen", Rect(0, 0, 1024, 768),
            {Widget("EGUIX::CCustomWidget", "Custom", Rect(100, 100, 50, 50), {},
                    "<CustomClassName>GuiTest::CRecordingCustomWidget</CustomClassName>"
                    "<IntegerUserVariable0DefaultValue>7</IntegerUserVariable0DefaultValue>"
                    "<IntegerUserVariable5DefaultValue>-2</IntegerUserVariable5DefaultValue>"
                    "<StringUserVariable1DefaultValue>second</StringUserVariable1DefaultValue>")})});
        // With "allRoots" set, every root of the project takes part, and the custom widget then
        // stays without a hosted object.
        return EGUIX::CEngine::GetInstance()->LoadProject(Path, allRoots);
    }
};

TEST_F(CustomWidgetTest, TheObjectIsMadeWithTheDefaultsAndInitialisedOnce) {
    ASSERT_TRUE(LoadCustom());
    auto* custom = Find<EGUIX::CCustomWidget>("Custom");
    ASSERT_NE(custom, nullptr);
    ASSERT_NE(custom->GetObject(), nullptr);
    const std::string id = std::to_string(Id("Custom"));
    EXPECT_EQ(CustomJournal(), (Lines{"Initialize " + id + " 7 -2 second"}));
    EXPECT_TRUE(custom->CapturesMouseButtons());
    // Integer variables go up to index 5. Writing index 6 is ignored and reading it gives 0, so a
    // wrong index does no harm to the others.
    custom->GetObject()->SetIntegerUserVariable(6, 99);
    EXPECT_EQ(custom->GetObject()->GetIntegerUserVariable(6), 0);
    custom->GetObject()->SetStringUserVariable(3, "fourth");
    EXPECT_EQ(custom->GetObject()->GetStringUserVariable(3), "fourth");
}

TEST_F(CustomWidgetTest, TheObjectDrawsAndTakesTheEventsItHandles) {
    ASSERT_TRUE(LoadCustom());
    auto* custom = Find<EGUIX::CCustomWidget>("Custom");
    CustomJournal().clear();
    custom->Render(EGUIX::CRectangle(100, 100, 50, 50));
    EXPECT_EQ(CustomJournal(), (Lines{"Render 100"}));
    const QN::CMouseEvent press(QN::EventButtonDown, QN::MouseButtonLeft, 1, 10, 10, 0);
    const QN::CMouseEvent move(QN::EventMouseMove, 0, 1, 10, 10, 0);
    // An event that the hosted object handles is answered with the widget's own id, and one it
    // declines with 0.
    EXPECT_EQ(custom->OnEvent(press, press), Id("Custom"));
    EXPECT_EQ(custom->OnEvent(move, move), 0u);
}

TEST_F(CustomWidgetTest, DestroyingTheProjectEndsTheObjectThroughDestroy) {
    ASSERT_TRUE(LoadCustom());
    // The id is taken before the project goes, because the name can't be looked up once the widget
    // is deleted.
    const std::string id = std::to_string(Id("Custom"));
    CustomJournal().clear();
    EGUIX::CEngine::GetInstance()->DeleteCurrentProject();
    EXPECT_EQ(CustomJournal(), (Lines{"Destroy " + id}));
}

TEST_F(CustomWidgetTest, AClonesOwnObjectIsMadeWhenItIsRegistered) {
    ASSERT_TRUE(LoadCustom());
    std::unique_ptr<EGUIX::CBaseWidget> copy(Find<EGUIX::CCustomWidget>("Custom")->Clone());
    auto* clone = QN::CastByClassId<EGUIX::CCustomWidget>(copy.get());
    ASSERT_NE(clone, nullptr);
    // Cloning copies the defaults but makes no hosted object, so two widgets never share one. The
    // object is made by RegisterInManager, and the id has to be set before that, since Initialize
    // already reports it.
    EXPECT_EQ(clone->GetObject(), nullptr);
    clone->SetID(EGUIX::CWidgetManager::GetInstance()->GetOrCreateID("Clone"));
    CustomJournal().clear();
    ASSERT_TRUE(clone->RegisterInManager());
    ASSERT_NE(clone->GetObject(), nullptr);
    EXPECT_NE(clone->GetObject(), Find<EGUIX::CCustomWidget>("Custom")->GetObject());
    // The clone's object starts from the defaults 7, -2 and "second", just as the first one did,
    // under the clone's own id.
    EXPECT_EQ(CustomJournal(), (Lines{"Initialize " + std::to_string(Id("Clone")) + " 7 -2 second"}));
}

TEST_F(CustomWidgetTest, WithEveryRootTakingPartNoObjectIsMade) {
    ASSERT_TRUE(LoadCustom(true));
    EXPECT_EQ(Find<EGUIX::CCustomWidget>("Custom")->GetObject(), nullptr);
    // The empty journal shows that no object was made and then dropped either, as that would have
    // left an Initialize line.
    EXPECT_TRUE(CustomJournal().empty());
}

}  // namespace
