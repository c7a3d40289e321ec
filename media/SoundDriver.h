#pragma once

#include "media/SoundInitData.h"
#include "platform/devices/mss/SoundLibrary.h"

namespace ESnd {

// Registers the audio library's shutdown to run at program exit (once).
void RegisterAILShutdownAtExit();

// The audio library as the sound object holds it: the digital driver, the
// chosen 3D provider and its listener (each null or 0 when absent), and
// what the provider probes found. Start runs the driver start-up; the
// library is touched only when sound is enabled.
class CSoundDriver {
public:
    // Opens the driver and chooses a provider, logging the outcome.
    void Start(const CSoundInitData& init);
    // Shuts the library down when Start started it.
    void ShutDown();

    bool hardware3DAvailable = false;
    bool eaxAvailable = false;
    Mss::HProvider provider = 0;
    Mss::HListener listener = nullptr;
    Mss::HDigitalDriver driver = nullptr;

private:
    bool Probe(const char* name) const;
    bool TryProvider(const char* name);

    bool m_started = false;
};

}  // namespace ESnd
