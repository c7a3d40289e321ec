#pragma once

#include "ai/Deployment.h"

namespace QN {
class IFormatter;
}

namespace GAI {

// Where a script ties an army: a point with a direction (kept on a free
// cell) and the rode, how far in cells the army may advance from it.
class CAnchor {
public:
    explicit CAnchor(CDeployment& formationDeployment) : m_formationDeployment(&formationDeployment) {}

    bool IsAnchored() const { return m_anchored; }
    void SetAnchored(bool anchored) { m_anchored = anchored; }
    float GetRodeLength() const { return m_rodeLength; }
    void SetRodeLength(float cells) { m_rodeLength = cells; }
    CDeployment& GetFormationDeployment() const { return *m_formationDeployment; }
    CDeployment& GetPosition() { return m_position; }
    const CDeployment& GetPosition() const { return m_position; }

    // Block "GAIAnchorTag": f32 rode, u8 anchored, the position.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    CDeployment* m_formationDeployment;  // the same army's; kept, not read
    float m_rodeLength = 0.0f;
    CDeployment m_position{CDeployment::ModeSnap};
    bool m_anchored = true;
};

}  // namespace GAI
