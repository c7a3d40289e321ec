#pragma once

namespace QN {
class IFormatter;
}

namespace GAI {

// One queued intention of a village: construct, upgrade or research. Agents
// are small values copied whole when their queue grows or reorders; the
// village steps them and drops them once Step says they are finished.
class CAgent {
public:
    virtual ~CAgent() = default;

    // Drops the goal: IsValid becomes false.
    virtual void Cancel() = 0;
    // One step of work; what the answer means depends on the agent.
    virtual bool Step() = 0;
    virtual bool IsValid() const = 0;
    // Every working field back to its first value.
    virtual void Reset() = 0;
    virtual void Save(QN::IFormatter& formatter) const = 0;
    // Throws QN::CMessageException for values no save can hold.
    virtual void Load(QN::IFormatter& formatter) = 0;

protected:
    CAgent() = default;
    CAgent(const CAgent&) = default;
    CAgent& operator=(const CAgent&) = default;
};

}  // namespace GAI
