/*
 * Loads widget projects from XML held in memory and checks that every value tested arrives in the
 * right widget. The fixture creates the GUI engine for each test and destroys it afterwards; Load
 * stores the text under one fixed path and lets the engine read it, and Find then fetches a widget
 * by name and casts it. One test puts its XML together from the small helpers here, the other
 * takes a ready project from a shared function. Widgets can be looked up only after a successful
 * Load, so both tests assert on it first.
 */
#include "MemoryMount.h"
#include "fuzz/StandardWidgetsSeed.h"
#include "ProjectXml.h"

#include "gui/engine/ButtonWidget.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/Engine.h"
#include "gui/engine/GfxButtonWidget.h"
#include "gui/engine/ProgressBarWidget.h"
#include "gui/engine/ProjectWidget.h"
#include "gui/engine/PureTooltipWidget.h"
#include "gui/engine/StaticTextWidget.h"
#include "gui/engine/TextButtonWidget.h"
#include "gui/engine/WidgetManager.h"

#include <gtest/gtest.h>

namespace {

using EGUIX::CBaseWidget;
using EGUIX::CEngine;
using GuiTest::Project;
using GuiTest::Rect;
using GuiTest::Widget;

constexpr const char* Path = "Data\\Menu\\Projects\\Widgets.xml";

// Red is the one value that varies, so it works as a label: reading it back tells which element
// ended up in which material. The element name is a parameter because the widgets use the same
// colour block under different names.
std::string Material(const std::string& element, int red) {
    return "<" + element + "><Color><Red>" + std::to_string(red) +
           "</Red><Green>0</Green><Blue>0</Blue><Alpha>255</Alpha></Color></" + element + ">";
}

// The text goes into the XML as it is, without escaping, so callers must not pass characters such
// as < or &.
std::string Text(const char* raw) {
    return std::string("<StringHelper><String><RawString>") + raw + "</RawString></String></StringHelper>";
}

class StandardWidgetsProjectTest : public testing::Test {
protected:
    // The second argument is the script state, and there is none here: the Lua commands in the
    // projects are compared as text and not run.
    StandardWidgetsProjectTest() { CEngine::Create(nullptr, nullptr, "Data", nullptr); }
    ~StandardWidgetsProjectTest() override { CEngine::Destroy(); }

    bool Load(const std::string& text) {
        m_files.files[Path] = text;
        // The path is the same for every call, so a second Load in one test replaces the text of
        // the first.
        return CEngine::GetInstance()->LoadProject(Path, false);
    }
    template <class T>
    static T* Find(const char* name) {
        auto* manager = EGUIX::CWidgetManager::GetInstance();
        // The cast goes by class id, so a check of the result against null covers the widget's
        // class as well as its name.
        return QN::CastByClassId<T>(manager->GetWidget(manager->GetWidgetID(name)));
    }

