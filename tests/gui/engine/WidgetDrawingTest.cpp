// What the standard widgets draw, on the recording device at 1024 x 768
// (one GUI unit a pixel), and the text areas and lines of text widgets.
#include "GuiRenderEngine.h"
#include "ProjectXml.h"

#include "core/InputEvent.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/Engine.h"
#include "gui/engine/FontManager.h"
#include "gui/engine/GfxButtonWidget.h"
#include "gui/engine/ProgressBarWidget.h"
#include "gui/engine/Renderer.h"
#include "gui/engine/StaticTextWidget.h"
#include "gui/engine/TextButtonWidget.h"
#include "gui/engine/WidgetManager.h"
#include "gui/engine/WidgetText.h"
#include "render/core/RwImmediate3D.h"
#include "render/world/toolkit2d/Rt2DDevice.h"
#include "render/world/toolkit2d/Rt2DFont.h"
#include "render/world/toolkit2d/Rt2DFontShow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Engine = GuiTest::CGuiRenderEngine;
using EGUIX::CRectangle;
using GuiTest::Rect;
using GuiTest::Widget;

// The project exists only in the engine's file map under this name; SetUp stores it there and then
// loads it by the same name.
constexpr const char* Path = "Data\\Menu\\Projects\\Drawing.xml";

// Green, blue and alpha are fixed, so the red value alone tells the tests which material was
// drawn.
std::string Material(const std::string& element, int red, const std::string& texture = "") {
    return "<" + element + "><Texture>" + texture + "</Texture><Color><Red>" + std::to_string(red) +
           "</Red><Green>0</Green><Blue>0</Blue><Alpha>255</Alpha></Color></" + element + ">";
}

uint32_t Red(const Engine::Draw& draw) {
    // The colour is packed with alpha on top, so red sits in bits 16 to 23: 0xFF0A0000 gives 10.
    // One vertex is enough where the whole rectangle has one colour.
    return (draw.vertices[0].emissiveColor >> 16) & 0xFF;
}

// The recording engine with one screen of widgets, drawn one widget at a time.
class WidgetDrawing : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Start(false, 1024, 768));
        // The texture has to be in the file map before the project that names it is loaded.
        engine.files.files["graphics\\textures\\bar.bmp"] = GuiTest::SolidBmp(8, 8, 200, 100, 50);
        std::string materials;
        // The five button materials get the reds 10 to 14, so a drawn red minus 10 is the
        // material's index. The icon's 99 lies well away from them.
        for (int i = 0; i < 5; ++i)
            materials += Material("Materials", 10 + i);
        engine.files.files[Path] = GuiTest::Project({Widget(
            "EGUIX::CContainerWidget", "Screen", Rect(0, 0, 1024, 768),
            {Widget("EGUIX::CGfxButtonWidget", "Icon", Rect(100, 100, 40, 40), {},
                    materials + Material("IconMaterial", 99)),
             Widget("EGUIX::CProgressBarWidget", "Bar", Rect(200, 100, 100, 20), {},
                    Material("BackgroundMaterial", 255, "graphics\\textures\\bar.bmp")),
             Widget("EGUIX::CCustomWidget", "Custom", Rect(300, 300, 50, 60), {},
                    "<CustomClassName>GuiTest::CNoSuchClass</CustomClassName>")})});
        ASSERT_TRUE(EGUIX::CEngine::GetInstance()->LoadProject(Path, false));
        engine.BeginCamera();
    }

    // The draws of one widget at its absolute rectangle.
    std::vector<Engine::Draw> DrawOne(const char* name) {
        auto* manager = EGUIX::CWidgetManager::GetInstance();
        EGUIX::CBaseWidget* widget = manager->GetWidget(manager->GetWidgetID(name));
        auto* render = widget ? static_cast<EGUIX::IRender*>(widget->CastToIdentifier(EGUIX::IRender::InterfaceId))
                              : nullptr;
        EXPECT_NE(render, nullptr) << name;
        // The list of draws is static and would still hold earlier ones, so it is emptied right
        // before the widget is rendered.
        Engine::draws.clear();
        EGUIX::CRenderer* renderer = EGUIX::GetRenderer();
        // An ASSERT can't be used in a function that returns a value, so a missing widget is
        // reported above and an empty list goes back to the caller.
        if (!render || !renderer->BeginFrame())
            return {};
        render->Render(widget->GetAbsoluteRectangle());
        renderer->EndFrame();
        return Engine::draws;
    }
    template <class T>
    static T* Find(const char* name) {
        auto* manager = EGUIX::CWidgetManager::GetInstance();
        // The lookup goes by name and then checks the class, so the tests assert the result before
        // they use it.
        return QN::CastByClassId<T>(manager->GetWidget(manager->GetWidgetID(name)));
    }

    Engine engine;
};

