#pragma once

#include "gui/game/MiniMapQuadBatch.h"
#include "gui/game/MiniMapSignal.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
class IStream;
}

namespace GGUI {

class IMiniMapCanvas;

// The signals over the minimap, one list per kind, and their two textures
// ("gui\minimap_signal_0" for rough rings, short flashes, pulses and
// markers; "gui\minimap_signal_1" for default signals and battle details,
// read on the first draw). Positions are normalised map coordinates, times
// seconds of real time passed in by the owner. Pulses and markers are
// saved ("MiniMap.bin", block "GMiniMapStaticMarkersTag"); the rest lives
// only for its few seconds.
class CMiniMapSignals {
public:
    // Bytes of one saved pulse or marker: x, y, red, green, blue, alpha, mode.
    static constexpr uint32_t SavedEntryBytes = 28;

    explicit CMiniMapSignals(IMiniMapCanvas& canvas);
    ~CMiniMapSignals();
    CMiniMapSignals(const CMiniMapSignals&) = delete;
    CMiniMapSignals& operator=(const CMiniMapSignals&) = delete;

    // A battle of kind 0 (own) or 1 (an ally's): a battle detail nearer than
    // 0.1 is restarted when still above alpha 250 (with a short flash in the
    // debug mode) and nothing is added; otherwise a detail and three rough
    // rings (scales 1.0, 0.8, 0.5) in the kind's colour.
    void AddBattleSignal(float x, float y, int32_t kind, float now, bool debugMode);
    void AddPulse(float x, float y, int32_t colorIndex, float now);
    void AddMarker(float x, float y, int32_t colorIndex, float now);
    void AddScriptSignal(float x, float y, int32_t colorIndex, float now);
    // Removes the pulse or marker nearest to the point (the first of equals).
    void DestroyPulse(float x, float y);

    // Updates and draws every list into the rectangle (pixels): short
    // flashes, rough rings, default signals, battle details, then pulses
    // and markers. Dead signals go, except pulses, which start again.
    void UpdateAndDraw(const EGUIX::CRectangle& rectangle, float now);

    // Writes the pulses and markers as one block of the block format.
    void Save(QN::IStream& stream) const;
    // Adds the stream's pulses and markers, started at `now` with alpha 255
    // (entries of another mode are skipped). Throws the block format's error
    // for a wrong block or a count the block cannot hold; nothing is added then.
    void Load(QN::IStream& stream, float now);

    const std::vector<std::unique_ptr<CMiniMapSignalDefault>>& GetDefaults() const { return m_defaults; }
    const std::vector<std::unique_ptr<CMiniMapSignalBattleRough>>& GetRoughRings() const { return m_rough; }
    const std::vector<std::unique_ptr<CMiniMapSignalBattleDetail>>& GetDetails() const { return m_details; }
    const std::vector<std::unique_ptr<CMiniMapSignalBattleShort>>& GetShortFlashes() const { return m_short; }
    const std::vector<std::unique_ptr<CMiniMapSignalPulse>>& GetPulses() const { return m_pulses; }

private:
    template <typename T>
    void UpdateAndDrawList(std::vector<std::unique_ptr<T>>& list, RwTexture* texture, float now, bool restart);
    void DrawSignal(const CMiniMapSignal& signal, RwTexture* texture);

    IMiniMapCanvas& m_canvas;
    CMiniMapQuadBatch m_batch;
    bool m_texturesRead = false;
    RwTexture* m_texture0 = nullptr;
    RwTexture* m_texture1 = nullptr;
    std::vector<std::unique_ptr<CMiniMapSignalDefault>> m_defaults;
    std::vector<std::unique_ptr<CMiniMapSignalBattleRough>> m_rough;
    std::vector<std::unique_ptr<CMiniMapSignalBattleDetail>> m_details;
    std::vector<std::unique_ptr<CMiniMapSignalBattleShort>> m_short;
    std::vector<std::unique_ptr<CMiniMapSignalPulse>> m_pulses;
    EGUIX::CRectangle m_rectangle;
};

}  // namespace GGUI
