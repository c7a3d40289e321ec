// RenderText over the two font kinds with the fonts' draw function replaced
// by a recorder: every string the loops hand to the font, with its pen
// position in columns (the fonts are fixed-width) and lines, and its colour.
#include "GuiRenderEngine.h"
#include "LogCapture.h"

#include "core/TextConversion.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/Engine.h"
#include "gui/engine/FontManager.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/Renderer.h"
#include "gui/engine/StringInputCustomWidget.h"
#include "render/world/toolkit2d/Rt2DBrush.h"
#include "render/world/toolkit2d/Rt2DDevice.h"
#include "render/world/toolkit2d/Rt2DFont.h"
#include "render/world/toolkit2d/Rt2DFontShow.h"
#include "support/Paths.h"
#include "support/TempDir.h"
#include "tools/assetc/FontStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using EGUIX::CColor;

// One string as the font received it. The position is the pen before drawing, in the 2D device's
// own units; Shows turns it into columns and lines.
struct Shown {
    std::string text;
    float x;
    float y;
    uint32_t color;
};

// The font's draw function is a plain function pointer and cannot carry a test object, so the
// recorder writes to a global. It has to be cleared before each text that is checked.
std::vector<Shown> g_shown;

std::string Utf8Of(const Rt2DFont* font, const void* string) {
    // The flag decides how the untyped string is to be read: 16-bit characters when it is set,
    // plain chars otherwise. Taking one for the other would give garbage or run past the end.
    if (!Engine2DFontIsFlag1(font))
        return static_cast<const char*>(string);
    char buffer[8192];
    EGUIX::WideToUtf8(static_cast<const uint16_t*>(string), buffer, sizeof buffer);
    return buffer;
}

Rt2DFont* RecordShow(Rt2DFont* font, const void* string, float height, RwV2d* position, Rt2DBrush* brush) {
    const RwRGBA& c = brush->packed;
    // Packed as alpha, red, green, blue: the colour 1, 2, 3 with alpha 4 becomes 0x04010203.
    const uint32_t color = (uint32_t(c.alpha) << 24) | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
    g_shown.push_back({Utf8Of(font, string), position->x, position->y, color});
    // A font's draw function has to move the pen on by the width of the string. Without this step
    // the next string would be recorded at the same column and every expected position would be
    // wrong.
    position->x += Rt2DFontGetStringWidth(font, string, height);
    return font;
}

// The lines of `text` that hold `part`.
int LinesWith(const std::string& text, const std::string& part) {
    // Lines are counted, not occurrences: in "x x\nx" the part "x" gives 2. A last line without a
    // line feed counts as well.
    int count = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        count += text.substr(start, end - start).find(part) != std::string::npos ? 1 : 0;
        start = end + 1;
    }
    return count;
}

constexpr const char* WideFont = "menu\\fonts\\widetest.met";
constexpr const char* AsciiFont = "menu\\fonts\\asciitest.met";

class GuiText : public testing::Test {
protected:
    // The font files go in before the engine starts. The screen has the size of the design space,
    // so one GUI unit is one pixel and the expected positions need no scale.
    void SetUp() override {
        GuiTest::AddPixelFont(engine.files.files, "menu\\fonts\\", "widetest", false);
        GuiTest::AddPixelFont(engine.files.files, "menu\\fonts\\", "asciitest", true);
        ASSERT_TRUE(engine.Start(false, 1024, 768));
        engine.BeginCamera();
        renderer = EGUIX::GetRenderer();
        ASSERT_NE(renderer, nullptr);
        g_shown.clear();
    }

    // The font of the file, drawn by the recorder.
    uint32_t RecordedFont(const char* file) {
        // The replacement is made on the loaded font itself, so this must run before the text is
        // drawn. It also sets column and line, which means that Shows and Columns measure by the
        // font recorded last.
        EGUIX::CFontManager* fonts = EGUIX::CFontManager::GetInstance();
        const uint32_t id = EGUIX::GetResourceID(fonts, file);
        Rt2DFont* font = fonts->GetFont(id);
        EXPECT_NE(font, nullptr) << file;
        if (!font)
            return 0;
        font->draw = RecordShow;
        // The fonts have a fixed width, so the width of one blank is the width of every character.
        column = EGUIX::GetTextWidth(" ", id);
        line = EGUIX::GetFontHeight(id);
        return id;
    }

