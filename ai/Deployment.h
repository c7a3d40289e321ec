#pragma once

#include "ai/Vector.h"

#include <cstdint>

namespace QN {
class IFormatter;
}

namespace GAI {

// A position with a direction on the grid of cells: the anchors of players
// and armies, formations and waypoints.
class CDeployment {
public:
    enum : uint32_t {
        ModeAsGiven = 0,  // positions are taken as they come
        ModeSnap = 1,     // the position is kept on a free cell
    };

    explicit CDeployment(uint32_t mode = ModeAsGiven) : m_mode(mode) {}

    // In ModeSnap the position then moves to a free cell.
    void SetPosition(const CVector& position);
    // Normalised.
    void SetDirection(const CVector& direction);
    // The other's position and direction, through SetPosition and SetDirection.
    void Assign(const CDeployment& other);
    // A position outside the grid or blocked for walking is clamped into the
    // map and moved to the nearest free cell.
    void Snap();

    const CVector& GetPosition() const { return m_position; }
    const CVector& GetDirection() const { return m_direction; }
    uint32_t GetMode() const { return m_mode; }

    // Block "GAIDeploymentTag": position and direction as vector blocks, u32 mode.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    CVector m_position{0.0f, 0.0f};
    CVector m_direction{1.0f, 0.0f};
    uint32_t m_mode;
};

}  // namespace GAI
