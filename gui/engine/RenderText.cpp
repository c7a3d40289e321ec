// Text drawing of the GUI renderer: words from the tokeniser, markup codes,
// and the two drawing loops (8-bit fonts collect a line, wide fonts draw word
// by word).
#include "gui/engine/Renderer.h"

#include "core/TextConversion.h"
#include "core/TextTokenizer.h"
#include "gui/engine/FontManager.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/TextMarkup.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwRenderStateValues.h"
#include "render/world/toolkit2d/Rt2DBrush.h"
#include "render/world/toolkit2d/Rt2DDevice.h"
#include "render/world/toolkit2d/Rt2DFont.h"
#include "render/world/toolkit2d/Rt2DFontShow.h"

#include <cstring>

namespace EGUIX {

namespace {

constexpr const char* DefaultFontFile = "data\\menu\\fonts\\verdana10.met";
// Counts the blank after each word and the closing zero as well as the words.
constexpr size_t LineBufferSize = 2048;

// The pen of one RenderText call, in the toolkit's units (y up, the screen 1 high).
struct CPen {
    Rt2DFont* font = nullptr;
    Rt2DBrush* brush = nullptr;
    const CCustomColorTable* customColors = nullptr;
    float height = 0.0f;
    // Distance from one line to the next; differs from the height when a line factor is given.
    float advance = 0.0f;
    // Width of one space in the current font, added after each word and taken back by a backspace
    // code.
    float blank = 0.0f;
    float leftX = 0.0f;
    float rightEdge = 0.0f;  // 0: no wrapping
    RwV2d position{0.0f, 0.0f};