TEST_F(WidgetDrawing, AButtonDrawsTheMaterialOfItsStateThenAGraphicButtonItsIcon) {
    auto* icon = Find<EGUIX::CGfxButtonWidget>("Icon");
    ASSERT_NE(icon, nullptr);
    // Disabled wins over highlighted: with both set, material 3 is drawn and not 4.
    const struct {
        bool disabled, highLighted;
        uint32_t material;
    } rows[] = {{true, false, 3}, {false, false, 0}, {false, true, 4}, {true, true, 3}};
    for (const auto& row : rows) {
        icon->ButtonHelper().SetDisabled(row.disabled);
        icon->ButtonHelper().SetHighLighted(row.highLighted);
        const auto draws = DrawOne("Icon");
        ASSERT_EQ(draws.size(), 2u);
        // The background comes first and the icon second, so the icon lies on top. A disabled
        // button gives red 10 + 3 = 13 in the first draw.
        EXPECT_EQ(Red(draws[0]), 10 + row.material) << row.disabled << row.highLighted;
        EXPECT_EQ(Red(draws[1]), 99u);
        EXPECT_FLOAT_EQ(draws[0].vertices[0].x, 100.0f);
        // Vertex 0 is on the left edge and vertex 3 on the right one: 100 + 40 = 140.
        EXPECT_FLOAT_EQ(draws[0].vertices[3].x, 140.0f);
    }
}

TEST_F(WidgetDrawing, ButtonMaterialsAreZeroToFourAndTheIconTen) {
    auto* icon = Find<EGUIX::CGfxButtonWidget>("Icon");
    ASSERT_NE(icon, nullptr);
    // The valid indexes are 0 to 4 and 10, with a gap between them; the values tried here are the
    // neighbours at each end.
    for (int32_t index : {-1, 5, 9, 11})
        EXPECT_EQ(icon->GetMaterial(index), nullptr) << index;
    icon->SetMaterialColor(10, 1, 2, 3, 4);
    EXPECT_EQ(icon->GetMaterial(10)->color.blue, 3);
    icon->SetMaterialColor(7, 1, 2, 3, 4);  // refused
    // The refused index 7 must not have spilled over into a neighbouring material, so all five are
    // read again.
    for (int32_t index = 0; index < 5; ++index)
        EXPECT_EQ(icon->GetMaterial(index)->color.red, 10 + index);
}

struct BarCase {
    const char* name;
    float value, limit;
    // The drawn part is the value divided by the limit, held between 0 and 1: 30 of 60 is 0.5, and
    // 90 of 60 is held at 1.
    float fraction;  // drawn part, 0 for none
};

class ProgressBarDrawing : public WidgetDrawing, public testing::WithParamInterface<BarCase> {};

TEST_P(ProgressBarDrawing, FillsFromTheLeftWithTheRightPartOfTheTexture) {
    const BarCase& c = GetParam();
    auto* bar = Find<EGUIX::CProgressBarWidget>("Bar");
    ASSERT_NE(bar, nullptr);
    bar->SetValues(c.value, c.limit);
    const auto draws = DrawOne("Bar");
    // An empty bar sends no draw at all, rather than a rectangle of width zero.
    if (c.fraction == 0.0f) {
        EXPECT_TRUE(draws.empty());
        return;
    }
    ASSERT_EQ(draws.size(), 1u);
    const auto& v = draws[0].vertices;
    EXPECT_TRUE(draws[0].textured);
    EXPECT_FLOAT_EQ(v[0].x, 200.0f);
    EXPECT_FLOAT_EQ(v[3].x, 200.0f + 100.0f * c.fraction);
    // The texture's right end stays at the bar's moving edge. At 0.5 the bar runs from 200 to 250
    // and shows u from 0.5 to 1, so the picture slides in from the left instead of being squeezed.
    EXPECT_FLOAT_EQ(v[0].u, 1.0f - c.fraction);
    EXPECT_FLOAT_EQ(v[3].u, 1.0f);
}