    // The shows as "text@column,line", with "#AARRGGBB" when not white, joined by "|".
    std::string Shows() const {
        std::string out;
        for (const Shown& shown : g_shown) {
            char place[64];
            std::snprintf(place, sizeof place, "@%g,%g", std::round(shown.x / column * 2) / 2,
                          std::round((1.0f - line - shown.y) / line * 2) / 2);
            out += (out.empty() ? "" : "|") + shown.text + place;
            if (shown.color != 0xFFFFFFFFu) {
                std::snprintf(place, sizeof place, "#%08X", shown.color);
                out += place;
            }
        }
        return out;
    }

    // The right edge `columns` columns from the left, in GUI units.
    float Columns(float columns) const {
        RwV2d origin, xStep, yStep;
        // The x step is the width of one pixel, so dividing a width by it gives pixels, which are
        // GUI units on this screen. The two factors of 1024 cancel out.
        Rt2DDeviceGetMetric(&origin, &xStep, &yStep);
        return columns * column * 1024.0f / (xStep.x * 1024.0f);
    }

    GuiTest::CGuiRenderEngine engine;
    EGUIX::CRenderer* renderer = nullptr;
    float column = 0.0f;
    float line = 0.0f;
};

// A text and what each font kind makes of it. There are two expectations because the two drawing
// loops cut the text differently, and in one row they even place it on different lines.
struct MarkupCase {
    const char* name;
    const char* text;
    float rightColumns;  // 0: no wrapping
    const char* asciiShows;
    const char* wideShows;
};

class GuiTextMarkup : public GuiText, public testing::WithParamInterface<MarkupCase> {
protected:
    std::string Draw(const char* file) {
        const uint32_t id = RecordedFont(file);
        // The list is cleared here because the same test object may have drawn before, and Shows
        // reads everything in it.
        g_shown.clear();
        // The table knows colour 7 and not 8. The row that asks for both shows that an unknown
        // number goes back to white, which Shows leaves unmarked.
        const EGUIX::CCustomColorTable table{{7, CColor{1, 2, 3, 4}}};
        EXPECT_TRUE(renderer->BeginFrame());
        // Zero is passed through as it is, since a right edge of 0 means that nothing wraps.
        const float right = GetParam().rightColumns ? Columns(GetParam().rightColumns) : 0.0f;
        EXPECT_TRUE(renderer->RenderText(GetParam().text, id, true, 0, 0, right, nullptr, &table, 0));
        renderer->EndFrame();
        return Shows();
    }
};

// Words are gathered, with one blank after each, until something forces a draw: a line break, a
// colour change, an alignment or the right edge. That is why most strings expected here end in a
// blank.
TEST_P(GuiTextMarkup, EightBitFontsCollectLines) {
    EXPECT_EQ(Draw(AsciiFont), GetParam().asciiShows);
}

// Each word is a string of its own without its blank. The blank shows in the position alone: in "a
// b" the second word stands at column 2.
TEST_P(GuiTextMarkup, WideFontsDrawWordByWord) {
    EXPECT_EQ(Draw(WideFont), GetParam().wideShows);
}

