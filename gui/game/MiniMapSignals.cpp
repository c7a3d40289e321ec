/*
 * Keeps the minimap's signals in one list per kind and animates, draws, saves and restores them.
 * The Add methods only append or restart; UpdateAndDraw then runs through the lists each time it
 * is called, updating a signal and drawing it at once through the one quad batch, with the
 * rectangle kept in m_rectangle for DrawSignal. Finished signals leave their list there, while
 * pulses begin again. Save and Load handle the pulse list alone and must agree on the order of the
 * fields.
 */
#include "gui/game/MiniMapSignals.h"

#include "gui/game/MiniMapCanvas.h"

#include "core/Exception.h"
#include "core/Formatter.h"
#include "core/Stream.h"

#include <cstdio>
#include <limits>

namespace GGUI {
namespace {

const QN::CBlockDesc StaticMarkersTag(0xD7C5C71E, 1, "GMiniMapStaticMarkersTag");

// Compared with a squared distance, so it stands for a radius of about 0.1 and spares the square
// root.
constexpr float NearBattle = 0.010000001f;

using FormatterPtr = std::unique_ptr<QN::IFormatter, void (*)(QN::IFormatter*)>;

void ReleaseFormatter(QN::IFormatter* formatter) {
    formatter->Release();
}

struct SSavedPulse {
    float x, y;
    int32_t red, green, blue, mode;
};

}  // namespace

CMiniMapSignals::CMiniMapSignals(IMiniMapCanvas& canvas) : m_canvas(canvas) {}

CMiniMapSignals::~CMiniMapSignals() {
    // The canvas is held by reference and must outlive this object. Both pointers are still null
    // if nothing was ever drawn.
    m_canvas.ReleaseTexture(m_texture0);
    m_canvas.ReleaseTexture(m_texture1);
}

void CMiniMapSignals::AddBattleSignal(float x, float y, int32_t kind, float now, bool debugMode) {
    for (const auto& detail : m_details) {
        const float dx = detail->x - x;
        const float dy = detail->y - y;
        // The first detail in range decides, not the nearest: offsets of 0.05 and 0.05 give 0.005,
        // which is near.
        if (dx * dx + dy * dy < NearBattle) {
            // Alpha stays above 250 for about the first 3 of the 6 seconds. Later the old detail
            // goes on fading and the new battle still adds no detail or rings.
            if (detail->alpha > 250)
                detail->startTime = now;
            if (debugMode)
                m_short.push_back(std::make_unique<CMiniMapSignalBattleShort>(now, x, y));
            return;
        }
    }
    m_details.push_back(std::make_unique<CMiniMapSignalBattleDetail>(now, x, y, kind));
    for (const float scale : {1.0f, 0.8f, 0.5f})
        m_rough.push_back(std::make_unique<CMiniMapSignalBattleRough>(now, x, y, kind, scale));
}

void CMiniMapSignals::AddPulse(float x, float y, int32_t colorIndex, float now) {
    m_pulses.push_back(std::make_unique<CMiniMapSignalPulse>(now, x, y, colorIndex, CMiniMapSignalPulse::PulseMode));
}

void CMiniMapSignals::AddMarker(float x, float y, int32_t colorIndex, float now) {
    m_pulses.push_back(
        std::make_unique<CMiniMapSignalPulse>(now, x, y, colorIndex, CMiniMapSignalPulse::MarkerMode));
}

void CMiniMapSignals::AddScriptSignal(float x, float y, int32_t colorIndex, float now) {
    m_defaults.push_back(std::make_unique<CMiniMapSignalDefault>(now, x, y, colorIndex));
}

void CMiniMapSignals::DestroyPulse(float x, float y) {
    auto nearest = m_pulses.end();
    float best = std::numeric_limits<float>::infinity();
    for (auto it = m_pulses.begin(); it != m_pulses.end(); ++it) {
        const float dx = (*it)->x - x;
        const float dy = (*it)->y - y;
        const float distance = dx * dx + dy * dy;
        // The test for end() takes the first pulse whatever its distance. There is no limit on the
        // distance, so a far pulse goes too when it is the nearest.
        if (nearest == m_pulses.end() || distance < best) {
            best = distance;
            nearest = it;
        }
    }
    if (nearest != m_pulses.end())
        m_pulses.erase(nearest);
}

// The quad is filled and drawn in one go because the vertices are shared by all batches. Square
// and colour are both set each time, so nothing remains of the signal drawn before.
void CMiniMapSignals::DrawSignal(const CMiniMapSignal& signal, RwTexture* texture) {
    m_batch.SetRectangle(m_rectangle);
    m_batch.SetQuadCount(1);
    m_batch.SetQuadSquare(0, signal.x, signal.y, signal.size, signal.rotation);
    m_batch.SetQuadColor(0, signal.GetPackedColor());
    m_batch.Draw(m_canvas, texture);
}

template <typename T>
void CMiniMapSignals::UpdateAndDrawList(std::vector<std::unique_ptr<T>>& list, RwTexture* texture, float now,
                                        bool restart) {
    for (size_t i = 0; i < list.size();) {
        T& signal = *list[i];
        if (!signal.Update(now)) {
            if (!restart) {
                // Erasing moves the next signal to index i, so i must not advance or that signal
                // would miss this frame.
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            signal.startTime = now;
            signal.size = 0.0f;
            signal.rotation = 0.0f;
            // The second update runs at age 0 and sets the values for this frame; a pulse gets
            // size 0.08 and alpha 255. Without it the signal would be drawn with size 0.
            signal.Update(now);
        }
        DrawSignal(signal, texture);
        ++i;
    }
}

void CMiniMapSignals::UpdateAndDraw(const EGUIX::CRectangle& rectangle, float now) {
    if (!m_texturesRead) {
        // The flag is set before reading, so the textures are asked for once and not again on
        // every draw, whatever the result.
        m_texturesRead = true;
        m_texture0 = m_canvas.ReadTexture("gui\\minimap_signal_0");
        m_texture1 = m_canvas.ReadTexture("gui\\minimap_signal_1");
    }
    m_rectangle = rectangle;
    UpdateAndDrawList(m_short, m_texture0, now, false);
    UpdateAndDrawList(m_rough, m_texture0, now, false);
    UpdateAndDrawList(m_defaults, m_texture1, now, false);
    UpdateAndDrawList(m_details, m_texture1, now, false);
    // Only this list restarts its signals; a pulse stays until DestroyPulse removes it.
    UpdateAndDrawList(m_pulses, m_texture0, now, true);
}

void CMiniMapSignals::Save(QN::IStream& stream) const {
    FormatterPtr formatter(QN::CBinaryFormatter::CreateForID(&stream, QN::IFormatter::BinaryFormatterId),
                           ReleaseFormatter);
    formatter->BeginChunk();
    formatter->WriteBlockBegin(StaticMarkersTag);
    formatter->WriteInt32(static_cast<int32_t>(m_pulses.size()));
    // Seven values of 4 bytes make the 28 of SavedEntryBytes; a change here must be matched there
    // and in Load. The start time is not written, so a loaded pulse begins its life anew.
    for (const auto& pulse : m_pulses) {
        formatter->WriteFloat32(pulse->x);
        formatter->WriteFloat32(pulse->y);
        formatter->WriteInt32(pulse->red);
        formatter->WriteInt32(pulse->green);
        formatter->WriteInt32(pulse->blue);
        formatter->WriteInt32(pulse->alpha);
        formatter->WriteInt32(pulse->mode);
    }
    formatter->WriteBlockEnd(StaticMarkersTag);
    formatter->EndChunk();
}

void CMiniMapSignals::Load(QN::IStream& stream, float now) {
    FormatterPtr formatter(QN::IFormatter::CreateFromStream(&stream), ReleaseFormatter);
    formatter->ReadBlockBegin(StaticMarkersTag, QN::IFormatter::DescriptorVersion);
    const int32_t count = formatter->ReadInt32();
    // The count comes from the file: it must fit the bytes that follow.
    const uint32_t left = stream.GetSize() - std::min(stream.GetSize(), stream.GetPosition());
    // Three entries need 84 bytes, so 80 left is refused before any memory is taken for them. The
    // 64-bit product matters: 200,000,000 entries come to 5,600,000,000 bytes, too many for 32
    // bits.
    if (count < 0 || static_cast<uint64_t>(count) * SavedEntryBytes > left) {
        char message[160];
        std::snprintf(message, sizeof(message), "Block \"GMiniMapStaticMarkersTag\" claims %d entries in %u bytes",
                      count, left);
        throw QN::CMessageException(message, __FILE__, __LINE__);
    }
    // Entries are gathered here first and become pulses only after the block's end was read, so an
    // exception on the way leaves m_pulses as it was.
    std::vector<SSavedPulse> saved(static_cast<size_t>(count));
    for (SSavedPulse& entry : saved) {
        entry.x = formatter->ReadFloat32();
        entry.y = formatter->ReadFloat32();
        entry.red = formatter->ReadInt32();
        entry.green = formatter->ReadInt32();
        entry.blue = formatter->ReadInt32();
        // The value is dropped but must be read, or mode would take its bytes.
        formatter->ReadInt32();  // the alpha of the moment it was saved
        entry.mode = formatter->ReadInt32();
    }
    formatter->ReadBlockEnd(StaticMarkersTag);

    for (const SSavedPulse& entry : saved) {
        if (entry.mode != CMiniMapSignalPulse::PulseMode && entry.mode != CMiniMapSignalPulse::MarkerMode)
            continue;
        // Colour index -1 is out of range and changes nothing, which leaves the colour to the
        // saved channels below. Pulses already in the list stay, so loading twice doubles them.
        auto pulse = std::make_unique<CMiniMapSignalPulse>(now, entry.x, entry.y, -1, entry.mode);
        pulse->red = entry.red;
        pulse->green = entry.green;
        pulse->blue = entry.blue;
        pulse->alpha = 255;
        m_pulses.push_back(std::move(pulse));
    }
}

}  // namespace GGUI
