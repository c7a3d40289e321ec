#include "gui/engine/WidgetText.h"

#include "gui/engine/GuiEvents.h"
#include "gui/engine/LuaFunctionHelper.h"
#include "gui/engine/WidgetStringHelper.h"

#include <algorithm>
#include <cmath>

namespace EGUIX {

namespace {

// Margins from the packed form are at most 500 outward: above that they count down.
float UnpackMargin(int64_t margin) {
    return static_cast<float>(margin > 500 ? margin - 1000 : margin);
}

// Shrinks one axis by `margin` on both sides; past the centre it collapses there.
void ShrinkAxis(float& position, float& size, float margin) {
    if (size - 2.0f * margin < 0.0f) {
        position += size / 2.0f;
        size = 0.0f;
        return;
    }
    position += margin;
    size -= 2.0f * margin;
}

struct CLineBreak {
    size_t at;      // where the break starts
    size_t length;  // its bytes: "\n", "@cr" or "\n@cr"
};

// The next line break from `from`; npos in `at` when none.
CLineBreak NextBreak(const std::string& text, size_t from) {
    const size_t feed = text.find('\n', from);
    const size_t code = text.find("@cr", from);
    if (feed == std::string::npos && code == std::string::npos)
        return {std::string::npos, 0};
    if (feed < code)
        return {feed, text.compare(feed + 1, 3, "@cr") == 0 ? size_t{4} : size_t{1}};
    return {code, 3};
}

}  // namespace

CRectangle ShrinkByFrameDistance(const CRectangle& r, float frameDistance) {
    CRectangle area = r;
    // Projects are untrusted: a distance that is no number leaves the area as it is.
    if (!std::isfinite(frameDistance))
        return area;
    if (frameDistance < 1000.0f) {
        ShrinkAxis(area.x, area.w, frameDistance);
        ShrinkAxis(area.y, area.h, frameDistance);
        return area;
    }
    // Beyond 10^15 the margins collapse the area anyway; the cast stays defined.
    const auto whole = static_cast<int64_t>(std::min(std::floor(double(frameDistance)), 1e15));
    ShrinkAxis(area.x, area.w, UnpackMargin(whole / 1000));
    ShrinkAxis(area.y, area.h, UnpackMargin(whole % 1000));
    return area;
}

std::string SelectLines(const std::string& text, int32_t firstLine, int32_t count, int32_t fitting) {
    if (firstLine == 0 && count == 0)
        return text;
    size_t start = 0;
    for (int32_t line = 0; line < firstLine; ++line) {
        const CLineBreak found = NextBreak(text, start);
        if (found.at == std::string::npos)
            return {};
        start = found.at + found.length;
    }
    if (count < 0) {
        if (fitting <= 0)
            return {};
        count = fitting;
    }
    if (count == 0)
        return text.substr(start);
    size_t position = start;
    for (int32_t line = 0; line < count; ++line) {
        const CLineBreak found = NextBreak(text, position);
        if (found.at == std::string::npos)
            return text.substr(start);
        if (line + 1 == count)
            return text.substr(start, found.at - start) + "\n";
        position = found.at + found.length;
    }
    return text.substr(start);
}

void RunUpdateFunction(CLuaFunctionHelper& function, bool manual, uint32_t widgetId, const QN::CEvent& event) {
    const uint32_t type = event.GetEventType();
    if ((type == EventUpdateTime && !manual) || (type == EventManualUpdate && manual))
        function.Run(widgetId);
}

const char* CStringHelperTextAccess::GetText() {
    return GetStringHelper()->string.GetString();
}

void CStringHelperTextAccess::SetText(const char* text, bool isUtf8) {
    GetStringHelper()->string.SetRawString(text, isUtf8);
}

void CStringHelperTextAccess::SetTextKey(const char* key) {
    GetStringHelper()->string.SetKey(key);
}

void CStringHelperTextAccess::AddRawTextAtEnd(const char* text, bool isUtf8) {
    GetStringHelper()->string.AddRawTextAtEnd(text, isUtf8);
}

void CStringHelperTextAccess::InsertRawTextInFront(const char* text, bool isUtf8) {
    GetStringHelper()->string.InsertRawTextInFront(text, isUtf8);
}

bool CStringHelperTextAccess::LimitLines(int32_t maxLines, bool fromEnd) {
    return GetStringHelper()->string.LimitLines(maxLines, fromEnd);
}

void CStringHelperTextAccess::SetTextColor(int32_t red, int32_t green, int32_t blue) {
    GetStringHelper()->color = CColor{red, green, blue, 255};
}

}  // namespace EGUIX
