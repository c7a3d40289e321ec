// The script table "XGUIEng" from a script state of the menu and of a game.
#include "LogCapture.h"
#include "ScriptedScreen.h"

#include "core/ClassFactory.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/CustomWidgetControls.h"
#include "gui/engine/GfxButtonWidget.h"
#include "gui/engine/ICustomWidget.h"
#include "gui/engine/ProgressBarWidget.h"
#include "gui/engine/StaticTextWidget.h"
#include "gui/engine/TextButtonWidget.h"
#include "gui/engine/XGUIEng.h"
#include "script/LuaFunctionEntry.h"

namespace GuiTest {

// A hosted object standing for the engine's slider and text input.
class CControlsCustomWidget final : public QN::IObject,
                                    public EGUIX::ICustomWidget,
                                    public EGUIX::IScrollBarControl,
                                    public EGUIX::IStringInputControl {
public:
    static constexpr uint32_t ClassId = 0x7E570C02;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Each interface is a separate base with its own address inside the object, so the cast to the
    // exact base must come before the conversion to void*. Returning plain this would hand out a
    // wrong pointer. An interface that is not implemented, such as one for video, answers null.
    void* CastToIdentifier(uint32_t id) override {
        if (id == ICustomWidget::InterfaceId)
            return static_cast<ICustomWidget*>(this);
        if (id == IScrollBarControl::InterfaceId)
            return static_cast<IScrollBarControl*>(this);
        if (id == IStringInputControl::InterfaceId)
            return static_cast<IStringInputControl*>(this);
        return nullptr;
    }
    void Render(EGUIX::CCustomWidget&, const EGUIX::CRectangle&) override {}
    int32_t GetValue() const override { return m_value; }
    // Clamps to 0 to 100, so 140 is stored as 100. The notify flag sticks: once a call has asked
    // for it, later calls without it do not clear it.
    void SetValue(int32_t value, bool notify, uint32_t) override {
        m_value = value < 0 ? 0 : value > 100 ? 100 : value;
        m_notified = m_notified || notify;
    }
    // The pointer leads into m_text and holds until the next SetText.
    const char* GetText(bool) override { return m_text.c_str(); }
    // Null empties the text, since a std::string must not be assigned from a null pointer.
    void SetText(const char* text) override { m_text = text ? text : ""; }

    int32_t m_value = 0;
    bool m_notified = false;
    std::string m_text;
};

namespace XGUIEngClasses {
// Makes the class known to the factory, so that the CustomClassName of the Slider widget in the
// test layout can create it by name.
QN_REGISTER_CLASS(GuiTest::CControlsCustomWidget);
}

}  // namespace GuiTest

