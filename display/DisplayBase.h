#pragma once

#include <cstdint>
#include <memory>

namespace GD {
struct SDisplayInitData;
}

namespace ED {

class CDisplayProps;
class CModelsProps;
class CGlobalsBaseEx;
class IDisplayServiceMaker;

// The engine display as the game display holds it.
class IDisplayBase {
public:
    virtual ~IDisplayBase() = default;
    virtual void Release() { delete this; }
    // Drops every loaded terrain texture and loads it again.
    virtual void ReloadAllTerrainTextures() = 0;
};

// The engine display: it reads "Data\Config\Display.xml" and
// "Data\Config\Models.xml" once and owns the display globals made from the
// start record and the two configurations. Construction throws what the
// readers throw (QN::CFileException for a missing file,
// QN::CMessageException for a malformed one); nothing is left made then.
class CDisplayBase final : public IDisplayBase {
public:
    explicit CDisplayBase(const GD::SDisplayInitData& init);
    // With the services of `maker` (tests).
    CDisplayBase(const GD::SDisplayInitData& init, IDisplayServiceMaker& maker);
    ~CDisplayBase() override;
    CDisplayBase(const CDisplayBase&) = delete;
    CDisplayBase& operator=(const CDisplayBase&) = delete;

    void ReloadAllTerrainTextures() override;

    CGlobalsBaseEx* GetGlobals() const { return m_globals.get(); }
    CDisplayProps* GetDisplayProps() const { return m_displayProps.get(); }
    CModelsProps* GetModelsProps() const { return m_modelsProps.get(); }
    // The start record's word 9.
    uint32_t GetRenderSwitchesFlag() const { return m_renderSwitchesFlag; }

private:
    // Destroyed before the configurations it points to.
    std::unique_ptr<CDisplayProps> m_displayProps;
    std::unique_ptr<CModelsProps> m_modelsProps;
    std::unique_ptr<CGlobalsBaseEx> m_globals;
    uint32_t m_renderSwitchesFlag = 0;
};

}  // namespace ED
