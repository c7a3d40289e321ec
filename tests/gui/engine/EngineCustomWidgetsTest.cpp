// The GUI engine's own hosted objects: the scroll-bar slider and the
// one-line text input, driven by events and the "XGUIEng" rows.
#include "ScriptedScreen.h"

#include "gui/engine/Color.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/LineEditor.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/ScrollBarButtonCustomWidget.h"
#include "gui/engine/StringInputCustomWidget.h"

namespace {

using EGUIX::CLineEditor;
using GuiTest::Rect;
using GuiTest::Widget;

// Builds the part of a widget's XML that names the hosted class and its start values. The
// fragments are pasted in unchanged, so they must already be complete elements from Integer() and
// String(); an empty string leaves those variables out.
std::string Custom(const std::string& className, const std::string& integers, const std::string& strings) {
    return "<CustomClassName>" + className + "</CustomClassName>" + integers + strings;
}
// Integer(4, 5) gives an IntegerUserVariable4DefaultValue element holding 5. The index selects the
// setting that the hosted object reads.
std::string Integer(int index, int value) {
    const std::string tag = "IntegerUserVariable" + std::to_string(index) + "DefaultValue";
    return "<" + tag + ">" + std::to_string(value) + "</" + tag + ">";
}
// The value goes into the XML without escaping, so a text with markup characters such as & or <
// would break the project.
std::string String(int index, const std::string& value) {
    const std::string tag = "StringUserVariable" + std::to_string(index) + "DefaultValue";
    return "<" + tag + ">" + value + "</" + tag + ">";
}

// Fetches the object behind a custom widget as its real type. A null widget or another type
// records a failure and returns nullptr, but EXPECT does not stop the test, so SetUp asserts on
// its results again.
template <class T>
T* Hosted(EGUIX::CCustomWidget* widget) {
    auto* object = widget ? dynamic_cast<T*>(widget->GetObject()) : nullptr;
    EXPECT_NE(object, nullptr);
    return object;
}

// A horizontal bar "Bar" (100, 100, 200 x 20) and a vertical "Column"
// (400, 100, 20 x 200), both with the knob "Knob"; "Loose" names no knob.
class ScrollBarTest : public GuiTest::ScriptedScreen {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests may use bar and column
    // without checking them.
    void SetUp() override {
        // String 0 names the script function to call with the new value, string 1 the widget drawn
        // as the knob. "Loose" gets the first alone.
        const std::string strings = String(0, "OnScroll") + String(1, "Knob");
        const char* bar = "EGUIX::CScrollBarButtonCustomWidget";
        ASSERT_TRUE(Load({Widget("EGUIX::CContainerWidget", "Screen", Rect(0, 0, 1024, 768),
                                 {Widget("EGUIX::CCustomWidget", "Bar", Rect(100, 100, 200, 20), {},
                                         Custom(bar, "", strings)),
                                  Widget("EGUIX::CCustomWidget", "Column", Rect(400, 100, 20, 200), {},
                                         Custom(bar, "", strings)),
                                  Widget("EGUIX::CCustomWidget", "Loose", Rect(100, 400, 200, 20), {},
                                         Custom(bar, "", String(0, "OnScroll"))),
                                  Widget("EGUIX::CStaticWidget", "Knob", Rect(0, 700, 10, 10))})}));
        // Each notification appends "value@id;", so Log shows both the order and the number of
        // calls. Log starts as nil, hence the "or ''".
        ASSERT_TRUE(Run("function OnScroll(value, id) Log = (Log or '') .. value .. '@' .. id .. ';' end"));
        barWidget = Find<EGUIX::CCustomWidget>("Bar");
        // The class name above is a local that hides the member of the same name, so the member
        // needs this->.
        this->bar = Hosted<EGUIX::CScrollBarButtonCustomWidget>(barWidget);
        column = Hosted<EGUIX::CScrollBarButtonCustomWidget>(Find<EGUIX::CCustomWidget>("Column"));
        ASSERT_NE(this->bar, nullptr);
        ASSERT_NE(column, nullptr);
        // Drawing stores the rectangle the mouse is measured against.
        this->bar->Render(*barWidget, barWidget->GetAbsoluteRectangle());
    }
    // The position (150, 110) lies inside "Bar", so the event finds its way there through the
    // engine's normal input path.
    static bool Wheel(int32_t delta) { return Input(QN::CMouseEvent(QN::EventMouseWheel, 0, 0, 150, 110, delta)); }

