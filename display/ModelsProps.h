#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QN {
class IIDManager;
class IStream;
}

namespace ED {

// The rendering properties of one model.
struct SModelProps {
    std::string effect;
    std::string ornamentalItemEffect;
    std::string selectionTexture;
    float onePassAlphaBlendingDistance = 0.0f;
    float terrainLightColorPortion = 0.0f;
    float terrainVertexColorPortion = 0.0f;
    float selectionOffsetX = 0.0f;
    float selectionOffsetY = 0.0f;
    float selectionRadius = 0.0f;
    bool castShadow = true;
    bool doNotDestroyHierarchy = false;
    bool hasUVAnim = false;
    bool occlusionCaster = false;
    bool occlusionReceiver = false;
    bool ornamentalItem = false;
    bool shareShadowRaster = false;
    bool useAlphaBlending = false;
    bool useSurfaceHeight = false;
    bool twoPassAlphaBlending = false;
    bool alphaBlendHighQualityOnly = false;
    uint32_t defaultAnimID = 0;
};

// The per-model properties of "Data\Config\Models.xml", by model id. Each
// "Model" element names its model with "id" (entered into the model id
// manager with the number of "value", or the next free number without one; a
// known name keeps its number); models without an element keep the defaults.
// Numbers above MaxModelID are refused (logged), so a file cannot make the
// table grow without bound.
class CModelsProps {
public:
    static constexpr uint32_t MaxModelID = 65535;

    virtual ~CModelsProps() = default;

    // Reads "Data\Config\Models.xml", entering its names into `modelIds` and
    // reading animation names through `animationIds`. Throws
    // QN::CFileException when the file is missing and QN::CMessageException
    // when it is malformed.
    static std::unique_ptr<CModelsProps> Load(QN::IIDManager* modelIds, QN::IIDManager* animationIds);
    // The same from a stream; `sourceName` names it in the exception.
    static std::unique_ptr<CModelsProps> Read(QN::IStream& stream, const char* sourceName,
                                              QN::IIDManager* modelIds, QN::IIDManager* animationIds);

    // The record of a model id; the defaults for an id without one.
    const SModelProps& Get(uint32_t modelId) const;
    // The entry of a model id: every id the model id manager knew when the
    // file was read, and every id the file named; null for a later one.
    const SModelProps* Find(uint32_t modelId) const {
        return modelId < m_records.size() ? &m_records[modelId] : nullptr;
    }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_records.size()); }
    QN::IIDManager* GetModelIds() const { return m_modelIds; }

    // The record to read element `name` into (`value` the wished number, may
    // be null); null when the element is skipped.
    SModelProps* AddModel(const char* name, const char* value);

private:
    explicit CModelsProps(QN::IIDManager* modelIds);

    std::vector<SModelProps> m_records;
    QN::IIDManager* m_modelIds;
};

}  // namespace ED
