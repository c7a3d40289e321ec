#pragma once

#include "gui/engine/Rectangle.h"
#include "gui/engine/WidgetInterfaces.h"

#include <cstdint>
#include <string>

namespace QN {
class CEvent;
}

namespace EGUIX {

class CLuaFunctionHelper;

// What text widgets share: their text area, the lines they draw, and the
// update functions of the widgets that have one.

// The rectangle less the string helper's frame distance: below 1000 the
// same margin on every side (a side pushed past the centre collapses onto
// the centre line); from 1000 on, the whole part n gives a horizontal
// margin n / 1000 and a vertical margin n mod 1000, each less 1000 when
// above 500 (negative margins grow the area).
CRectangle ShrinkByFrameDistance(const CRectangle& r, float frameDistance);

// The part of a text that a static text widget draws: everything when both
// numbers are 0; else from after the `firstLine`-th line break (a line feed
// or "@cr", a line feed followed by "@cr" counting once; nothing when there
// are fewer), then `count` lines (the last break becoming a line feed), as
// many as fit when negative (`fitting`; none when that is not positive),
// the rest when 0.
std::string SelectLines(const std::string& text, int32_t firstLine, int32_t count, int32_t fitting);

// Runs the update function with the widget's id on the per-frame update
// when the update is not manual, and on the manual update when it is.
void RunUpdateFunction(CLuaFunctionHelper& function, bool manual, uint32_t widgetId, const QN::CEvent& event);

// The text access of a widget with a string helper; SetLinesToPrint answers
// false unless the widget overrides it.
class CStringHelperTextAccess : public ITextAccess {
public:
    const char* GetText() override;
    void SetText(const char* text, bool isUtf8) override;
    void SetTextKey(const char* key) override;
    void AddRawTextAtEnd(const char* text, bool isUtf8) override;
    void InsertRawTextInFront(const char* text, bool isUtf8) override;
    bool LimitLines(int32_t maxLines, bool fromEnd) override;
    bool SetLinesToPrint(int32_t, int32_t) override { return false; }
    void SetTextColor(int32_t red, int32_t green, int32_t blue) override;
};

}  // namespace EGUIX
