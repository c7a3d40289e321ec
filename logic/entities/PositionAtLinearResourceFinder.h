#pragma once

#include "logic/entities/ResourcePositionFinder.h"

namespace GGL {

// Spots on the line from "LineStart" to "LineEnd": a fraction of the way.
// Seven candidates per pass in order, the passes shifted by 1/14, 1/28 ...
// 1/224; 0.0 (the line's start) when all are taken or blocked. A spot must
// be free for every unit already there, in that unit's sector.
class CPositionAtLinearResourceFinder final : public CPositionAtResourceFinder {
public:
    static constexpr int Candidates = 7;
    static constexpr float Step = 0.14285715f;         // 1 / 7
    static constexpr float FirstOffset = 0.071428575f;  // 1 / 14
    static constexpr float LastOffset = 0.008928572f;   // 1 / 112

    CPositionAtLinearResourceFinder(EGL::CGLEEntity* resource, const EGL::C2DVector& start, const EGL::C2DVector& end)
        : CPositionAtResourceFinder(resource), m_start(start), m_end(end) {}

    float FindFreeParameter(EGL::CGLEEntity& unit) override;
    EGL::C2DVector GetLocalPosition(float parameter) const override;

private:
    float Search(float offset);

    EGL::C2DVector m_start;
    EGL::C2DVector m_end;
};

}  // namespace GGL