namespace {

using GuiTest::Appends;
using GuiTest::Rect;
using GuiTest::Widget;

// The expected names in table order. The list test compares the whole sequence, so a row that is
// added, dropped or moved has to be changed here too.
constexpr const char* RowOrder[] = {
    "IsWidgetExisting", "GetWidgetID", "ShowWidget", "IsWidgetShown", "ShowAllSubWidgets", "SetWidgetPosition",
    "SetWidgetSize", "SetWidgetPositionAndSize", "SetWidgetName", "GetWidgetsMotherID", "DisableButton",
    "IsButtonDisabled", "IsButtonHighLighted", "HighLightButton", "SetText", "SetTextFromFile", "SetTextKeyName",
    "SetTextByValue", "AddRawTextAtEnd", "InsertRawTextInFront", "LimitTextLines", "SetLinesToPrint", "GetText",
    "SetMaterialTexture", "SetMaterialColor", "TransferMaterials", "SetProgressBarValues", "UnHighLightGroup",
    "GetStringTableText", "GetCurrentWidgetID", "DoManualButtonUpdate", "SetBaseWidgetUserVariable",
    "GetBaseWidgetUserVariable", "SetCustomWidgetInterfaceVariable", "SetStringInputCustomWidgetString",
    "GetStringInputCustomWidgetString", "GetCustomScrollBarSliderValue", "SetCustomScrollBarSliderValue",
    "StartVideoPlayback", "StopVideoPlayback", "IsModifierPressed", "GetRandom", "GetSystemTime", "SetTextColor",
    "SetToolTipTextKeyName",
};

// Walks the linked list once, checks the fixed parts of each row, and collects the names for one
// comparison that covers count, spelling and order together.
TEST(GuiXGUIEngList, HoldsTheFortyFiveRowsInTheTablesOrder) {
    std::vector<std::string> names;
    for (const EScr::CLuaFunctionEntry* row = EGUIX::GetXGUIEngFunctionList(); row; row = row->next) {
        EXPECT_STREQ(row->table, "XGUIEng");
        EXPECT_EQ(row->description, nullptr);
        EXPECT_NE(row->function, nullptr);
        names.insert(names.begin(), row->name);  // linked at the front: the list runs backwards
    }
    EXPECT_EQ(names, std::vector<std::string>(std::begin(RowOrder), std::end(RowOrder)));
}

// A menu screen: "Label" (text "abc"), the hidden container "Panel" with
// "Inner", the text button "Start" of group "Pages" whose manual update
// writes "Log", graphic buttons "Icon" and "Icon2", the bar "Bar" and the
// custom widget "Slider"; the project is "Project".
class XGUIEngTest : public GuiTest::ScriptedScreen {
protected:
    // The positions matter to the tests: Label is 200 wide at 100, 100, which decides when a move
    // has to be corrected. Panel and Back are both hidden by their own flags, while Inner is shown
    // inside the hidden Panel. If loading fails, the assertion keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(Load({Widget(
            "EGUIX::CContainerWidget", "Screen", Rect(0, 0, 1024, 768),
            {Widget("EGUIX::CStaticTextWidget", "Label", Rect(100, 100, 200, 40), {},
                    "<StringHelper><String><RawString>abc</RawString></String></StringHelper>"),
             Widget("EGUIX::CContainerWidget", "Panel", Rect(0, 0, 500, 500) + "<IsShown>false</IsShown>",
                    {Widget("EGUIX::CStaticTextWidget", "Inner", Rect(10, 10, 50, 50)),
                     Widget("EGUIX::CStaticWidget", "Back", Rect(0, 0, 50, 50) + "<IsShown>false</IsShown>")}),
             Widget("EGUIX::CTextButtonWidget", "Start", Rect(100, 300, 200, 40), {},
                    "<Group>Pages</Group><UpdateManualFlag>true</UpdateManualFlag><UpdateFunction><LuaCommand>" +
                        Appends("update") + "</LuaCommand></UpdateFunction>"),
             Widget("EGUIX::CGfxButtonWidget", "Icon", Rect(0, 0, 40, 40)),
             Widget("EGUIX::CGfxButtonWidget", "Icon2", Rect(50, 0, 40, 40)),
             Widget("EGUIX::CProgressBarWidget", "Bar", Rect(0, 100, 40, 10)),
             Widget("EGUIX::CCustomWidget", "Slider", Rect(0, 200, 100, 20), {},
                    "<CustomClassName>GuiTest::CControlsCustomWidget</CustomClassName>")})}));
    }
    // The result of a chunk that returns one value, as text ("nil" for none).
    std::string Eval(const std::string& chunk) {
        // Remembered so that the success and the error path both leave the stack as they found it,
        // since one test may call Eval many times.
        const int top = lua_gettop(L);
        // Loading and running both leave their error message on top of the stack, so one branch
        // serves both. The call asks for exactly one result, so a chunk that returns nothing
        // yields nil. A script error is recorded as a failure but does not end the test.
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_settop(L, top);
            return "<error>";
        }
        // Nil and booleans are sorted out first, because lua_tostring answers null for them and a
        // std::string cannot be built from that. Numbers are turned into text, so 1 reads "1". A
        // chunk must therefore return nil, a boolean, a number or a string.
        std::string value = lua_isnil(L, -1)            ? "nil"
                             : lua_type(L, -1) == LUA_TBOOLEAN ? (lua_toboolean(L, -1) ? "true" : "false")
                                                               : lua_tostring(L, -1);
        // The text has been copied by now. Once popped, the Lua string may be collected.
        lua_settop(L, top);
        return value;
    }
    template <class T>
    static T& Get(const char* name) {
        // EXPECT is used because the ASSERT macros need a function that returns void. The name has
        // to be one from the layout in SetUp.
        T* widget = Find<T>(name);
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }
};

