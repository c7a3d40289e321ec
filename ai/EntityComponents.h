#pragma once

#include "ai/LeaderComponents.h"
#include "ai/State.h"

#include <cstdint>

namespace QN {
class IFormatter;
}

// The serf part of a dynamic entity record (the leaders' parts are in
// LeaderComponents.h).
namespace GAI {

class CEntityDynamic;

// Sends an idle serf to the nearest construction site or damaged building
// of its player, else to the nearest resource of the kind the village names
// next; the village's switches say which jobs are allowed. An extracting
// serf is taken off its resource when a building needs it.
class CEntityComponentSerf {
public:
    enum EState : int32_t { StateIdle = 5, StateRepairing = 17, StateConstructing = 18, StateExtracting = 19 };

    explicit CEntityComponentSerf(CEntityDynamic& record) : m_record(record) {}

    void Update();
    bool IsEnabled() const { return m_enabled; }
    void Enable() { m_enabled = true; }
    int32_t GetState() const { return m_state.Get(); }

    // Block "GAIEntityComponentSerfTag": the state, then the enabled flag.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    void FindJob(int32_t state);

    CEntityDynamic& m_record;
    bool m_enabled = false;
    CState m_state{StateIdle};
};

}  // namespace GAI
