/*
 * Brings the audio library up and down and picks the 3D provider. Start opens the digital driver,
 * probes for two features, then tries providers from the most to the least wanted and keeps the
 * first that opens. A failed driver leaves the object in its empty state, while a missing provider
 * still leaves 2D sound working.
 */
#include "media/SoundDriver.h"

#include "core/Log.h"

#include <cstdlib>
#include <cstring>

namespace ESnd {
namespace {

constexpr const char* EaxProbeName = "Creative Labs EAX (TM)";
constexpr const char* HardwareName = "DirectSound3D Hardware Support";
constexpr const char* EaxNames[] = {"Creative Labs EAX 4 (TM)", "Creative Labs EAX 3 (TM)",
                                    "Creative Labs EAX 2 (TM)", "Creative Labs EAX (TM)"};
constexpr const char* FallbackName = "Miles Fast 2D Positional Audio";

// The first (or, with `last`, the last) listed provider of that exact name; 0 when none.
Mss::HProvider FindProvider(const char* wanted, bool last) {
    uint32_t cursor = 0;
    Mss::HProvider provider = 0;
    const char* name = nullptr;
    Mss::HProvider found = 0;
    // Each call advances the cursor and fills in the next provider and its name, until the list
    // ends.
    while (Mss::Enumerate3DProviders(cursor, provider, name)) {
        if (std::strcmp(name, wanted) == 0) {
            found = provider;
            if (!last) {
                break;
            }
        }
    }
    return found;
}

}  // namespace

void RegisterAILShutdownAtExit() {
    // A local static is initialised once, so repeated starts register the exit handler a single
    // time.
    static const bool registered = std::atexit(Mss::Shutdown) == 0;
    (void)registered;
}

bool CSoundDriver::Probe(const char* name) const {
    if (driver == nullptr) {
        return false;
    }
    const Mss::HProvider found = FindProvider(name, false);
    if (found == 0 || Mss::Open3DProvider(found) != 0) {
        return false;
    }
    // The probe only answers whether the provider opens, so it is closed again. Start therefore
    // probes before TryProvider leaves one open.
    Mss::Close3DProvider(found);
    return true;
}

bool CSoundDriver::TryProvider(const char* name) {
    // A name the library does not list is a failed choice.
    const Mss::HProvider found = FindProvider(name, true);
    if (found == 0 || Mss::Open3DProvider(found) != 0) {
        return false;
    }
    provider = found;
    listener = Mss::Open3DListener(found);
    QN::Log("\n\nUsing 3D sound provider: \"%s\".\n\n", name);
    return true;
}

// The reset forgets the old handles without closing them, so a started driver has to go through
// ShutDown first.
void CSoundDriver::Start(const CSoundInitData& init) {
    *this = CSoundDriver{};
    if (init.enabled == 0) {
        return;
    }
    RegisterAILShutdownAtExit();
    Mss::Startup();
    m_started = true;
    driver = Mss::OpenDigitalDriver(44100, 16, 2);
    if (driver == nullptr) {
        const char* error = Mss::LastError();
        QN::Log("\n\nFailed to open sound driver: %s\n\n", error != nullptr ? error : "<NULL>");
        ShutDown();
        return;
    }
    eaxAvailable = Probe(EaxProbeName);
    hardware3DAvailable = Probe(HardwareName);

    bool chosen = false;
    // EAX is tried only when hardware 3D is wanted too; with eaxWanted alone the choice goes
    // straight to the fallback.
    if (init.hardware3DWanted != 0 && init.eaxWanted != 0) {
        for (const char* name : EaxNames) {
            if ((chosen = TryProvider(name))) {
                break;
            }
        }
    }
    if (!chosen && init.hardware3DWanted != 0) {
        chosen = TryProvider(HardwareName);
    }
    if (!chosen && !TryProvider(FallbackName)) {
        QN::Log("\n\nNo supported 3D sound provider found!\n\n");
    }
}

// Without a successful start this only resets the fields. The reset also clears m_started, so a
// second call does not shut the library down again.
void CSoundDriver::ShutDown() {
    if (m_started) {
        Mss::Shutdown();
    }
    *this = CSoundDriver{};
}

}  // namespace ESnd