    EGUIX::CCustomWidget* barWidget = nullptr;
    EGUIX::CScrollBarButtonCustomWidget* bar = nullptr;
    EGUIX::CScrollBarButtonCustomWidget* column = nullptr;
};

TEST_F(ScrollBarTest, TheKnobIsASquareInsideTheBarAtItsValue) {
    EXPECT_FALSE(bar->IsVertical());
    EXPECT_TRUE(column->IsVertical());
    bar->SetValue(50, false, 0);
    // The knob is 16 wide, the bar's 20 less a margin of 2 on both sides. That leaves 200 - 4 - 16
    // = 180 of free length; value 50 moves it 90, so x is 100 + 2 + 90 = 192.
    const EGUIX::CRectangle knob = bar->KnobRectangle({100, 100, 200, 20});
    EXPECT_FLOAT_EQ(knob.x, 192.0f);
    EXPECT_FLOAT_EQ(knob.y, 102.0f);
    EXPECT_FLOAT_EQ(knob.w, 16.0f);
    EXPECT_FLOAT_EQ(knob.h, 16.0f);
    column->SetValue(100, false, 0);
    // The vertical bar does the same sum along y: value 100 uses the whole free length, 100 + 2 +
    // 180 = 282.
    const EGUIX::CRectangle down = column->KnobRectangle({400, 100, 20, 200});
    EXPECT_FLOAT_EQ(down.x, 402.0f);
    EXPECT_FLOAT_EQ(down.y, 282.0f);
}

TEST_F(ScrollBarTest, TheValueFollowsTheMouseWithinTheBarAndIsClamped) {
    // Starting from 50 makes the press at the left edge a visible change to 0.
    ASSERT_TRUE(Run("XGUIEng.SetCustomScrollBarSliderValue('Bar', 50)"));
    EXPECT_EQ(Global("Log"), "") << "the script setter does not notify";
    const std::string id = std::to_string(Id("Bar"));
    // A press at the very left gives 0; dragging past the free length gives 100.
    EXPECT_TRUE(Mouse(QN::EventButtonDown, 100, 110));
    EXPECT_EQ(bar->GetValue(), 0);
    EXPECT_TRUE(bar->IsDragging());
    // The bar spans x from 100 to 300, so 200 is its middle and gives 50.
    EXPECT_TRUE(Mouse(QN::EventMouseMove, 200, 110));
    EXPECT_EQ(bar->GetValue(), 50);
    EXPECT_TRUE(Mouse(QN::EventMouseMove, 299, 110));
    EXPECT_EQ(bar->GetValue(), 100);
    EXPECT_TRUE(Mouse(QN::EventButtonUp, 299, 110));
    EXPECT_FALSE(bar->IsDragging());
    // The last argument 0 says that no button is held during this move.
    EXPECT_TRUE(Mouse(QN::EventMouseMove, 150, 110, 0));
    EXPECT_EQ(bar->GetValue(), 100) << "no drag after the release";
    // Three entries, one for each change by mouse: neither the script's 50, the release nor the
    // later move may add one.
    EXPECT_EQ(Global("Log"), "0@" + id + ";50@" + id + ";100@" + id + ";");
    ASSERT_TRUE(Run("Value = XGUIEng.GetCustomScrollBarSliderValue('Bar')"));
    EXPECT_EQ(Global("Value"), "100");
}

TEST_F(ScrollBarTest, TheWheelMovesByTwoAndAMoveWithoutTheButtonEndsADrag) {
    // Starting at 10 keeps the steps clear of the clamping at 0: one turn up gives 8, two turns
    // down give 10 and 12.
    bar->SetValue(10, false, 0);
    EXPECT_TRUE(Wheel(120));
    EXPECT_EQ(bar->GetValue(), 8);
    EXPECT_TRUE(Wheel(-120));
    EXPECT_TRUE(Wheel(-120));
    EXPECT_EQ(bar->GetValue(), 12);
    EXPECT_TRUE(Mouse(QN::EventButtonDown, 200, 110));
    // The bar has seen no release here. A move that reports no button must end the drag by itself,
    // or the knob would stick to the mouse.
    EXPECT_TRUE(Mouse(QN::EventMouseMove, 150, 110, 0));
    EXPECT_FALSE(bar->IsDragging());
}

TEST_F(ScrollBarTest, ABarWithoutItsKnobTakesNoMouseEvents) {
    auto* loose = Hosted<EGUIX::CScrollBarButtonCustomWidget>(Find<EGUIX::CCustomWidget>("Loose"));
    EGUIX::CCustomWidget& host = *Find<EGUIX::CCustomWidget>("Loose");
    // The press lies inside "Loose" but away from its left end, so a bar that did take it would
    // leave 0. The event goes straight to the object, without the engine's dispatch.
    const QN::CMouseEvent press(QN::EventButtonDown, QN::MouseButtonLeft, 1, 150, 410, 0);
    EXPECT_FALSE(loose->HandleEvent(host, press, press));
    EXPECT_EQ(loose->GetValue(), 0);
}

// The editor's keys and characters, one table.
TEST(LineEditor, KeysMoveTheCursorAndEditTheText) {
    // One input and the state expected after it. The key flag chooses between HandleKey and
    // HandleCharacter, since the same number can mean different things to the two.
    struct Step {
        bool key;
        uint32_t code;
        CLineEditor::EResult result;
        const char* text;
        size_t cursor;
    };
    // The rows build on each other. Code 37 steps left, so 0xE4 is inserted between a and c; 36
    // goes to the start, where 46 deletes forwards and 8 has nothing to delete but still counts as
    // handled. The same holds for 39 at the end. A key with an extra bit (0x10000) is not handled,
    // 13 keeps the text and 27 empties it. The literals are split after \xE4 because the c would
    // otherwise be read as another hex digit.
    const Step steps[] = {
        {false, 'a', CLineEditor::Handled, "a", 1},     {false, 'c', CLineEditor::Handled, "ac", 2},
        {true, 37, CLineEditor::Handled, "ac", 1},      {false, 0xE4, CLineEditor::Handled, "a\xE4" "c", 2},
        {true, 36, CLineEditor::Handled, "a\xE4" "c", 0}, {true, 46, CLineEditor::Handled, "\xE4" "c", 0},
        {true, 8, CLineEditor::Handled, "\xE4" "c", 0}, {true, 35, CLineEditor::Handled, "\xE4" "c", 2},
        {true, 39, CLineEditor::Handled, "\xE4" "c", 2}, {true, 8, CLineEditor::Handled, "\xE4", 1},
        {false, '\t', CLineEditor::NotHandled, "\xE4", 1}, {false, 0x20AC, CLineEditor::NotHandled, "\xE4", 1},
        {true, 36 | 0x10000, CLineEditor::NotHandled, "\xE4", 1}, {true, 13, CLineEditor::Submit, "\xE4", 1},
        {true, 27, CLineEditor::Cancel, "", 0},
    };
    CLineEditor editor(5);
    // One editor runs through all rows, so a wrong row can make the later ones fail too; look at
    // the first failure.
    for (const Step& step : steps) {
        const auto result = step.key ? editor.HandleKey(step.code) : editor.HandleCharacter(step.code);
        EXPECT_EQ(result, step.result) << step.code;
        EXPECT_EQ(editor.GetText(), step.text) << step.code;
        EXPECT_EQ(editor.GetCursor(), step.cursor) << step.code;
    }
    for (char c : std::string("\"{}[]@|~^"))
        EXPECT_TRUE(CLineEditor::IsAccepted(static_cast<unsigned char>(c))) << c;
    // 0xE4 is accepted in the table above while 0xA9 and 0xFF are refused, so the accepted set is
    // not simply everything that fits in one byte.
    for (uint32_t c : {0u, 9u, 0x7Fu, 0xA9u, 0xFFu})
        EXPECT_FALSE(CLineEditor::IsAccepted(c)) << c;
}

// A dialog "Dialog" holding the input "Name" (integer variables as given)
// whose callback appends (text, id) to "Log".
class StringInputTest : public GuiTest::ScriptedScreen {
protected:
    // Loads the dialog and looks up host and input anew on each call, because a test may call this
    // more than once with other settings.
    void Make(const std::string& integers, const std::string& callback = "OnName") {
        ASSERT_TRUE(Load({Widget("EGUIX::CContainerWidget", "Dialog", Rect(0, 0, 400, 100),
                                 {Widget("EGUIX::CCustomWidget", "Name", Rect(10, 10, 300, 20), {},
                                         Custom("EGUIX::CStringInputCustomWidget", integers,
                                                String(0, callback)))})}));
        // OnName is defined even when the test gives no callback name, so an empty Log then shows
        // that nothing was sent. The second function counts the keystroke feedback in Strokes.
        ASSERT_TRUE(Run("function OnName(text, id) Log = (Log or '') .. text .. '@' .. id .. ';' end\n"
                        "function EGUIX_ApplicationCallback_Feedback_KeyStroke() Strokes = (Strokes or 0) + 1 end"));
        host = Find<EGUIX::CCustomWidget>("Name");
        input = Hosted<EGUIX::CStringInputCustomWidget>(host);
    }
    // Hands the key directly to the hosted object, so the answer is the input's own and not that
    // of the widget tree.
    bool Key(uint32_t code) {
        const QN::CKeyEvent down(QN::EventKeyDown, code);
        return input->HandleEvent(*host, down, down);
    }
    bool Char(uint32_t character) {
        const QN::CKeyPressEvent typed(character, 0);
        return input->HandleEvent(*host, typed, typed);
    }
    // The loop variable is unsigned so that 0xE4 arrives as 0xE4 and not sign-extended to
    // 0xFFFFFFE4. Answers are ignored, which lets a test type more than fits.
    void Type(const std::string& latin1) {
        for (unsigned char c : latin1)
            Char(c);
    }
    bool DialogShown() { return EGUIX::CWidgetManager::GetInstance()->GetWidget(Id("Dialog"))->IsShown(); }