    // As a member it is built before the constructor's body creates the engine and destroyed after
    // the destructor's body has ended it, so the files are there for the engine's whole life.
    GuiTest::CMemoryFiles m_files;
};

TEST_F(StandardWidgetsProjectTest, AProjectOfEveryStandardClassLoadsWithItsFields) {
    std::string materials;
    // Six elements of the same name, red 10 to 15, are told apart by their order alone. That is
    // one more than the text button takes, which the test uses further down.
    for (int i = 0; i < 6; ++i)
        materials += Material("Materials", 10 + i);
    const std::string button =
        "<ButtonHelper><DisabledFlag>true</DisabledFlag><HighLightedFlag>false</HighLightedFlag>"
        "<ActionFunction><LuaCommand>Start()</LuaCommand></ActionFunction>"
        "<ShortCutString><RawString>S</RawString></ShortCutString></ButtonHelper>" +
        materials +
        "<ToolTipHelper><ToolTipEnabledFlag>true</ToolTipEnabledFlag>"
        "<ToolTipString><StringTableKey>Menu/Tip</StringTableKey></ToolTipString>"
        "<TargetWidget>Tip</TargetWidget><ControlTargetWidgetDisplayState>true</ControlTargetWidgetDisplayState>"
        "</ToolTipHelper>";
    // All the widgets sit in one container, and each carries values that differ from its
    // neighbours'. The tooltip of Start names the widget Tip, so the load also has to turn a name
    // into an id.
    ASSERT_TRUE(Load(Project({Widget(
        "EGUIX::CContainerWidget", "Screen", Rect(0, 0, 1024, 768),
        {Widget("EGUIX::CStaticWidget", "Back", Rect(0, 0, 1024, 768), {}, Material("BackgroundMaterial", 7)),
         Widget("EGUIX::CStaticTextWidget", "Tip", Rect(0, 700, 1024, 60), {},
                Text("a\nb\nc") + "<FirstLineToPrint>2</FirstLineToPrint>"
                                  "<NumberOfLinesToPrint>1</NumberOfLinesToPrint>"
                                  "<LineDistanceFactor>1.5</LineDistanceFactor>"),
         Widget("EGUIX::CProgressBarWidget", "Bar", Rect(10, 10, 100, 10), {},
                "<ProgressBarValue>30</ProgressBarValue><ProgressBarLimit>60</ProgressBarLimit>"),
         Widget("EGUIX::CTextButtonWidget", "Start", Rect(400, 300, 200, 40), {}, button + Text("Start")),
         Widget("EGUIX::CGfxButtonWidget", "Icon", Rect(400, 400, 40, 40), {}, Material("IconMaterial", 99)),
         Widget("EGUIX::CPureTooltipWidget", "Area", Rect(0, 0, 50, 50)),
         Widget("EGUIX::CCustomWidget", "Custom", Rect(100, 100, 50, 50), {},
                "<CustomClassName>Nothing</CustomClassName>"
                "<IntegerUserVariable5DefaultValue>-3</IntegerUserVariable5DefaultValue>"
                "<StringUserVariable1DefaultValue>x</StringUserVariable1DefaultValue>")})})));

    ASSERT_NE(Find<EGUIX::CStaticWidget>("Back"), nullptr);
    EXPECT_EQ(Find<EGUIX::CStaticWidget>("Back")->Background().color.red, 7);

    auto* tip = Find<EGUIX::CStaticTextWidget>("Tip");
    ASSERT_NE(tip, nullptr);
    // The line settings choose what is printed and do not cut the text: all three lines are still
    // there although one line, starting at 2, is to be printed.
    EXPECT_STREQ(tip->GetText(), "a\nb\nc");
    EXPECT_EQ(tip->GetFirstLineToPrint(), 2);
    EXPECT_EQ(tip->GetNumberOfLinesToPrint(), 1);
    EXPECT_FLOAT_EQ(tip->GetLineDistanceFactor(), 1.5f);

    auto* bar = Find<EGUIX::CProgressBarWidget>("Bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->GetValue(), 30.0f);
    EXPECT_FLOAT_EQ(bar->GetLimit(), 60.0f);

    auto* start = Find<EGUIX::CTextButtonWidget>("Start");
    ASSERT_NE(start, nullptr);
    EXPECT_STREQ(start->GetText(), "Start");
    EXPECT_TRUE(start->ButtonHelper().IsDisabled());
    // The state is not in the XML; it follows from the disabled flag.
    EXPECT_EQ(start->ButtonHelper().GetState(), EGUIX::CButtonHelper::Disabled);
    EXPECT_EQ(start->ButtonHelper().Action().GetCommand(), "Start()");
    EXPECT_STREQ(start->ButtonHelper().ShortCut().GetString(), "S");
    // The order of the elements gives the index: material 0 has red 10 and material 4 has red 14.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(start->GetMaterial(i)->color.red, 10 + i) << "material " << i;
    // The sixth element, red 15, is dropped without failing the load, and its index answers null.
    EXPECT_EQ(start->GetMaterial(5), nullptr);
    // The project holds the name Tip; the widget holds the id of the widget found under it.
    EXPECT_EQ(start->ToolTipHelper().GetTargetWidget(), tip->GetID());
    EXPECT_EQ(start->ToolTipHelper().Text().GetKey(), "Menu/Tip");

    auto* icon = Find<EGUIX::CGfxButtonWidget>("Icon");
    ASSERT_NE(icon, nullptr);
    // The icon comes from an element of its own but is reached through the same index function as
    // the other materials.
    EXPECT_EQ(icon->GetMaterial(EGUIX::CGfxButtonWidget::IconMaterialIndex)->color.red, 99);

    EXPECT_NE(Find<EGUIX::CPureTooltipWidget>("Area"), nullptr);
    auto* custom = Find<EGUIX::CCustomWidget>("Custom");
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->GetCustomClassName(), "Nothing");
    // No class is registered as Nothing. The load goes on, the name is kept and the widget simply
    // has no object.
    EXPECT_EQ(custom->GetObject(), nullptr);
}

TEST_F(StandardWidgetsProjectTest, AWrittenProjectOfEveryClassReadsBackTheSame) {
    const std::string written = QnFuzz::StandardWidgetsProject();
    // On failure the whole XML is printed, since the project is not spelled out in this test.
    ASSERT_TRUE(Load(written)) << written;
    auto* start = Find<EGUIX::CTextButtonWidget>("Start");
    ASSERT_NE(start, nullptr);
    EXPECT_STREQ(start->GetText(), "Start");
    EXPECT_STREQ(start->ButtonHelper().ShortCut().GetString(), "S");
    EXPECT_EQ(start->ButtonHelper().Action().GetCommand(), "Framework.StartMap()");
    // The expected reds are 0, 40, 80, 120 and 160, so two swapped materials would show.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(start->GetMaterial(i)->color.red, 40 * i) << i;
    EXPECT_EQ(start->ToolTipHelper().GetTargetWidget(), Find<EGUIX::CStaticTextWidget>("Tip")->GetID());
    auto* tip = Find<EGUIX::CStaticTextWidget>("Tip");
    // The line feed survives the XML, and @cr stays in the text as written: loading does not
    // interpret markup.
    EXPECT_STREQ(tip->GetText(), "first\nsecond@crthird");
    EXPECT_EQ(tip->GetNumberOfLinesToPrint(), -1);
    EXPECT_FLOAT_EQ(tip->GetStringHelper()->frameDistance, 3005.0f);
    EXPECT_TRUE(Find<EGUIX::CGfxButtonWidget>("Icon")->ButtonHelper().IsDisabled());
    EXPECT_EQ(Find<EGUIX::CGfxButtonWidget>("Icon")->GetMaterial(10)->color.alpha, 128);
    EXPECT_FLOAT_EQ(Find<EGUIX::CProgressBarWidget>("Bar")->GetLimit(), 60.0f);
    EXPECT_EQ(Find<EGUIX::CPureTooltipWidget>("Area")->ToolTipHelper().Text().GetKey(), "Menu/Area");
    // The class name is kept word for word even though it names no class that can be made.
    EXPECT_EQ(Find<EGUIX::CCustomWidget>("Custom")->GetCustomClassName(), "EGUIX::CNoSuchCustomWidget");
}

}  // namespace
