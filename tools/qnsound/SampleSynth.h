#pragma once

#include "platform/devices/mss/WavCodec.h"
#include "tools/qnsound/SoundDescription.h"

namespace QnSound {

// The sample's sound, mono at `rate`: a sine tone, white noise from a fixed
// seed (the same bytes on every build) or a melody of quarter-second notes,
// faded in and out over 5 ms.
Mss::CPcmSound Synthesize(const CSampleLine& sample, uint32_t rate);

}  // namespace QnSound
