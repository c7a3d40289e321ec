#pragma once

#include "ai/LeaderComponents.h"
#include "ai/State.h"

#include <cstdint>

namespace QN {
class IFormatter;
}

// The serf part of a dynamic entity record (the leaders' parts are in
// LeaderComponents.h). It keeps its saved state; the serf work comes with
// the village.
namespace GAI {

class CEntityComponentSerf {
public:
    void Update() {}
    bool IsEnabled() const { return m_enabled; }
    void Enable() { m_enabled = true; }
    // Block "GAIEntityComponentSerfTag": the state, then the enabled flag.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    CState m_state;
    bool m_enabled = false;
};

}  // namespace GAI
