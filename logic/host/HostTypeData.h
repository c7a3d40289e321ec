#pragma once

#include "core/IDManager.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"

#include <cstdint>
#include <memory>

namespace GGlue {
class CGluePropsMgr;
}

namespace GGL {

// What the engine logic reads of the type data: the type-property databases
// (GGlue::CGluePropsMgr) loaded from "Data\Config", whose id managers are
// published for the engine's field types while the object lives.
class CHostTypeData {
public:
    // Throws QN::CException (a missing file names its path) when the data cannot be read.
    CHostTypeData();
    ~CHostTypeData();
    CHostTypeData(const CHostTypeData&) = delete;
    CHostTypeData& operator=(const CHostTypeData&) = delete;

    // The world's parameters; the script states are the caller's.
    EGL::CGLEGameLogicParams Params();

    QN::IIDManager& EntityTypes();
    QN::IIDManager& TerrainTypes();
    QN::IIDManager& WaterTypes();
    EGL::CGLEEntitiesProps& Entities();
    const EGL::CTerrainTypeLogicProps* TerrainTypeBytes() const;
    const uint8_t* WaterTypeBytes() const;

private:
    std::unique_ptr<GGlue::CGluePropsMgr> m_props;
};

}  // namespace GGL