// A limit of zero or less draws nothing whatever the value is, so the division never decides the
// result there.
INSTANTIATE_TEST_SUITE_P(Rows, ProgressBarDrawing,
                         testing::Values(BarCase{"HalfDrawsTheRightHalfIntoTheLeftHalf", 30, 60, 0.5f},
                                         BarCase{"OverTheLimitDrawsFull", 90, 60, 1.0f},
                                         BarCase{"LimitZeroDrawsNothing", 30, 0, 0.0f},
                                         BarCase{"NegativeLimitDrawsNothing", 30, -5, 0.0f},
                                         BarCase{"EmptyDrawsNothing", 0, 60, 0.0f},
                                         BarCase{"NegativeValueDrawsNothing", -10, 60, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WidgetDrawing, ACustomWidgetOfAnUnknownClassDrawsATranslucentOutlineAndTakesNoEvents) {
    auto* custom = Find<EGUIX::CCustomWidget>("Custom");
    ASSERT_NE(custom, nullptr);
    // The class name in the project isn't registered, so the widget loads without a hosted object
    // and draws a placeholder.
    EXPECT_EQ(custom->GetObject(), nullptr);
    const auto draws = DrawOne("Custom");
    ASSERT_EQ(draws.size(), 4u);
    for (const auto& line : draws) {
        EXPECT_EQ(line.type, RwPrimTypeLineList);
        EXPECT_EQ(line.vertices[0].emissiveColor, 0x80FFFFFFu);
    }
    EXPECT_FLOAT_EQ(draws[0].vertices[0].x, 300.0f);
    // There is one line for each side. The second one ends at the bottom of the rectangle, 300 +
    // 60 = 360.
    EXPECT_FLOAT_EQ(draws[1].vertices[1].y, 360.0f);
    const QN::CMouseEvent press(QN::EventButtonDown, QN::MouseButtonLeft, 1, 10, 10, 0);
    EXPECT_EQ(custom->OnEvent(press, press), 0u);
    EXPECT_FALSE(custom->CapturesMouseButtons());
}

struct FrameCase {
    const char* name;
    float distance;
    CRectangle expected;  // from (100, 100, 200 x 100)
};

class GuiFrameDistance : public testing::TestWithParam<FrameCase> {};

TEST_P(GuiFrameDistance, ShrinksTheTextArea) {
    EXPECT_EQ(EGUIX::ShrinkByFrameDistance(CRectangle(100, 100, 200, 100), GetParam().distance),
              GetParam().expected);
}

// A distance below 1000 applies to every side. From 1000 on it is packed as across times 1000 plus
// down: 3005 takes 3 off left and right and 5 off top and bottom, so the width is 200 - 6 = 194.
// Large parts stand for negative margins: 999 counts as -1 and 700 as -300, which makes the height
// 100 + 600 = 700. A side that would go below zero becomes 0 at the centre, as with 60, where 100
// - 120 leaves no height and y is 150.
INSTANTIATE_TEST_SUITE_P(
    Rows, GuiFrameDistance,
    testing::Values(FrameCase{"None", 0, CRectangle(100, 100, 200, 100)},
                    FrameCase{"FiveOnEverySide", 5, CRectangle(105, 105, 190, 90)},
                    FrameCase{"PackedThreeAcrossFiveDown", 3005, CRectangle(103, 105, 194, 90)},
                    FrameCase{"PackedNegativeMargins", 999 * 1000 + 700, CRectangle(99, -200, 202, 700)},
                    FrameCase{"PackedFractionIgnored", 3005.75f, CRectangle(103, 105, 194, 90)},
                    FrameCase{"PastTheCentreCollapsesVertically", 60, CRectangle(160, 150, 80, 0)},
                    FrameCase{"PastTheCentreCollapsesBothWays", 150, CRectangle(200, 150, 0, 0)},
                    FrameCase{"NoNumberLeavesTheArea", std::nanf(""), CRectangle(100, 100, 200, 100)},
                    FrameCase{"InfinityLeavesTheArea", INFINITY, CRectangle(100, 100, 200, 100)},
                    FrameCase{"HugeCollapsesAcross", 1e30f, CRectangle(200, 100, 0, 100)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GuiTextButtonText, MovesDownWithTheScreenHeight) {
    EGUIX::CTextButtonWidget button;
    button.GetStringHelper()->frameDistance = 5;
    EXPECT_EQ(button.TextArea(CRectangle(0, 0, 100, 40), 768), CRectangle(5, 5, 90, 30));
    // The text moves by one unit for each 96 pixels of height above or below 768: 1536 gives 8
    // more, from 5 to 13, and 384 gives 4 less, down to 1. The size of the area doesn't change.
    EXPECT_EQ(button.TextArea(CRectangle(0, 0, 100, 40), 1536), CRectangle(5, 13, 90, 30));
    EXPECT_EQ(button.TextArea(CRectangle(0, 0, 100, 40), 384), CRectangle(5, 1, 90, 30));
}

struct LabelScreen {
    int32_t width, height;
};

// Where the font showed a piece of text, in the 2D toolkit's units (y up,
// the screen 1 high): the left end of its baseline, its width and height.
struct SShownText {
    float x, y, width, height;
};
// The font's draw callback has no parameter for the test's own data, so the pieces go into a
// global list that DrawLabel empties before each label.
std::vector<SShownText> g_shownText;

// Takes the place of the font's own draw function: it notes where the text would go and draws
// nothing.
Rt2DFont* RecordShownText(Rt2DFont* font, const void* string, float height, RwV2d* position, Rt2DBrush*) {
    const float width = Rt2DFontGetStringWidth(font, string, height);
    g_shownText.push_back({position->x, position->y, width, height});
    // The callback has to move the position on by the text's width, as the font's own function
    // does, or a following piece would be noted at the same place.
    position->x += width;
    return font;
}

// A label in the game's pixel font on a button 136 x 40 GUI units with a
// frame distance of 8, the size of a button of a bar of seven across the
// screen, on screens of the sizes the adapter offers.
class GuiTextButtonLabel : public testing::TestWithParam<LabelScreen> {
protected:
    void SetUp() override {
        // The font files must be in the map before the engine starts and the font is asked for by
        // name.
        GuiTest::AddPixelFont(engine.files.files, "data\\menu\\fonts\\", "standard10", false);
        ASSERT_TRUE(engine.Start(false, GetParam().width, GetParam().height));
        engine.BeginCamera();
        EGUIX::CFontManager* fonts = EGUIX::CFontManager::GetInstance();
        const uint32_t id = EGUIX::GetResourceID(fonts, "data\\menu\\fonts\\standard10.met");
        Rt2DFont* font = fonts->GetFont(id);
        ASSERT_NE(font, nullptr);
        // The manager keeps handing out this same font object, so the button's later drawing runs
        // through the recording function as well.
        font->draw = RecordShownText;
        button.GetStringHelper()->frameDistance = 8;
        button.GetStringHelper()->font.fontId = id;
    }

    // The text's extent in screen pixels (y down): left, top, right, bottom.
    std::vector<float> DrawLabel(const char* label) {
        button.GetStringHelper()->string.SetRawString(label, true);
        g_shownText.clear();
        EGUIX::CRenderer* renderer = EGUIX::GetRenderer();
        EXPECT_TRUE(renderer->BeginFrame());
        EXPECT_TRUE(button.Render(Button));
        renderer->EndFrame();
        EXPECT_FALSE(g_shownText.empty()) << label;
        RwV2d origin{}, xStep{}, yStep{};
        // The metric gives the size of one pixel in toolkit units, so dividing by the step turns a
        // horizontal place into pixels.
        Rt2DDeviceGetMetric(&origin, &xStep, &yStep);
        const float pixels = float(GetParam().height);  // toolkit units to pixels
        // The extent starts inside out, so the first piece replaces all four values and later
        // pieces can only widen it.
        std::vector<float> extent = {1e9f, 1e9f, -1e9f, -1e9f};
        for (const SShownText& shown : g_shownText) {
            extent[0] = std::min(extent[0], shown.x / xStep.x);
            // The toolkit counts up from the bottom and the baseline is the lower edge, so top and
            // bottom are turned round. On a screen 600 high, a baseline at 0.25 with a height of
            // 0.05 gives a top of 0.7 * 600 = 420 and a bottom of 450.
            extent[1] = std::min(extent[1], (1.0f - shown.y - shown.height) * pixels);
            extent[2] = std::max(extent[2], (shown.x + shown.width) / xStep.x);
            extent[3] = std::max(extent[3], (1.0f - shown.y) * pixels);
        }
        return extent;
    }

    const CRectangle Button{100, 700, 136, 40};
    Engine engine;
    EGUIX::CTextButtonWidget button;
};

TEST_P(GuiTextButtonLabel, FitsItsButtonOnOneLineInFullSizeWhereItCan) {
    // GUI units are stretched separately in each direction: at 1280 x 1024 the factors are 1.25
    // and about 1.33, so the button's left edge at 100 lies at pixel 125.
    const float sx = GetParam().width / 1024.0f, sy = GetParam().height / 768.0f;
    const uint32_t font = button.GetStringHelper()->font.fontId;
    // The font height is a fraction of the screen height, so it is multiplied by the pixels to
    // compare with the drawn extent.
    const float fullHeight = EGUIX::GetFontHeight(font) * GetParam().height;
    for (const char* label : {"Walk (W)", "Farm (F)", "Residence (R)", "Leibeigenen kaufen (B)"}) {
        const std::vector<float> extent = DrawLabel(label);
        if (extent.size() != 4)
            continue;
        // Half a pixel is allowed on each side for rounding.
        EXPECT_GE(extent[0], Button.x * sx - 0.5f) << label;
        EXPECT_GE(extent[1], Button.y * sy - 0.5f) << label;
        EXPECT_LE(extent[2], (Button.x + Button.w) * sx + 0.5f) << label;
        EXPECT_LE(extent[3], (Button.y + Button.h) * sy + 0.5f) << label;
        // One line: the text is as high as one line of it.
        const float height = extent[3] - extent[1];
        const float natural = EGUIX::GetRenderer()->TextWidth(label, font);
        // The frame distance of 8 on both sides leaves 136 - 16 = 120 units for the text. A label
        // that is no wider in its natural size must keep the full height.
        if (natural <= Button.w - 16) {
            EXPECT_NEAR(height, fullHeight, 0.5f) << label << " fits in the full size";
        } else {
            EXPECT_LT(height, fullHeight) << label;
            // A longer label is shrunk just far enough to reach the right margin at 100 + 136 - 8
            // = 228 units, which is pixel 228 on a screen 1024 wide. A smaller result would be
            // readable but would waste space.
            EXPECT_NEAR(extent[2], (Button.x + Button.w - 8) * sx, 0.5f) << label << " fills the button's width";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, GuiTextButtonLabel,
                         testing::Values(LabelScreen{640, 480}, LabelScreen{800, 600}, LabelScreen{1024, 768},
                                         LabelScreen{1280, 1024}, LabelScreen{1920, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

struct LinesCase {
    const char* name;
    const char* text;
    // "first" is the number of lines to skip and "count" the number to take, where 0 means all
    // that follow. A negative count takes "fitting" lines instead, the number that the area has
    // room for.
    int32_t first, count, fitting;
    const char* expected;
};

class GuiLineSelection : public testing::TestWithParam<LinesCase> {};

TEST_P(GuiLineSelection, PicksTheLinesToDraw) {
    const LinesCase& c = GetParam();
    EXPECT_EQ(EGUIX::SelectLines(c.text, c.first, c.count, c.fitting), c.expected);
}

// Both a line feed and the code @cr end a line. A feed directly followed by the code is one break,
// but the code followed by a feed is two, with an empty line between them. The break behind the
// last chosen line comes out as a feed, while codes inside the selection stay: "a@crb@crc@crd"
// from 1 for 2 lines gives "b@crc\n". With a count of -1 and room for 2, "a\nb\nc\nd" from 1 gives
// "b\nc\n".
INSTANTIATE_TEST_SUITE_P(
    Rows, GuiLineSelection,
    testing::Values(LinesCase{"BothZeroDrawsAll", "a\nb\nc", 0, 0, 0, "a\nb\nc"},
                    LinesCase{"ThirdLineOnly", "a\nb\nc\nd", 2, 1, 0, "c\n"},
                    LinesCase{"ThirdLineAtTheEnd", "a\nb\nc", 2, 1, 0, "c"},
                    LinesCase{"FromTheSecondOn", "a\nb\nc", 1, 0, 0, "b\nc"},
                    LinesCase{"CodeBreaks", "a@crb@crc@crd", 1, 2, 0, "b@crc\n"},
                    LinesCase{"FeedThenCodeCountsOnce", "a\n@crb\nc", 1, 0, 0, "b\nc"},
                    LinesCase{"CodeThenFeedCountsTwice", "a@cr\nb\nc", 1, 0, 0, "\nb\nc"},
                    LinesCase{"FewerBreaksDrawNothing", "a\nb", 5, 0, 0, ""},
                    LinesCase{"NegativeTakesWhatFits", "a\nb\nc\nd", 1, -1, 2, "b\nc\n"},
                    LinesCase{"NothingFitsDrawsNothing", "a\nb", 0, -1, 0, ""},
                    LinesCase{"CountOnlyFromTheStart", "a\nb\nc", 0, 2, 0, "a\nb\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GuiStaticText, FirstLineTwoWithOneLineShowsTheThirdLineAndAClonePrintsAll) {
    EGUIX::CStaticTextWidget text;
    text.SetText("first\nsecond\nthird\nfourth", true);
    // Skips two lines and prints one, so the third line is drawn with its line feed.
    ASSERT_TRUE(text.SetLinesToPrint(2, 1));
    EXPECT_EQ(text.TextToDraw(CRectangle(0, 0, 100, 100)), "third\n");
    std::unique_ptr<EGUIX::CBaseWidget> copy(text.Clone());
    auto* copiedText = QN::CastByClassId<EGUIX::CStaticTextWidget>(copy.get());
    ASSERT_NE(copiedText, nullptr);
    // A clone takes over the text but not the range of lines, so code that copies such a widget
    // has to set the range again.
    EXPECT_EQ(copiedText->TextToDraw(CRectangle(0, 0, 100, 100)), "first\nsecond\nthird\nfourth");
}

TEST(GuiTextAccess, TextButtonsRefuseLinesToPrintAndColoursAreOpaque) {
    EGUIX::CTextButtonWidget button;
    // The cast goes through a void pointer, so the type named here must be exactly the interface
    // that was asked for.
    auto* access = static_cast<EGUIX::ITextAccess*>(button.CastToIdentifier(EGUIX::ITextAccess::InterfaceId));
    ASSERT_NE(access, nullptr);
    EXPECT_FALSE(access->SetLinesToPrint(1, 1));
    access->SetTextColor(1, 2, 3);
    // SetTextColor takes no alpha and sets it to 255, whatever it was before.
    EXPECT_EQ(button.GetStringHelper()->color.alpha, 255);
    EXPECT_EQ(button.GetStringHelper()->color.green, 2);
    access->SetText("x", true);
    access->AddRawTextAtEnd("y", true);
    access->InsertRawTextInFront("w", true);
    // Each call works on the result of the one before: "x", then "xy", then "wxy".
    EXPECT_STREQ(access->GetText(), "wxy");
    // A widget without text answers null for this interface, so callers have to check the pointer
    // before they use it.
    EXPECT_EQ(EGUIX::CProgressBarWidget().CastToIdentifier(EGUIX::ITextAccess::InterfaceId), nullptr);
}

}  // namespace
