#pragma once

#include <cstdint>

namespace GGUI {

// The sound system's feedback channel as the feedback manager plays on it:
// 2D sounds at the feedback volume, one after another. Sound ids are those of
// the sound list, which the feedback data names through the sound-id field.
// Implemented by the sound service; never throws.
class IFeedbackSound {
public:
    // True while the channel's queue holds sounds or its current one plays.
    virtual bool IsQueueBusy() = 0;
    // Queues a sound behind those already queued.
    virtual void QueueFeedbackSound(int32_t soundId) = 0;

protected:
    ~IFeedbackSound() = default;
};

}  // namespace GGUI
