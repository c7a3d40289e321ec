/*
 * Keeps GUI rectangles well formed: normalising, hit testing with edges included, fitting into
 * another rectangle and insetting.
 */
#include "gui/engine/Rectangle.h"

#include "core/TypeHandler.h"

namespace EGUIX {

CRectangle::CRectangle(float left, float top, float width, float height) : x(left), y(top), w(width), h(height) {
    // From x 10 and width -4 come x 6 and width 4, the same area.
    if (w < 0.0f) {
        x += w;
        w = -w;
    }
    if (h < 0.0f) {
        y += h;
        h = -h;
    }
}

bool CRectangle::Contains(float px, float py) const {
    return x <= px && px <= x + w && y <= py && py <= y + h;
}

bool CRectangle::KeepInside(const CRectangle& outer) {
    const CRectangle before = *this;
    // Sizes are cut first, so the later moves can satisfy both edges. With outer 0 to 100, x 90
    // and width 30 end at x 70.
    if (w > outer.w)
        w = outer.w;
    if (h > outer.h)
        h = outer.h;
    if (x < outer.x)
        x = outer.x;
    if (y < outer.y)
        y = outer.y;
    if (outer.x + outer.w < x + w)
        x = outer.x + outer.w - w;
    if (outer.y + outer.h < y + h)
        y = outer.y + outer.h - h;
    return !(before == *this);
}

bool CRectangle::Shrink(float d) {
    // Taken before the sides move, since a collapsed pair returns to it. With x 10, w 6 and d 4
    // the width becomes -2, so w is 0 and x is 13.
    const float centreX = x + w / 2.0f;
    const float centreY = y + h / 2.0f;
    x += d;
    y += d;
    w -= 2.0f * d;
    h -= 2.0f * d;
    bool collapsed = false;
    if (w < 0.0f) {
        w = 0.0f;
        x = centreX;
        collapsed = true;
    }
    if (h < 0.0f) {
        h = 0.0f;
        y = centreY;
        collapsed = true;
    }
    return collapsed;
}

const QN::CFieldInfo* CRectangle::GetFieldTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Member("X", QN_FIELD_OFFSET(CRectangle, x), sizeof(float), &QN::FloatFieldHandler),
        QN::CFieldInfo::Member("Y", QN_FIELD_OFFSET(CRectangle, y), sizeof(float), &QN::FloatFieldHandler),
        QN::CFieldInfo::Member("W", QN_FIELD_OFFSET(CRectangle, w), sizeof(float), &QN::FloatFieldHandler),
        QN::CFieldInfo::Member("H", QN_FIELD_OFFSET(CRectangle, h), sizeof(float), &QN::FloatFieldHandler),
        QN::CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
