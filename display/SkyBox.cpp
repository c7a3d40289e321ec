/*
 * Keeps a table of sky models by gfx set and picks the one to show as a transition moves between
 * sets. The settings' signals drive cloning and transitions, and the reset signal restores the
 * table. The destructor disconnects from them, so the settings and the reset signal must outlive
 * this object.
 */
#include "display/SkyBox.h"

#include "core/IDManager.h"
#include "core/Log.h"
#include "display/RenderSettings.h"

namespace ED {

CSkyBox::CSkyBox(const QN::IIDManager* modelIds, QN::TSignal<bool>* resetSignal, CRenderSettings* settings)
    : m_modelIds(modelIds), m_resetSignal(resetSignal), m_settings(settings) {
    // Looked up before Reset, which puts it into set 0.
    m_defaultModel = m_modelIds ? m_modelIds->GetIDByName(DefaultModelName) : 0;
    Reset(false);
    if (m_resetSignal)
        m_resetSignal->Connect(this, &CSkyBox::Reset);
    if (m_settings) {
        m_settings->GetCloneSetSignal().Connect(this, &CSkyBox::CloneSet);
        m_settings->GetTransitionSignal().Connect(this, &CSkyBox::OnTransition);
    }
}

CSkyBox::~CSkyBox() {
    if (m_resetSignal)
        m_resetSignal->DisconnectTarget(this);
    if (m_settings) {
        m_settings->GetCloneSetSignal().DisconnectTarget(this);
        m_settings->GetTransitionSignal().DisconnectTarget(this);
    }
}

void CSkyBox::Reset(bool) {
    m_currentSet = 0;
    // GetEntry falls back on set 0, so the table must not be empty.
    m_sets.assign({{0.0f, 0.0f, m_defaultModel}, {0.0f, 0.0f, 0}});
}

const SGfxSetSky& CSkyBox::GetEntry(int32_t set) const {
    return set >= 0 && static_cast<size_t>(set) < m_sets.size() ? m_sets[static_cast<size_t>(set)] : m_sets[0];
}

void CSkyBox::CloneSet(uint32_t destination, uint32_t source) {
    // Numbers beyond the int range read as negative and are refused like them.
    const auto set = static_cast<int32_t>(destination);
    if (!CRenderSettingsEx::AcceptsGfxSet(set, "GfxSetCloneSkyBox"))
        return;
    // Copied by value because the resize may move the table and leave a reference dangling; a
    // source outside the table copies set 0.
    const SGfxSetSky copy = GetEntry(static_cast<int32_t>(source));
    if (static_cast<size_t>(set) >= m_sets.size())
        m_sets.resize(static_cast<size_t>(set) + 1);
    m_sets[static_cast<size_t>(set)] = copy;
}

void CSkyBox::SetSet(int32_t set, float begin, float end, const char* modelName) {
    if (!CRenderSettingsEx::AcceptsGfxSet(set, "GfxSetSetSkyBox"))
        return;
    uint32_t model = m_defaultModel;
    if (modelName)
        model = m_modelIds ? m_modelIds->GetIDByName(modelName) : 0;
    if (static_cast<size_t>(set) >= m_sets.size())
        m_sets.resize(static_cast<size_t>(set) + 1);
    m_sets[static_cast<size_t>(set)] = {begin, end, model};
}

void CSkyBox::OnTransition(const CGfxSetTransitionStatus& status) {
    // With the new set's blendBegin at 0.3, progress 0.2 still shows the old set and 0.3 already
    // the new one.
    m_currentSet = status.progress < GetEntry(status.newSet).blendBegin ? status.oldSet : status.newSet;
}

uint32_t CSkyBox::GetCurrentModel() const {
    const uint32_t model = GetEntry(m_currentSet).modelId;
    // Model 0 means no model of its own, as in set 1 after a reset, and gives the default.
    return model != 0 ? model : m_defaultModel;
}

}  // namespace ED
