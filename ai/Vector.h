#pragma once

#include "logic/interfaces/C2DVector.h"

namespace QN {
class IFormatter;
}

// The 2D vectors of the computer players: positions and directions in cells.
namespace GAI {

using CVector = EGL::C2DVector;

// Below this length a vector has no direction and is left as it is.
inline constexpr float MinNormalizeLength = 1.1920929e-7f;

CVector Difference(const CVector& to, const CVector& from);
float Length(const CVector& v);
// Scales to length 1 unless the length is MinNormalizeLength or less.
void NormalizeVector(CVector& v);

// The vector as its own block "GAIVectorTag": f32 x, f32 y.
void WriteVector(QN::IFormatter& formatter, const CVector& v);
CVector ReadVector(QN::IFormatter& formatter);

}  // namespace GAI
