/*
 * Turns a region's ornamental entities into sorted instance records and hands pointers to them to
 * the frame's lists. Build resolves each item's kind, places it on the ground, sorts the records
 * and then describes them by run lengths in m_batches and m_kinds. CollectInstances first brings
 * the fog brightness up to date, then walks those runs in step with m_instances. The three vectors
 * must therefore always change together, and a rebuild invalidates the pointers given out before.
 */
#include "display/ornamental/OrnamentalItemsRegion.h"

#include "display/Entity.h"
#include "display/Model.h"
#include "display/RenderSettings.h"
#include "display/ResourceManager.h"
#include "display/ornamental/OrnamentalBatch.h"
#include "logic/interfaces/PlayerExplorationView.h"
#include "logic/interfaces/DisplayEntityProps.h"
#include "logic/interfaces/DisplayTables.h"

#include <algorithm>

namespace ED {

namespace {

constexpr float CellSize = 100.0f;
constexpr uint32_t FullBrightness = 255;
// 1 / (255 * 255): a channel times a brightness, each up to 255, comes out between 0 and 1.
constexpr float ColorScale = 1.0f / 65025.0f;

// Position 250 gives cell 2. The negated test also sends NaN to cell 0, and the upper bound keeps
// the conversion to 16 bits in range.
uint16_t CellOf(float position) {
    if (!(position > 0.0f))
        return 0;
    return static_cast<uint16_t>(std::min(position / CellSize, 65535.0f));
}

uint32_t Channel(uint32_t color, int shift) {
    return (color >> shift) & 0xFF;
}

bool FogOn(const CRenderSettings* settings) {
    const uint32_t switches = settings ? settings->GetSwitches() : CRenderSettings::DefaultSwitches;
    return (switches & SwitchFogOfWarOff) == 0;
}

}  // namespace

// Brightness scales red, green and blue but leaves alpha alone. White at brightness 128 gives 255
// * 128 / 65025, about 0.502, per channel. It has to be called after every change of the
// brightness, since the draw copies only the stored colour.
void SOrnamentalInstance::UpdateColor() {
    color[0] = static_cast<float>(Channel(baseColor, 16) * brightness) * ColorScale;
    color[1] = static_cast<float>(Channel(baseColor, 8) * brightness) * ColorScale;
    color[2] = static_cast<float>(Channel(baseColor, 0) * brightness) * ColorScale;
    color[3] = static_cast<float>(Channel(baseColor, 24)) / 255.0f;
}

SOrnamentalInstance MakeOrnamentalInstance(SOrnamentalKind* kind, float x, float y, float z, float scale) {
    SOrnamentalInstance instance;
    instance.kind = kind;
    instance.cellX = CellOf(x);
    instance.cellY = CellOf(y);
    const float s = scale == 0.0f ? 1.0f : scale;
    // Three rows of a uniform scale with the translation in the fourth column, where the distance
    // and frustum tests read the position back.
    const float rows[3][4] = {{s, 0.0f, 0.0f, x}, {0.0f, s, 0.0f, y}, {0.0f, 0.0f, s, z}};
    std::copy(&rows[0][0], &rows[0][0] + 12, &instance.rows[0][0]);
    instance.UpdateColor();
    return instance;
}

COrnamentalItemsRegion::COrnamentalItemsRegion(SOrnamentalRegionSources sources) : m_sources(std::move(sources)) {}

// The kind comes from the link that preparing the batches puts in the model record, so a region
// built before that finds no kind and drops the item.
SOrnamentalKind* COrnamentalItemsRegion::KindOf(uint32_t type) const {
    if (!m_sources.types || !m_sources.resources || type >= m_sources.types->props.size() ||
        !m_sources.types->props[type])
        return nullptr;
    CModel* model = m_sources.resources->GetModel(m_sources.types->props[type]->model);
    return model ? model->ornamentalKind : nullptr;
}

void COrnamentalItemsRegion::Build(IOrnamentalItemIterator& items) {
    m_instances.clear();
    SOrnamentalItem item;
    while (items.Next(item)) {
        SOrnamentalKind* kind = KindOf(item.type);
        if (!kind)
            continue;
        float z = 0.0f;
        if (const IEntityGround* ground = m_sources.ground) {
            z = ground->GetTerrainHeight(item.x, item.y);
            // Taking the higher of the two heights leaves the item on the terrain wherever the
            // water lies below it.
            if (kind->flags & SOrnamentalKind::FlagSurfaceHeight)
                z = std::max(z, ground->GetWaterHeight(item.x, item.y));
        }
        m_instances.push_back(MakeOrnamentalInstance(kind, item.x, item.y, z, item.scale));
    }
    // Batch order, then kind order; items of one kind keep the iterator's order.
    std::stable_sort(m_instances.begin(), m_instances.end(),
                     [](const SOrnamentalInstance& a, const SOrnamentalInstance& b) {
                         // Equal kinds must end up side by side, because the run lengths below are
                         // counted from neighbours only.
                         if (a.kind->batchIndex != b.kind->batchIndex)
                             return a.kind->batchIndex < b.kind->batchIndex;
                         return a.kind->kindIndex < b.kind->kindIndex;
                     });
    // Batch index 0 belongs to no batch.
    m_instances.erase(std::remove_if(m_instances.begin(), m_instances.end(),
                                     [](const SOrnamentalInstance& i) { return i.kind->batchIndex == 0; }),
                      m_instances.end());
    m_batches.clear();
    m_kinds.clear();
    for (const SOrnamentalInstance& instance : m_instances) {
        const SOrnamentalKind& kind = *instance.kind;
        if (m_batches.empty() || m_batches.back().batchIndex != kind.batchIndex)
            m_batches.push_back({kind.batchIndex, 0});
        // The test for zero entries starts a new run when the batch changes but the kind index
        // happens to repeat. Three instances of batch 1 kind 0, one of batch 1 kind 2 and two of
        // batch 2 kind 2 give batches {1, 2}, {2, 1} and kinds {0, 3}, {2, 1}, {2, 2}. It also
        // guards m_kinds.back() while m_kinds is still empty.
        if (m_batches.back().kindEntries == 0 || m_kinds.back().kindIndex != kind.kindIndex) {
            m_kinds.push_back({kind.kindIndex, 0});
            ++m_batches.back().kindEntries;
        }
        ++m_kinds.back().count;
    }
    // The new instances are at full brightness: the next collection darkens them.
    m_fogValid = false;
}

void COrnamentalItemsRegion::CollectInstances(OrnamentalInstanceLists& lists) {
    UpdateFog();
    const SOrnamentalInstance* next = m_instances.data();
    const SKindEntry* kind = m_kinds.data();
    for (const SBatchEntry& batch : m_batches) {
        for (uint32_t k = 0; k < batch.kindEntries; ++k, ++kind) {
            if (batch.batchIndex < lists.size() && kind->kindIndex < lists[batch.batchIndex].size()) {
                std::vector<const SOrnamentalInstance*>& list = lists[batch.batchIndex][kind->kindIndex];
                for (uint32_t i = 0; i < kind->count; ++i)
                    list.push_back(next + i);
            }
            // Advances even when the lists have no place for this kind; otherwise every later run
            // would point at the wrong instances.
            next += kind->count;
        }
    }
}

void COrnamentalItemsRegion::UpdateFog() {
    if (!FogOn(m_sources.settings)) {
        if (m_fogReset) {
            m_fogReset = false;
            SetAllBrightness(FullBrightness);
        }
        return;
    }
    const EGL::IPlayerExplorationView* source = m_sources.exploration ? m_sources.exploration() : nullptr;
    // Without an exploration view the instances keep the brightness they have.
    if (!source)
        return;
    const EGL::SExplorationView exploration = source->GetExplorationView();
    // The stamp alone is not enough: after a rebuild it may be unchanged while the new instances
    // are still undarkened, so m_fogValid forces the pass.
    if (m_fogValid && exploration.updateCounter == m_fogStamp)
        return;
    Darken(exploration);
    m_fogStamp = exploration.updateCounter;
    m_fogValid = true;
    m_fogReset = true;
}

void COrnamentalItemsRegion::Darken(const EGL::SExplorationView& exploration) {
    // Clamped before the conversion, since a negative setting would become a huge unsigned
    // brightness.
    const auto seen = static_cast<uint32_t>(std::clamp(m_sources.seenLuminance, 0, 255));
    for (SOrnamentalInstance& instance : m_instances) {
        if (exploration.visible.Get(instance.cellX, instance.cellY))
            instance.brightness = FullBrightness;
        else if (exploration.explored.Get(instance.cellX, instance.cellY))
            instance.brightness = seen;
        else
            instance.brightness = 0;
        instance.UpdateColor();
    }
}

void COrnamentalItemsRegion::SetAllBrightness(uint32_t brightness) {
    for (SOrnamentalInstance& instance : m_instances) {
        instance.brightness = brightness;
        instance.UpdateColor();
    }
}

}  // namespace ED