// The name becomes part of the test's name, so it must be unique in its group and hold just
// letters, digits or underscores. Expected is compared with the text from Eval, so numbers and
// booleans are written as strings.
struct RowCase {
    const char* name;
    const char* chunk;
    const char* expected;
};

// Each row runs with a fixture of its own, so a chunk may hide, rename or rewrite widgets without
// touching the next row.
class XGUIEngRows : public XGUIEngTest, public testing::WithParamInterface<RowCase> {};

TEST_P(XGUIEngRows, AnswerAsTheTableSays) {
    EXPECT_EQ(Eval(GetParam().chunk), GetParam().expected) << GetParam().chunk;
}

// Queries about an unknown widget answer 0, and changes to one pass without a script error. A
// widget can be named by its id, even when the id is a string of digits. Flags are numbers: true
// counts as hide, 1 as show. Inner answers 1 although Panel is hidden, because just its own flag
// is read. The last row counts results with select, which tells no result apart from a nil one.
INSTANTIATE_TEST_SUITE_P(
    Finding, XGUIEngRows,
    testing::Values(
        RowCase{"ExistingName", "return XGUIEng.IsWidgetExisting('Label')", "1"},
        RowCase{"MissingName", "return XGUIEng.IsWidgetExisting('nope')", "0"},
        RowCase{"IdOfAnUnknownName", "return XGUIEng.GetWidgetID('nope')", "0"},
        RowCase{"UnknownNameChangesNothing", "XGUIEng.ShowWidget('nope', 0) return 'ok'", "ok"},
        RowCase{"NumericStringIsAnId",
                "XGUIEng.ShowWidget(tostring(XGUIEng.GetWidgetID('Label')), 0) "
                "return XGUIEng.IsWidgetShown('Label')",
                "0"},
        RowCase{"TrueAsFlagHides", "XGUIEng.ShowWidget('Label', true) return XGUIEng.IsWidgetShown('Label')", "0"},
        RowCase{"OneShows", "XGUIEng.ShowWidget('Label', 0) XGUIEng.ShowWidget('Label', 1) "
                            "return XGUIEng.IsWidgetShown('Label')",
                "1"},
        RowCase{"ShownInsideAHiddenContainer", "return XGUIEng.IsWidgetShown('Inner')", "1"},
        RowCase{"ShownOfAnUnknownWidget", "return XGUIEng.IsWidgetShown('nope')", "0"},
        RowCase{"AllSubWidgetsShown", "XGUIEng.ShowAllSubWidgets('Panel', 1) return XGUIEng.IsWidgetShown('Back')",
                "1"},
        RowCase{"MotherId", "return XGUIEng.GetWidgetsMotherID('Inner') == XGUIEng.GetWidgetID('Panel')", "true"},
        RowCase{"MotherOfAnUnknownWidget", "return XGUIEng.GetWidgetsMotherID('nope')", "0"},
        RowCase{"RowsWithoutResultsLeaveNothing", "return select('#', XGUIEng.ShowWidget('Label', 1))", "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// SetWidgetPosition answers 1 when the place had to be corrected. Label is 200 wide, so x = 10
// fits in 1024 and gives 0, while 1000 + 200 = 1200 does not and gives 1. A rename to a taken name
// answers 0, the id the widget is left with.
INSTANTIATE_TEST_SUITE_P(
    Placing, XGUIEngRows,
    testing::Values(RowCase{"PositionInside", "return XGUIEng.SetWidgetPosition('Label', 10, 20)", "0"},
                    RowCase{"PositionKeptInside", "return XGUIEng.SetWidgetPosition('Label', 1000, 20)", "1"},
                    RowCase{"PositionOfAnUnknownWidget", "return XGUIEng.SetWidgetPosition('nope', 1, 2)", "0"},
                    RowCase{"RenameAnswersTheNewId",
                            "return XGUIEng.SetWidgetName('Label', 'Renamed') == XGUIEng.GetWidgetID('Renamed')",
                            "true"},
                    RowCase{"RenameToATakenNameAnswersZero", "return XGUIEng.SetWidgetName('Label', 'Start')", "0"},
                    RowCase{"RenameOfAnUnknownWidget", "return XGUIEng.SetWidgetName('nope', 'x')", "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// Escapes pass through C++ and then Lua: '\\228' reaches Lua as \228, the Latin-1 byte E4, and is
// stored as the UTF-8 pair C3 A4. LimitTextLines with 1 as its last argument keeps the end, so two
// of the lines a, b, c are b and c. A missing text reads as an empty string through a widget but
// as nil when the string table is asked directly.
INSTANTIATE_TEST_SUITE_P(
    Texts, XGUIEngRows,
    testing::Values(
        RowCase{"NumberAsText", "XGUIEng.SetText('Label', 42) return XGUIEng.GetText('Label')", "42"},
        RowCase{"TextAndIgnoredThird", "XGUIEng.SetText('Label', 'x y', 7) return XGUIEng.GetText('Label')", "x y"},
        RowCase{"ValueRightAligned", "XGUIEng.SetTextByValue('Label', 42, 1) return XGUIEng.GetText('Label')",
                "@ra 42"},
        RowCase{"ValuePlain", "XGUIEng.SetTextByValue('Label', -7, 0) return XGUIEng.GetText('Label')", "-7"},
        RowCase{"AddAndInsert",
                "XGUIEng.AddRawTextAtEnd('Label', 'd') XGUIEng.InsertRawTextInFront('Label', '>') "
                "return XGUIEng.GetText('Label')",
                ">abcd"},
        RowCase{"AddLatin1", "XGUIEng.AddRawTextAtEnd('Label', '\\228', 0) return XGUIEng.GetText('Label')",
                "abc\xC3\xA4"},
        RowCase{"LimitLinesFromTheEnd",
                "XGUIEng.SetText('Label', 'a\\nb\\nc') XGUIEng.LimitTextLines('Label', 2, 1) "
                "return XGUIEng.GetText('Label')",
                "b\nc"},
        RowCase{"KeyWithoutTextReadsEmpty",
                "XGUIEng.SetTextKeyName('Label', 'Menu/None') return XGUIEng.GetText('Label')", ""},
        RowCase{"TextOfANonTextWidget", "return XGUIEng.GetText('Icon')", ""},
        RowCase{"TextOfAnUnknownWidget", "return XGUIEng.GetText('nope')", ""},
        RowCase{"UnknownKeyIsNil", "return XGUIEng.GetStringTableText('Menu/None')", "nil"},
        RowCase{"ButtonTextByValue", "XGUIEng.SetTextByValue('Start', 3, 0) return XGUIEng.GetText('Start')", "3"}),
    [](const auto& info) { return std::string(info.param.name); });

// User variables have the indices 0 and 1. The row for index 2 adds up 0 and 2, to show that the
// value was neither stored nor put elsewhere. GetRandom(5) may give 5 itself, and zero or negative
// limits give 0. The slider's 100 comes from the clamp in the hosted object. The rows on widgets
// without the needed control expect 0, nil or simply no script error.
INSTANTIATE_TEST_SUITE_P(
    ButtonsAndValues, XGUIEngRows,
    testing::Values(
        RowCase{"Disable", "XGUIEng.DisableButton('Start', 1) return XGUIEng.IsButtonDisabled('Start')", "1"},
        RowCase{"HighLight", "XGUIEng.HighLightButton('Icon', 1) return XGUIEng.IsButtonHighLighted('Icon')", "1"},
        RowCase{"FlagsOfANonButton", "return XGUIEng.IsButtonDisabled('Label')", "0"},
        RowCase{"UserVariable",
                "XGUIEng.SetBaseWidgetUserVariable('Label', 1, 77) return XGUIEng.GetBaseWidgetUserVariable('Label', 1)",
                "77"},
        RowCase{"UserVariableBeyondOneIgnored",
                "XGUIEng.SetBaseWidgetUserVariable('Label', 2, 77) "
                "return XGUIEng.GetBaseWidgetUserVariable('Label', 0) + XGUIEng.GetBaseWidgetUserVariable('Label', 2)",
                "0"},
        RowCase{"RandomOfZero", "return XGUIEng.GetRandom(0)", "0"},
        RowCase{"RandomOfMinusOne", "return XGUIEng.GetRandom(-1)", "0"},
        RowCase{"RandomOfAMinimum", "return XGUIEng.GetRandom(-2147483648)", "0"},
        RowCase{"RandomInRange", "local r = XGUIEng.GetRandom(5) return r >= 0 and r <= 5 and r == math.floor(r)",
                "true"},
        RowCase{"SystemTime", "return type(XGUIEng.GetSystemTime())", "number"},
        RowCase{"NoFunctionRunning", "return XGUIEng.GetCurrentWidgetID()", "0"},
        RowCase{"NoModifierYet", "return XGUIEng.IsModifierPressed(65536)", "0"},
        RowCase{"SliderValue",
                "XGUIEng.SetCustomScrollBarSliderValue('Slider', 140) return XGUIEng.GetCustomScrollBarSliderValue('Slider')",
                "100"},
        RowCase{"SliderOfAPlainWidget", "return XGUIEng.GetCustomScrollBarSliderValue('Label')", "0"},
        RowCase{"StringInput",
                "XGUIEng.SetStringInputCustomWidgetString('Slider', 'name') "
                "return XGUIEng.GetStringInputCustomWidgetString('Slider')",
                "name"},
        RowCase{"StringInputOfAPlainWidget", "return XGUIEng.GetStringInputCustomWidgetString('Label')", "nil"},
        RowCase{"VideoOfAWidgetWithoutOne",
                "XGUIEng.StartVideoPlayback('Slider', 'x.bik', 1) XGUIEng.StopVideoPlayback('Slider') return 'ok'",
                "ok"}),
    [](const auto& info) { return std::string(info.param.name); });

// A negative size means the rectangle extends to the left or upwards from the given point, and is
// stored with a positive size.
TEST_F(XGUIEngTest, SizesAreNormalisedAndPositionsKept) {
    Eval("return XGUIEng.SetWidgetSize('Label', -50, 30)");
    // Width -50 from x = 100 covers 50 to 100, so x becomes 50 and the width 50. Below, 300 - 100
    // = 200 and 300 - 40 = 260 in the same way.
    EXPECT_EQ(Get<EGUIX::CStaticTextWidget>("Label").GetRectangle(), EGUIX::CRectangle(50, 100, 50, 30));
    Eval("return XGUIEng.SetWidgetPositionAndSize('Label', 300, 300, -100, -40)");
    EXPECT_EQ(Get<EGUIX::CStaticTextWidget>("Label").GetRectangle(), EGUIX::CRectangle(200, 260, 100, 40));
}

TEST_F(XGUIEngTest, MaterialsColoursAndBarsReachTheirWidgets) {
    // The pieces join into one chunk, and Lua needs no separator between calls. The transfer to
    // Label, which is no graphic button, has to pass without a script error.
    Eval("XGUIEng.SetMaterialColor('Icon', 10, 1, 2, 3, 4) XGUIEng.SetMaterialColor('Icon', 2, 5, 6, 7, 8)"
         "XGUIEng.SetMaterialTexture('Icon', 1, 'graphics\\\\textures\\\\a.png')"
         "XGUIEng.TransferMaterials('Icon', 'Icon2') XGUIEng.TransferMaterials('Icon', 'Label')"
         "XGUIEng.SetProgressBarValues('Bar', 30.5, 60) XGUIEng.SetTextColor('Label', 9, 8, 7)");
    // Icon2 is inspected and not Icon, so the colours and the texture can have arrived just
    // through TransferMaterials.
    auto& icon2 = Get<EGUIX::CGfxButtonWidget>("Icon2");
    EXPECT_EQ(icon2.GetMaterial(10)->color.alpha, 4);
    EXPECT_EQ(icon2.GetMaterial(2)->color.red, 5);
    EXPECT_NE(icon2.GetMaterial(1)->texture, 0u);
    // The number 0 in place of a path takes the texture away.
    Eval("XGUIEng.SetMaterialTexture('Icon2', 1, 0)");
    EXPECT_EQ(icon2.GetMaterial(1)->texture, 0u);
    EXPECT_FLOAT_EQ(Get<EGUIX::CProgressBarWidget>("Bar").GetValue(), 30.5f);
    EXPECT_FLOAT_EQ(Get<EGUIX::CProgressBarWidget>("Bar").GetLimit(), 60.0f);
    const EGUIX::CColor& color = Get<EGUIX::CStaticTextWidget>("Label").GetStringHelper()->color;
    EXPECT_EQ(color.red, 9);
    // The script gave three components, so alpha falls back to 255.
    EXPECT_EQ(color.alpha, 255);
}

TEST_F(XGUIEngTest, LinesToPrintAndTooltipKeysReachTheirWidgets) {
    // The first number is the line to start at, the second how many to print. Label has no tooltip
    // to set, so that call must merely pass without a script error, which Eval would report.
    Eval("XGUIEng.SetLinesToPrint('Label', 2, 1) XGUIEng.SetLinesToPrint('Start', 2, 1)"
         "XGUIEng.SetToolTipTextKeyName('Start', 'Menu/Tip') XGUIEng.SetToolTipTextKeyName('Label', 'Menu/X')");
    EXPECT_EQ(Get<EGUIX::CStaticTextWidget>("Label").GetFirstLineToPrint(), 2);
    EXPECT_EQ(Get<EGUIX::CStaticTextWidget>("Label").GetNumberOfLinesToPrint(), 1);
    EXPECT_EQ(Get<EGUIX::CTextButtonWidget>("Start").ToolTipHelper().Text().GetKey(), "Menu/Tip");
}

TEST_F(XGUIEngTest, GroupsAndManualUpdatesGoThroughTheProject) {
    // The first argument has to be the project's id and the second a group in it. Start belongs to
    // Pages and goes dark, while Icon is in no group and stays lit. The calls with an unknown
    // group or with Label as the project must do no harm.
    Eval("XGUIEng.HighLightButton('Start', 1) XGUIEng.HighLightButton('Icon', 1)"
         "XGUIEng.UnHighLightGroup(XGUIEng.GetWidgetID('Project'), 'Pages')"
         "XGUIEng.UnHighLightGroup(XGUIEng.GetWidgetID('Project'), 'NoSuchGroup')"
         "XGUIEng.UnHighLightGroup('Label', 'Pages')");
    EXPECT_FALSE(Get<EGUIX::CTextButtonWidget>("Start").ButtonHelper().IsHighLighted());
    EXPECT_TRUE(Get<EGUIX::CGfxButtonWidget>("Icon").ButtonHelper().IsHighLighted());
    // Just the call that names the project reaches Start, whose UpdateManualFlag is set, so its
    // command runs once and Log holds a single entry. The extra argument has no effect.
    Eval("XGUIEng.DoManualButtonUpdate('Label') XGUIEng.DoManualButtonUpdate('Project', 'ignored')");
    EXPECT_EQ(Global("Log"), "update;");
}

TEST_F(XGUIEngTest, CustomWidgetVariablesAndModifiers) {
    // The write to index 6 must leave the 12 at index 5 untouched.
    Eval("XGUIEng.SetCustomWidgetInterfaceVariable('Slider', 5, 12)"
         "XGUIEng.SetCustomWidgetInterfaceVariable('Slider', 6, 13)");
    const EGUIX::ICustomWidget* object = Get<EGUIX::CCustomWidget>("Slider").GetObject();
    // Ends the test here if the layout did not create the hosted object, as the next check goes
    // through this pointer.
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetIntegerUserVariable(5), 12);
    // The key code and the modifiers share one number. Shift and Control are held together, which
    // matches the mask 65536 + 131072, while 262144 asks for a modifier that was not pressed.
    Input(QN::CKeyEvent(QN::EventKeyDown, 0x41 | QN::ModifierShift | QN::ModifierControl));
    EXPECT_EQ(Eval("return XGUIEng.IsModifierPressed(65536 + 131072)"), "1");
    EXPECT_EQ(Eval("return XGUIEng.IsModifierPressed(262144)"), "0");
}

// Text files named by menu scripts: only relative paths in the mounted data, at most 64 KB.
class XGUIEngTextFile : public XGUIEngTest {
protected:
    // The base has to load the screen first, as the tests write into its Label.
    void SetUp() override {
        XGUIEngTest::SetUp();
        files.files["data\\text\\tip.txt"] = "from the file";
        // The limit is 65536 bytes: this file is one byte over it, and limit.txt has exactly that
        // size and must still be read.
        files.files["data\\text\\big.txt"] = std::string(64 * 1024 + 1, 'x');
        files.files["data\\text\\limit.txt"] = std::string(64 * 1024, 'y');
    }
    // The path is pasted into a quoted Lua string, so a backslash must reach it doubled, which
    // takes four in the C++ source. Writing 'kept' first lets the caller tell a refused file,
    // which leaves the text, from one that was read.
    std::string TextAfter(const std::string& path) {
        Eval("XGUIEng.SetText('Label', 'kept') XGUIEng.SetTextFromFile('Label', '" + path + "', true)");
        return Eval("return XGUIEng.GetText('Label')");
    }
};

TEST_F(XGUIEngTextFile, AMenuScriptReadsADataFile) {
    // The stored name is all lower case, so this also shows that the lookup ignores case.
    EXPECT_EQ(TextAfter("Data\\\\Text\\\\Tip.txt"), "from the file");
    EXPECT_EQ(TextAfter("data\\\\text\\\\limit.txt").size(), 64u * 1024u);
}

TEST_F(XGUIEngTextFile, PathsOutsideTheDataAndLongOrMissingFilesLeaveTheTextAndAreLogged) {
    // Covers parent steps at the start and in the middle, a drive letter, a leading backslash or
    // slash, a file that is one byte too long, one that does not exist, and an empty path.
    for (const char* path : {"..\\\\x", "data\\\\..\\\\..\\\\x", "C:\\\\x.txt", "\\\\etc\\\\passwd", "/etc/passwd",
                             "data\\\\text\\\\big.txt", "data\\\\text\\\\none.txt", ""}) {
        // A new capture for each path, so the log read below belongs to that path alone.
        GuiTest::CLogCapture log;
        EXPECT_EQ(TextAfter(path), "kept") << path;
        const std::string text = log.Text();
        EXPECT_NE(text.find("XGUIEng.SetTextFromFile"), std::string::npos) << path;
        // The first and the last occurrence are the same, so the refusal was logged exactly once.
        EXPECT_EQ(text.find("XGUIEng.SetTextFromFile"), text.rfind("XGUIEng.SetTextFromFile")) << path << text;
    }
}

TEST_F(XGUIEngTextFile, InAGameStateTheRowDoesNothing) {
    // A second state next to the menu's. Both work on the same widgets, so Label can be written
    // from either.
    lua_State* game = EScr::CreateLuaState(nullptr, false);
    // Registration goes to the current state, so the game's state has to be set before the row is
    // registered.
    EGUIX::SetLuaState(game);
    EGUIX::RegisterSetTextFromFile();
    // Run on the game state directly, since Eval runs its chunks in the menu's state. The file
    // exists and is short enough, so the text staying 'kept' is due to the state and not to the
    // path.
    ASSERT_EQ(luaL_dostring(game, "XGUIEng.SetText('Label', 'kept') "
                                  "XGUIEng.SetTextFromFile('Label', 'data\\\\text\\\\tip.txt', true) "
                                  "Text = XGUIEng.GetText('Label')"),
              0);
    lua_getglobal(game, "Text");
    // Compared before the pop, while the stack still keeps the Lua string alive.
    EXPECT_STREQ(lua_tostring(game, -1), "kept");
    lua_pop(game, 1);
    // The menu's state is put back before the other one is closed, so the engine does not go on
    // with a closed state.
    EGUIX::SetLuaState(L);
    EScr::CloseLuaState(game);
    // The menu's own state keeps the reading row.
    EXPECT_EQ(TextAfter("data\\\\text\\\\tip.txt"), "from the file");
}

}  // namespace
