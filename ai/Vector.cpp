/*
 * Provides the vector arithmetic for cells and the saved form of a vector, which ReadVector must
 * read in the order WriteVector wrote it.
 */
#include "ai/Vector.h"

#include "ai/SaveTags.h"
#include "core/Formatter.h"

#include <cmath>

namespace GAI {

CVector Difference(const CVector& to, const CVector& from) {
    return {to.x - from.x, to.y - from.y};
}

float Length(const CVector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

void NormalizeVector(CVector& v) {
    const float length = Length(v);
    // Guards the divisions below, which would turn a zero vector into NaN. Callers therefore
    // cannot count on length 1 afterwards: (3, 4) becomes (0.6, 0.8), but (0, 0) stays (0, 0).
    if (length <= MinNormalizeLength)
        return;
    v.x /= length;
    v.y /= length;
}

void WriteVector(QN::IFormatter& formatter, const CVector& v) {
    formatter.WriteBlockBegin(VectorTag);
    formatter.WriteFloat32(v.x);
    formatter.WriteFloat32(v.y);
    formatter.WriteBlockEnd(VectorTag);
}

CVector ReadVector(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(VectorTag, QN::IFormatter::DescriptorVersion);
    CVector v;
    v.x = formatter.ReadFloat32();
    v.y = formatter.ReadFloat32();
    formatter.ReadBlockEnd(VectorTag);
    return v;
}

}  // namespace GAI
