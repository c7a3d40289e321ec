#pragma once

#include "logic/entities/ResourcePositionFinder.h"

namespace GGL {

// Spots on a circle of "Radius" around "Center": an angle in radians. Seven
// candidates per pass, nearest to the unit's direction first, the passes
// turned by pi/7, pi/14 ... pi/112; -1.0 when all are taken or blocked.
class CPositionAtCircularResourceFinder final : public CPositionAtResourceFinder {
public:
    static constexpr int Candidates = 7;
    static constexpr float Step = 0.8975979f;          // 2 pi / 7
    static constexpr float FirstOffset = 0.44879895f;  // pi / 7
    static constexpr float LastOffset = 0.05609987f;   // pi / 56

    CPositionAtCircularResourceFinder(EGL::CGLEEntity* resource, float radius, const EGL::C2DVector& center)
        : CPositionAtResourceFinder(resource), m_radius(radius), m_center(center) {}

    float FindFreeParameter(EGL::CGLEEntity& unit) override;
    EGL::C2DVector GetLocalPosition(float parameter) const override;

private:
    float Search(EGL::CGLEEntity& unit, float offset);

    float m_radius;
    EGL::C2DVector m_center;
};

}  // namespace GGL
