#pragma once

#include "display/effects/Effect.h"

#include <cstdint>
#include <deque>
#include <functional>

struct RpClump;

namespace ED {

class CDisplayProps;

class ICommandAcknowledgements {
public:
    virtual ~ICommandAcknowledgements() = default;
    virtual uint32_t GetId() const = 0;
    virtual void Release() = 0;
    virtual void Add(float x, float y) = 0;
    virtual void Update(float time) = 0;
};

// The acknowledgement model shown where the player gave a position command:
// a copy of "CommandAcknowledgementModel" on the ground at the position,
// removed "CommandAcknowledgementDuration" seconds later. A model of 0 shows
// nothing; a model that cannot be had still keeps its place in the queue.
class CCommandAcknowledgements final : public ICommandAcknowledgements {
public:
    static constexpr uint32_t Id = 0xBDEA6D37;
    using FContext = std::function<SEffectContext()>;

    // `context` gives the resources, the world and the landscape at each add;
    // the properties must outlive the object.
    explicit CCommandAcknowledgements(const CDisplayProps& props, FContext context = EffectContextFromGlobals);
    ~CCommandAcknowledgements() override;
    CCommandAcknowledgements(const CCommandAcknowledgements&) = delete;
    CCommandAcknowledgements& operator=(const CCommandAcknowledgements&) = delete;

    uint32_t GetId() const override { return Id; }
    void Release() override { delete this; }
    void Add(float x, float y) override;
    // Drops, oldest first, every entry added at or before time - duration.
    void Update(float time) override;

    struct SEntry {
        RpClump* clump;  // owned; null when the model could not be had
        float time;
    };
    const std::deque<SEntry>& GetEntries() const { return m_entries; }

private:
    const CDisplayProps& m_props;
    FContext m_context;
    std::deque<SEntry> m_entries;
    float m_time = 0.0f;
};

}  // namespace ED