    bool Wraps() const { return rightEdge != 0.0f; }
    // The position goes in by address and is moved past the drawn string. Both drawing loops rely
    // on this: neither adds a word's width to the pen after showing it.
    void Show(const void* string) { Rt2DFontShow(font, string, height, &position, brush); }
    float Width(const void* string) const { return Rt2DFontGetStringWidth(font, string, height); }
    void NewLine() {
        // The toolkit's y grows upwards, so the next line lies at a smaller y.
        position.y -= advance;
        position.x = leftX;
    }
    void SetColor(const CColor& color) {
        const RwRGBA c{uint8_t(color.red), uint8_t(color.green), uint8_t(color.blue), uint8_t(color.alpha)};
        Rt2DBrushSetRGBA(brush, &c, &c, &c, &c);
    }
    // Applies a code that changes the pen or the brush.
    template <class Char>
    void Apply(const CTextCode<Char>& code) {
        switch (code.kind) {
        case ETextCode::LineBreak: NewLine(); break;
        // Undoes the blank that follows each word, so the next word joins the previous one without
        // a gap.
        case ETextCode::Backspace: position.x -= blank; break;
        case ETextCode::Color: SetColor(code.color); break;
        case ETextCode::CustomColor: SetColor(CustomColor(code.number)); break;
        default: break;
        }
    }
    CColor CustomColor(int32_t number) const {
        if (customColors) {
            const auto found = customColors->find(number);
            if (found != customColors->end())
                return found->second;
        }
        // A missing table and an unknown number both end here, with the default colour.
        return CColor{};
    }
    // The rest of the text, right-aligned at the right edge or centred.
    template <class Char>
    void ShowRest(ETextCode kind, const Char* rest) {
        // Leading white space is skipped before measuring; otherwise it would count in the width
        // and push the visible text off its alignment.
        while (*rest == ' ' || *rest == '\t' || *rest == '\n' || *rest == '\r')
            ++rest;
        const float width = Width(rest);
        // Without a right edge, right alignment has nothing to align to and the text starts at the
        // pen. Centring then uses the pen as the middle. With leftX 0.1, right edge 0.9 and width
        // 0.2, centred text starts at 0.4. The rest goes out as one string, with no further
        // wrapping or markup codes.
        if (kind == ETextCode::RightAlign && Wraps())
            position.x = rightEdge - width;
        else if (kind == ETextCode::Center)
            position.x = Wraps() ? leftX + (rightEdge - leftX - width) * 0.5f : position.x - width * 0.5f;
        Show(rest);
    }
};

// Words collected into a line of at most 2048 characters, drawn at the pen
// at every code, at a wrap, at the end, and when the next word would not fit.
void DrawBytes(CPen& pen, const char* text) {
    char line[LineBufferSize];
    size_t length = 0;
    float collected = 0.0f;
    // Showing the line moves the pen past it, so the collected width must return to 0 with the
    // length, or the wrap test would count those words twice.
    const auto flush = [&] {
        if (length) {
            line[length] = 0;
            pen.Show(line);
        }
        length = 0;
        collected = 0.0f;
    };
    CTextTokenizerA tokenizer{text};
    char token[TextTokenSize];
    while (GetNextTextTokenA(tokenizer, token, sizeof token)) {
        const CTextCode<char> code = ParseTextCode(token);
        if (code.kind != ETextCode::Word) {
            // Words gathered so far belong to the old colour and position, so they are drawn
            // before the code changes either.
            flush();
            if (code.kind == ETextCode::RightAlign || code.kind == ETextCode::Center)
                return pen.ShowRest(code.kind, tokenizer.position);
            pen.Apply(code);
            continue;
        }
        const char* word = code.word;
        const float width = pen.Width(word);
        // The pen stays at the start of the collected words until a flush, so their width is added
        // here. With the pen at 0.1, 0.7 collected and a word of 0.25, the sum 1.05 passes an edge
        // of 1.0 and the word starts a new line.
        if (pen.Wraps() && pen.position.x + collected + width > pen.rightEdge) {
            flush();
            pen.NewLine();
        }
        const size_t wordLength = std::strlen(word);
        // The 2 stands for the blank and the closing zero: at length 2040 a word of 7 needs 2049
        // and forces a flush. There is no new line here; the text goes on where the pen stopped.
        if (length + wordLength + 2 > LineBufferSize)
            flush();
        std::memcpy(line + length, word, wordLength);
        length += wordLength;
        line[length++] = ' ';
        collected += width + pen.blank;
    }
    flush();
}

// Each word drawn at once and followed by one blank.
void DrawWide(CPen& pen, const uint16_t* text) {
    CTextTokenizerW tokenizer{text};
    uint16_t token[TextTokenSize];
    bool first = true;
    while (GetNextTextTokenW(tokenizer, token, TextTokenSize)) {
        const CTextCode<uint16_t> code = ParseTextCode(token);
        if (code.kind == ETextCode::RightAlign || code.kind == ETextCode::Center)
            return pen.ShowRest(code.kind, tokenizer.position);
        if (code.kind != ETextCode::Word) {
            pen.Apply(code);
            continue;
        }
        const float width = pen.Width(code.word);
        // The pen already stands behind the earlier words, so only this word's width is added. A
        // first word that is too wide goes back to the left edge but stays on its line, since
        // there is nothing above it to clear.
        if (pen.Wraps() && pen.position.x + width > pen.rightEdge) {
            pen.position.x = pen.leftX;
            if (!first)
                pen.position.y -= pen.advance;
        }
        pen.Show(code.word);
        pen.position.x += pen.blank;
        first = false;
    }
}

}  // namespace

bool CRenderer::RenderText(const char* text, uint32_t fontId, bool scaled, float x, float y, float rightEdge,
                           const CColor* color, const CCustomColorTable* customColors, float lineFactor,
                           float heightScale) {
    if (!m_inFrame)
        return false;
    // Tested before the font, so an empty text succeeds even when its font cannot be had.
    if (!text || !text[0])
        return true;
    CFontManager* fonts = CFontManager::GetInstance();
    Rt2DFont* font = fonts ? fonts->GetFont(fontId) : nullptr;
    if (!font || !m_brush)
        return false;

    // The pen works in the toolkit's own units, so any transform in force is set aside until the
    // pop below. The failing returns all come before this push, which keeps push and pop paired.
    Engine2DPushTransform();
    Engine2DIdentity();
    CPen pen;
    pen.font = font;
    pen.brush = m_brush;
    pen.customColors = customColors;
    Rt2DBrushSetTexture(m_brush, nullptr);
    pen.SetColor(color ? *color : CColor{});

    // Pixels are first brought to design units, so one conversion below serves both cases: pixel
    // 960 on a screen 1920 wide becomes 512.
    if (!scaled) {
        x = x * 1024.0f / m_screenWidth;
        rightEdge = rightEdge * 1024.0f / m_screenWidth;
        y = y * 768.0f / m_screenHeight;
    }
    RwV2d origin{}, xStep{}, yStep{};
    Rt2DDeviceGetMetric(&origin, &xStep, &yStep);
    // The toolkit's step for one pixel times the pixel count gives the screen's width in toolkit
    // units; 1920 steps of 1/1080 make about 1.78.
    const float unitsWide = xStep.x * m_screenWidth;
    pen.height = Rt2DFontGetHeight(font) * heightScale;
    pen.advance = lineFactor != 0.0f ? pen.height * lineFactor : pen.height;
    // Design y runs down from the top and toolkit y up from the bottom, and the pen sits at the
    // lower side of the line. With y 384 and height 0.025 the result is 1 - 403.2 / 768 = 0.475.
    pen.position = {x * unitsWide / 1024.0f, 1.0f - (y + pen.height * 768.0f) / 768.0f};
    pen.leftX = pen.position.x;
    // An edge of 0 stays 0 through both conversions, so it still means no wrapping.
    pen.rightEdge = rightEdge * unitsWide / 1024.0f;

    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, reinterpret_cast<void*>(uintptr_t(rwFILTERLINEAR)));
    // Wide fonts take 16-bit strings, so even the blank is measured from one and the UTF-8 text is
    // converted into the renderer's shared buffer first.
    if (Engine2DFontIsFlag1(font)) {
        const uint16_t blank[] = {' ', 0};
        pen.blank = pen.Width(blank);
        Utf8ToWide(text, m_wideText.get(), WideTextSize);
        DrawWide(pen, m_wideText.get());
    } else {
        pen.blank = pen.Width(" ");
        DrawBytes(pen, text);
    }
    Engine2DPopTransform();
    return true;
}