    EGUIX::CCustomWidget* host = nullptr;
    EGUIX::CStringInputCustomWidget* input = nullptr;
};

TEST_F(StringInputTest, EnterSendsTheTextAndClosesTheDialog) {
    // Integer 4 is the greatest length: "Hans" and the umlaut fill all five places, and the X is
    // lost.
    Make(Integer(4, 5));
    EXPECT_FALSE(Char('x')) << "the opening key's character is not taken";
    EXPECT_EQ(input->Editor().GetText(), "");
    Type("Hans\xE4" "X");
    EXPECT_EQ(input->Editor().GetText(), "Hans\xE4") << "the sixth character is dropped";
    EXPECT_TRUE(Key(13));
    // The editor holds one byte per character, but the script receives UTF-8: 0xE4 becomes C3 A4.
    EXPECT_EQ(Global("Log"), "Hans\xC3\xA4@" + std::to_string(Id("Name")) + ";");
    EXPECT_FALSE(DialogShown());
    EXPECT_EQ(input->Editor().GetText(), "");
    // Seven characters and Enter make eight events, so the feedback does not run for every one of
    // them.
    EXPECT_EQ(Global("Strokes"), "7");
}

TEST_F(StringInputTest, KeysAreConsumedButF4AndUnknownCharactersPassOn) {
    Make("");
    // The input takes even a key its editor has no use for; 115 is the exception.
    EXPECT_TRUE(Key(112));
    EXPECT_FALSE(Key(115));
    // Uses up the refusal of the first character after opening, so that the tab below is refused
    // for its own sake.
    Char('a');
    EXPECT_FALSE(Char('\t'));
    const QN::CKeyEvent up(QN::EventKeyUp, 65);
    EXPECT_TRUE(input->HandleEvent(*host, up, up));
    // The point is inside the input's rectangle, so the refusal depends on the kind of event and
    // not on the place.
    const QN::CMouseEvent move(QN::EventMouseMove, 0, 0, 20, 20, 0);
    EXPECT_FALSE(input->HandleEvent(*host, move, move));
}

TEST_F(StringInputTest, EmptyTextIsSentOnlyWhenAllowed) {
    for (int allow : {0, 1}) {
        // Integer 0 keeps the input open after Enter, integer 3 allows an empty text to be sent.
        Make(Integer(0, 1) + Integer(3, allow));
        // Clears the log so that each pass sees its own calls alone.
        Run("Log = ''");
        Key(13);
        EXPECT_EQ(Global("Log"), allow ? "@" + std::to_string(Id("Name")) + ";" : "") << allow;
        EXPECT_TRUE(DialogShown()) << "an input that stays open hides nothing";
    }
}

TEST_F(StringInputTest, EscapeClearsTheTextEvenWhenItIsKeptOnClose) {
    // Integer 1 keeps the text after Enter. With integer 0 set as well, the first typed character
    // is taken at once, so no extra one is needed before "abc".
    Make(Integer(0, 1) + Integer(1, 1));
    Type("abc");
    Key(13);
    EXPECT_EQ(input->Editor().GetText(), "abc") << "kept on close";
    EXPECT_TRUE(Key(27));
    EXPECT_EQ(input->Editor().GetText(), "");
}

TEST_F(StringInputTest, WithoutACallbackEnterClosesWithoutSending) {
    Make("", "");
    // Takes the place of the opening key's character, so that "abc" arrives whole and Enter acts
    // on a text that is not empty.
    Char('x');
    Type("abc");
    Key(13);
    EXPECT_EQ(Global("Log"), "");
    EXPECT_FALSE(DialogShown());
}

TEST_F(StringInputTest, APasswordIsShownAsStarsButReadAsItIs) {
    Make(Integer(0, 1) + Integer(2, 1));
    // The script passes seven bytes of UTF-8 for six characters. Six stars and cursor 6 show that
    // characters are counted, while the script still reads back the plain text.
    ASSERT_TRUE(Run("XGUIEng.SetStringInputCustomWidgetString('Name', 'geh\xC3\xA4im')\n"
                    "Text = XGUIEng.GetStringInputCustomWidgetString('Name')"));
    EXPECT_EQ(Global("Text"), "geh\xC3\xA4im");
    EXPECT_STREQ(input->GetText(true), "******");
    EXPECT_EQ(input->Editor().GetCursor(), 6u);
}

TEST(StringInputCursor, BlinksWhiteAndGreyEveryThirdOfASecond) {
    // Time is cut into thirds of a second, white in even ones and grey in odd ones. The rows lie
    // close to the borders: 0.66 is still in third 1, 0.67 already in third 2, and 1.1 falls in
    // third 3.
    const std::pair<double, int> rows[] = {{0.0, 255}, {0.3, 255}, {0.34, 100}, {0.66, 100}, {0.67, 255}, {1.1, 100}};
    for (const auto& [seconds, grey] : rows)
        EXPECT_EQ(EGUIX::CStringInputCustomWidget::CursorColor(seconds).red, grey) << seconds;
}

}  // namespace
