// libFuzzer harness: a saved game's "MiniMap.bin" read into the minimap's
// signal set. A file that loads adds no more pulses and markers than its
// bytes can hold, each of mode 1 or 2 and opaque; saved again, it reads back
// to the same entries. Seeds: qn_fuzz_seeds.
#include "support/FuzzSupport.h"

#include "gui/game/MiniMapCanvas.h"
#include "gui/game/MiniMapSignals.h"

#include "core/Exception.h"
#include "core/MemoryStream.h"

#include <cstdint>

namespace {

// Draws nothing and hands out no textures.
class CNullCanvas final : public GGUI::IMiniMapCanvas {
public:
    float GetNearScreenZ() override { return 0.0f; }
    RwTexture* ReadTexture(const char*) override { return nullptr; }
    RwTexture* CreateTexture(int32_t, int32_t) override { return nullptr; }
    void WriteTexture(RwTexture*, const uint32_t*, int32_t, int32_t) override {}
    void ReleaseTexture(RwTexture*) override {}
    void DrawTriangles(RwTexture*, RwIm2DVertex*, int32_t, const uint16_t*, int32_t) override {}
    void DrawLines(RwIm2DVertex*, int32_t) override {}
    void DrawText(const char*, float, float) override {}
};

bool Same(const GGUI::CMiniMapSignalPulse& a, const GGUI::CMiniMapSignalPulse& b) {
    return (a.x == b.x || (a.x != a.x && b.x != b.x)) && (a.y == b.y || (a.y != a.y && b.y != b.y)) &&
           a.red == b.red && a.green == b.green && a.blue == b.blue && a.mode == b.mode;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CNullCanvas canvas;
    GGUI::CMiniMapSignals signals(canvas);
    QN::CMemoryStream stream;
    QnFuzz::Fill(stream, data, size);
    try {
        signals.Load(stream, 1.0f);
    } catch (const QN::CException&) {
        if (!signals.GetPulses().empty())
            QnFuzz::Violated("a failed load added pulses");
        return 0;
    }
    const auto& pulses = signals.GetPulses();
    if (pulses.size() * GGUI::CMiniMapSignals::SavedEntryBytes > size)
        QnFuzz::Violated("a load made more pulses than its bytes hold");
    for (const auto& pulse : pulses) {
        if ((pulse->mode != 1 && pulse->mode != 2) || pulse->alpha != 255)
            QnFuzz::Violated("a loaded pulse has another mode or is not opaque");
    }
    signals.UpdateAndDraw({0.0f, 0.0f, 100.0f, 100.0f}, 7.0f);

    QN::CMemoryStream saved;
    signals.Save(saved);
    saved.SetPosition(0);
    GGUI::CMiniMapSignals again(canvas);
    try {
        again.Load(saved, 2.0f);
    } catch (const QN::CException&) {
        QnFuzz::Violated("saved pulses do not load again");
    }
    if (again.GetPulses().size() != pulses.size())
        QnFuzz::Violated("saved pulses read back to another count");
    for (size_t i = 0; i < pulses.size() && i < again.GetPulses().size(); ++i) {
        if (!Same(*pulses[i], *again.GetPulses()[i]))
            QnFuzz::Violated("saved pulses read back to other entries");
    }
    return 0;
}