// Positions follow from the widths. With an edge at 20, "42" is 2 wide and starts at 18, "b @cr c"
// is 7 wide and starts at 13, and a centred "ab" starts at (20 - 2) / 2 = 9. Without an edge, "ab"
// is centred on the pen: 3 - 1 = 2. With an edge at 5.5, "ab cd" takes 5 columns and fits, while
// "ef" would end at 8 and wraps.
INSTANTIATE_TEST_SUITE_P(
    Rows, GuiTextMarkup,
    testing::Values(
        MarkupCase{"ManyBlanksDrawAsOne", "a  \t b", 0, "a b @0,0", "a@0,0|b@2,0"},
        MarkupCase{"LineBreakInsideAWordIsText", "a@crb c", 0, "a@crb c @0,0", "a@crb@0,0|c@6,0"},
        MarkupCase{"LineBreakToken", "a @cr b", 0, "a @0,0|b @0,1", "a@0,0|b@0,1"},
        MarkupCase{"LineBreakByPrefix", "a @CRab b", 0, "a @0,0|b @0,1", "a@0,0|b@0,1"},
        MarkupCase{"LineFeed", "a\nb", 0, "a @0,0|b @0,1", "a@0,0|b@0,1"},
        MarkupCase{"ColourOfThreeValuesIsOpaque", "@color:1,2,3 x", 0, "x @0,0#FF010203", "x@0,0#FF010203"},
        MarkupCase{"EmptyColourIsOpaqueWhite", "@color:1,2,3,4 a @color: b", 0, "a @0,0#04010203|b @2,0",
                   "a@0,0#04010203|b@2,0"},
        MarkupCase{"CustomColour", "@customcolor:7 a @customcolor:8 b", 0, "a @0,0#04010203|b @2,0",
                   "a@0,0#04010203|b@2,0"},
        MarkupCase{"RightAligned", "word @ra 42", 20, "word @0,0|42@18,0", "word@0,0|42@18,0"},
        MarkupCase{"MarkupAfterRightAlignIsText", "a @ra b @cr c", 20, "a @0,0|b @cr c@13,0", "a@0,0|b @cr c@13,0"},
        MarkupCase{"RightAlignWithoutEdgeDrawsAtThePen", "a @ra b", 0, "a @0,0|b@2,0", "a@0,0|b@2,0"},
        MarkupCase{"CentredBetweenTheEdges", "@center ab", 20, "ab@9,0", "ab@9,0"},
        MarkupCase{"CentredOnThePen", "xy @center ab", 0, "xy @0,0|ab@2,0", "xy@0,0|ab@2,0"},
        MarkupCase{"DoubledAtDrawsOne", "@@x y", 0, "@x y @0,0", "@x@0,0|y@3,0"},
        MarkupCase{"UnknownCodeIsAWord", "@zz y", 0, "@zz y @0,0", "@zz@0,0|y@4,0"},
        MarkupCase{"LoneAtIsAWord", "@ y", 0, "@ y @0,0", "@@0,0|y@2,0"},
        MarkupCase{"Backspace", "a @bs b", 0, "a @0,0|b @1,0", "a@0,0|b@1,0"},
        MarkupCase{"WrapsAtTheRightEdge", "ab cd ef", 5.5f, "ab cd @0,0|ef @0,1", "ab@0,0|cd@3,0|ef@0,1"},
        MarkupCase{"FirstWordWiderThanTheArea", "abcdefgh ij", 5, "abcdefgh @0,1|ij @0,2", "abcdefgh@0,0|ij@0,1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiText, WithoutRightEdgeEveryWordOfALongTextIsDrawn) {
    const uint32_t id = RecordedFont(AsciiFont);
    std::string text;
    // This makes 15000 characters, far more than one piece may hold, so the collecting loop has to
    // hand the line over in several parts.
    for (int i = 0; i < 3000; ++i)
        text += "word ";
    ASSERT_TRUE(renderer->BeginFrame());
    ASSERT_TRUE(renderer->RenderText(text.c_str(), id, true, 0, 0, 0, nullptr, nullptr, 0));
    renderer->EndFrame();
    ASSERT_GT(g_shown.size(), 1u);
    std::string drawn;
    float x = 0.0f;
    for (const Shown& shown : g_shown) {
        // Each piece stays below 2048 characters. The checks that follow make sure that nothing is
        // lost, doubled or shifted where two pieces meet.
        EXPECT_LT(shown.text.size(), 2048u);
        EXPECT_NEAR(shown.x, x, column * 0.1f);  // each piece goes on where the last ended
        EXPECT_EQ(shown.y, g_shown[0].y);
        x = shown.x + float(shown.text.size()) * column;
        drawn += shown.text;
    }
    EXPECT_EQ(drawn, text);
}

// A text input draws what was typed: no word of it is a code.
TEST_F(GuiText, ATextInputDrawsItsTextAsTyped) {
    GuiTest::AddPixelFont(engine.files.files, "Data\\Menu\\Fonts\\", "standard10", true);
    EGUIX::CStringInputCustomWidget input;
    input.Initialize();
    // The input widget finds its font by its file name, so the recorder is put on the font of that
    // same name.
    RecordedFont(EGUIX::CStringInputCustomWidget::FontFile);
    // Nearly every word here would do something in RenderText: centre, shorten the doubled sign,
    // break the line or make the rest transparent. The expected result is a single string at the
    // start, with the one blank that the collecting loop adds.
    const std::string typed = "@center me@home @@ a @cr b @color:0,0,0,0 c";
    input.SetText(typed.c_str());
    EGUIX::CCustomWidget host;
    ASSERT_TRUE(renderer->BeginFrame());
    input.Render(host, EGUIX::CRectangle(0, 0, 1000, 20));
    renderer->EndFrame();
    EXPECT_EQ(Shows(), typed + " @0,0");
}

TEST_F(GuiText, WideFontsDrawLatin1LettersOfUtf8Text) {
    const uint32_t id = RecordedFont(WideFont);
    ASSERT_TRUE(renderer->BeginFrame());
    // The literal is split before the e because a hex escape takes every hex digit that follows,
    // and e is one. The first word has 7 bytes but 5 letters, so with its blank the second word
    // starts at column 6.
    ASSERT_TRUE(renderer->RenderText("Gr\xC3\xBC\xC3\x9F" "e \xC3\x84pfel", id, true, 0, 0, 0, nullptr, nullptr, 0));
    renderer->EndFrame();
    EXPECT_EQ(Shows(), "Gr\xC3\xBC\xC3\x9F" "e@0,0|\xC3\x84pfel@6,0");
}

TEST_F(GuiText, LinesAdvanceByTheFactorAndPixelsAreConvertedWhenNotScaled) {
    const uint32_t id = RecordedFont(WideFont);
    ASSERT_TRUE(renderer->BeginFrame());
    // The last argument is the line distance factor: 2 puts the second line at 2. The 0 passed by
    // the other tests gives a distance of one line.
    ASSERT_TRUE(renderer->RenderText("a @cr b", id, true, 0, 0, 0, nullptr, nullptr, 2.0f));
    EXPECT_EQ(Shows(), "a@0,0|b@0,2");
    g_shown.clear();
    const float y = line * 768.0f;  // one line down, in pixels of this 1024 x 768 screen
    ASSERT_TRUE(renderer->RenderText("a", id, false, 0, y, 0, nullptr, nullptr, 0));
    EXPECT_EQ(Shows(), "a@0,1");
    renderer->EndFrame();
}

TEST_F(GuiText, EmptyTextsAnswerTrueAndUnknownFontsFalse) {
    const uint32_t id = RecordedFont(WideFont);
    ASSERT_TRUE(renderer->BeginFrame());
    EXPECT_TRUE(renderer->RenderText(nullptr, id, true, 0, 0, 0, nullptr, nullptr, 0));
    // 12345 is no font, yet the answer is true: an empty text is finished before the font is
    // looked at. With a letter in it the same id answers false.
    EXPECT_TRUE(renderer->RenderText("", 12345, true, 0, 0, 0, nullptr, nullptr, 0));
    EXPECT_FALSE(renderer->RenderText("x", 12345, true, 0, 0, 0, nullptr, nullptr, 0));
    // This id is a real one, but its file does not exist; the answer is the same as for an unknown
    // id.
    const uint32_t missing = EGUIX::GetResourceID(EGUIX::CFontManager::GetInstance(), "menu\\fonts\\none.met");
    EXPECT_FALSE(renderer->RenderText("x", missing, true, 0, 0, 0, nullptr, nullptr, 0));
    // The area is 1.5 columns wide. "x" takes one column, "y" would end at 3 and wraps to the next
    // line. The list holds just these two, so the calls above drew nothing.
    EXPECT_TRUE(renderer->RenderText("x y", id, true, EGUIX::CRectangle(0, 0, Columns(1.5f), 100), nullptr, 0));
    renderer->EndFrame();
    EXPECT_EQ(Shows(), "x@0,0|y@0,1");
}

// A font whose bitmap is damaged is read once while the GUI lives, however
// often its texts are drawn, and the log names the bitmap once as damaged.
TEST_F(GuiText, AFontWithADamagedBitmapIsReadAndLoggedOnce) {
    // Each case spoils a good font's bitmap in its own way: one ends inside the headers, the other
    // claims a header that is too long.
    const struct {
        const char* name;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"cut", [](std::string& bmp) { bmp.resize(30); }},
        {"long info header",
         [](std::string& bmp) {
             // Bytes 14 and 15 are the low half of the info header's size, lowest byte first: 2000
             // is 0x07D0, stored as D0 and 07.
             bmp[14] = char(2000 & 0xFF);
             bmp[15] = char(2000 >> 8);
         }},
    };
    for (const auto& c : cases) {
        // Each case gets a font name of its own. A shared name would give the second case the id
        // whose failed read is already remembered.
        const std::string name = std::string("broken") + (c.name[0] == 'c' ? "cut" : "header");
        GuiTest::AddPixelFont(engine.files.files, "menu\\fonts\\", name, false);
        c.damage(engine.files.files.at("menu\\fonts\\" + name + ".bmp"));
        GuiTest::CLogCapture log;
        EGUIX::CFontManager* fonts = EGUIX::CFontManager::GetInstance();
        const uint32_t id = EGUIX::GetResourceID(fonts, ("menu\\fonts\\" + name + ".met").c_str());
        // Five frames ask for the same font. Each call answers false, and the frame can still be
        // ended in the normal way.
        for (int frame = 0; frame < 5; ++frame) {
            ASSERT_TRUE(renderer->BeginFrame());
            EXPECT_FALSE(renderer->RenderText("x", id, true, 0, 0, 0, nullptr, nullptr, 0)) << c.name;
            renderer->EndFrame();
        }
        EXPECT_EQ(fonts->GetFont(id), nullptr) << c.name;
        const std::string text = log.Text();
        // Any second line that mentions the font, whatever it says, raises this count, so a
        // repeated read that logs would be noticed.
        EXPECT_EQ(LinesWith(text, name), 1) << c.name << "\n" << text;
        EXPECT_NE(text.find("\"" + name + ".bmp\" is damaged"), std::string::npos) << c.name << "\n" << text;
    }
}

TEST_F(GuiText, FontMetricsAndLinesThatFit) {
    const uint32_t id = RecordedFont(WideFont);
    EXPECT_GT(line, 0.0f);
    EXPECT_FLOAT_EQ(EGUIX::GetTextWidth("abc", id), 3 * column);
    // Two letters of two bytes each: the width counts letters, not bytes.
    EXPECT_FLOAT_EQ(EGUIX::GetTextWidth("\xC3\xA4\xC3\xA4", id), 2 * column);
    const float lineUnits = line * 768.0f;
    // The answer is not the height simply rounded down: 4.6 lines give 4, but 4.4 lines give 3.
    EXPECT_EQ(EGUIX::LinesThatFit(id, true, lineUnits * 4.6f), 4);
    EXPECT_EQ(EGUIX::LinesThatFit(id, false, lineUnits * 4.4f), 3);  // 1024 x 768: pixels are GUI units
    // An unknown font still answers one line, although its height is 0.
    EXPECT_EQ(EGUIX::LinesThatFit(12345, true, 100.0f), 1);
    EXPECT_EQ(EGUIX::GetFontHeight(12345), 0.0f);
}

TEST_F(GuiText, TheDefaultFontIsVerdana10) {
    GuiTest::AddPixelFont(engine.files.files, "data\\menu\\fonts\\", "verdana10", false);
    ASSERT_TRUE(renderer->BeginFrame());
    renderer->RenderTextDefaultFont("FPS", 0, 12, 66);
    renderer->EndFrame();
    EGUIX::CFontManager* fonts = EGUIX::CFontManager::GetInstance();
    // Finding makes no id, so a result other than 0 shows that the draw call asked for this very
    // file.
    const uint32_t id = EGUIX::FindResourceID(fonts, "data\\menu\\fonts\\verdana10.met");
    EXPECT_NE(id, 0u);
    EXPECT_NE(fonts->GetFont(id), nullptr);
}

TEST_F(GuiText, TheGameFontsAreWideFontsUnderTheirNames) {
    const char* names[] = {"verdana10", "standard10", "standard08", "onscreen10", "onscreennumberssmall"};
    QNTest::TempDir folder;
    const std::filesystem::path source =
        QNTest::TestDataDir() / ".." / ".." / "data" / "menu" / "fonts" / "src" / "PixelGlyphs.txt";
    // The font tool runs for real, from the glyph source in the data folder into a temporary
    // folder; 0 is its answer for success.
    ASSERT_EQ(QNTools::WritePixelFontFolder(source.string().c_str(), folder.Path().string().c_str(),
                                            std::vector<std::string>(std::begin(names), std::end(names))),
              0);
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        std::ifstream file(entry.path(), std::ios::binary);
        // The written files are copied under the game's font folder in the memory files, since
        // that is where the engine reads from.
        engine.files.files["data\\menu\\fonts\\" + entry.path().filename().string()] = {
            std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    // Three files belong to each font: 6 for the two fonts from SetUp and 15 for the five written
    // here, 21 in all.
    EXPECT_EQ(engine.files.files.size(), 6u + 3 * std::size(names));  // with the two test fonts
    EGUIX::CFontManager* fonts = EGUIX::CFontManager::GetInstance();
    // Some names carry capitals while the files do not, and standard10 is asked for in both
    // spellings: the lookup must not depend on case.
    for (const char* name : {"verdana10", "standard10", "Standard08", "Standard10", "Onscreen10",
                             "onscreennumberssmall"}) {
        Rt2DFont* font = fonts->GetFont(
            EGUIX::GetResourceID(fonts, ("data\\menu\\fonts\\" + std::string(name) + ".met").c_str()));
        ASSERT_NE(font, nullptr) << name;
        EXPECT_EQ(Engine2DFontIsFlag1(font), 1) << name;
    }
}

}  // namespace