bool CRenderer::RenderText(const char* text, uint32_t fontId, bool scaled, const CRectangle& rectangle,
                           const CColor* color, float lineFactor) {
    return RenderText(text, fontId, scaled, rectangle.x, rectangle.y, rectangle.x + rectangle.w, color, nullptr,
                      lineFactor);
}

float CRenderer::TextWidth(const char* text, uint32_t fontId) const {
    RwV2d origin{}, xStep{}, yStep{};
    if (!m_toolkitOpen || !text)
        return 0.0f;
    Rt2DDeviceGetMetric(&origin, &xStep, &yStep);
    const float unitsWide = xStep.x * m_screenWidth;
    // Reverses the scaling of RenderText: a width of 0.5 on a screen 1.6 units wide gives 320 GUI
    // units. The test keeps a zero screen width out of the division.
    return unitsWide > 0.0f ? GetTextWidth(text, fontId) * 1024.0f / unitsWide : 0.0f;
}

void CRenderer::RenderTextDefaultFont(const char* text, uint32_t flags, float x, float y) {
    // The id is looked up on first use and kept. While there is no font manager it stays 0, and
    // the next call tries again.
    if (!m_defaultFont)
        m_defaultFont = GetResourceID(CFontManager::GetInstance(), DefaultFontFile);
    RenderText(text, m_defaultFont, flags != 0, x, y, 0.0f, nullptr, nullptr, 0.0f);
}

}  // namespace EGUIX
