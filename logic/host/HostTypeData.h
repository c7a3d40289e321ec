#pragma once

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/AnimProps.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace GGL {

// What the engine logic reads of the type data, loaded through the mounted
// file system from "Data\Config": entity types ("Entities.xml" and one file
// per type in "Entities\", each with an object "Logic" and "Behavior"
// elements holding an object "Logic"), task lists ("TLList.xml"; the lists
// themselves are read by the world's task-list manager from "TaskLists\"),
// effect types ("Effects.xml", "Effect" elements with "id"/"value" holding an
// object "Logic"), terrain types ("Terrain.xml", "TerrainType" elements whose
// "Logic" has "Blocked" and "BuildBlocked") and water types ("Water.xml",
// "WaterType" elements whose "Logic" has "Freezes": whether the water freezes, so that
// it can be walked on when water does not block), animations ("Animations.xml",
// "Animation" elements with "id"/"value" holding "Length" in turns and
// "Movement", until the display derives them), the names of the animation
// sets ("AnimSets.xml"; the world reads the sets) and the names of the ambient
// sound types ("AmbientSounds.xml", "AmbientSound" elements, the n-th one's
// "AmbientSoundType" is id n; optional). The id tables are published for the
// engine's field types while the object lives.
class CHostTypeData {
public:
    // Throws QN::CFileException for a missing list file; a type file that is
    // missing or damaged leaves the type with default props (logged).
    CHostTypeData();
    ~CHostTypeData();
    CHostTypeData(const CHostTypeData&) = delete;
    CHostTypeData& operator=(const CHostTypeData&) = delete;

    // The world's parameters; the script states are the caller's.
    EGL::CGLEGameLogicParams Params();

    QN::IIDManager& EntityTypes() { return *m_entityTypes; }
    QN::IIDManager& TerrainTypes() { return *m_terrainTypes; }
    QN::IIDManager& WaterTypes() { return *m_waterTypes; }
    EGL::CGLEEntitiesProps& Entities() { return *m_entities; }
    const EGL::CTerrainTypeLogicProps* TerrainTypeBytes() const { return m_terrainBytes; }
    const uint8_t* WaterTypeBytes() const { return m_waterBytes; }

private:
    using IDTable = QN::TReleasePtr<QN::CIDManagerEx>;

    void LoadEntityTypes();
    void LoadEffectTypes();
    void LoadTerrainTypes();
    void LoadWaterTypes();
    void LoadAnimations();
    void LoadAmbientSoundTypes();

    IDTable m_entityTypes;
    IDTable m_categories;
    IDTable m_taskLists;
    IDTable m_effectTypes;
    IDTable m_models;
    IDTable m_animations;
    IDTable m_animCategories;
    IDTable m_animSets;
    IDTable m_sounds;
    IDTable m_terrainTypes;
    IDTable m_waterTypes;
    IDTable m_ambientSounds;
    std::unique_ptr<EGL::CGLEEntitiesProps> m_entities;
    std::unique_ptr<EGL::CGLEEffectsProps> m_effects;
    std::vector<std::unique_ptr<EGL::CGLEAnimProps>> m_animProps;
    EGL::CGLEAnimPropsVector m_animPropsTable;  // by animation id, pointing into m_animProps
    EGL::CTerrainTypeLogicProps m_terrainBytes[EGL::TerrainTypeCount] = {};
    uint8_t m_waterBytes[EGL::WaterTypeCount] = {};
};

}  // namespace GGL
