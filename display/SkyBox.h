#pragma once

#include "core/Signal.h"

#include <cstdint>
#include <vector>

namespace QN {
class IIDManager;
}

namespace ED {

class CRenderSettings;
struct CGfxSetTransitionStatus;

// The sky box as the display sees it: which sky model is current.
class ISkyBox {
public:
    virtual ~ISkyBox() = default;
    virtual void Release() = 0;
    // Copies the source set's entry (set 0's past the end) into the destination set.
    virtual void CloneSet(uint32_t destination, uint32_t source) = 0;
    virtual void OnTransition(const CGfxSetTransitionStatus& status) = 0;
    virtual void Reset(bool flag) = 0;
    // The model id to draw the sky with.
    virtual uint32_t GetCurrentModel() const = 0;
};

// A gfx set's sky: the model shown once the transition's progress reaches
// `blendBegin` (sky models are not blended); 0 for the default model.
struct SGfxSetSky {
    float blendBegin = 0.0f;
    float blendEnd = 0.0f;
    uint32_t modelId = 0;
};

// Chooses the sky model of the current gfx set. The set table is indexed by
// gfx-set number; reading past its end answers set 0's entry, writing past
// it grows it with empty entries. After construction and every reset it
// holds set 0 with the default model ("SkyBox") and an empty set 1. Sets
// above MaxGfxSet are refused with a log line. Connects to the reset signal
// and to the render settings' clone-set and transition signals (any may be
// missing) until destruction.
class CSkyBox final : public ISkyBox {
public:
    static constexpr const char* DefaultModelName = "SkyBox";
    static constexpr int32_t MaxGfxSet = 255;

    // The default model's id is looked up in `modelIds` (may be null: id 0).
    CSkyBox(const QN::IIDManager* modelIds, QN::TSignal<bool>* resetSignal, CRenderSettings* settings);
    ~CSkyBox() override;
    CSkyBox(const CSkyBox&) = delete;
    CSkyBox& operator=(const CSkyBox&) = delete;

    void Release() override { delete this; }
    void CloneSet(uint32_t destination, uint32_t source) override;
    // The old set stays current while the progress is below the new set's blend begin.
    void OnTransition(const CGfxSetTransitionStatus& status) override;
    // Set 0 current, the table back to its two entries.
    void Reset(bool flag) override;
    // The current set's model, the default model when that is 0.
    uint32_t GetCurrentModel() const override;

    // "GfxSetSetSkyBox": `modelName` null stands for the default model; a
    // name without an id gives 0. Negative sets are ignored.
    void SetSet(int32_t set, float begin, float end, const char* modelName);
    uint32_t GetDefaultModel() const { return m_defaultModel; }
    int32_t GetCurrentSet() const { return m_currentSet; }
    const SGfxSetSky& GetEntry(int32_t set) const;
    size_t GetEntryCount() const { return m_sets.size(); }

private:

    const QN::IIDManager* m_modelIds;
    uint32_t m_defaultModel = 0;
    int32_t m_currentSet = 0;
    std::vector<SGfxSetSky> m_sets;
    QN::TSignal<bool>* m_resetSignal;
    CRenderSettings* m_settings;
};

}  // namespace ED
