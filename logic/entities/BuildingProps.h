#pragma once

#include "core/FieldTable.h"
#include "logic/engine/EntityProps.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/ResourceRecord.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <vector>

namespace EGL {
class CGLEEntity;
}

// The type properties of buildings: the build block that every building and
// resource pile reserves on the ground, and what a building type adds to it
// (workers, door and leave point, construction, upgrade, armour, military
// limits). Read from the "Logic" element of a building type's file.
namespace GGL {

// The engine's entity props and the build block: the rectangle between
// "TerrainPos1" and "TerrainPos2" in the entity's frame, marked with blocking
// bit 4 while the entity stands. Equal corners (within 1e-10) mean none.
class CBuildBlockProperties : public EGL::CGLEEntityProps {
public:
    static constexpr uint32_t ClassId = 0xDE473B17;
    static constexpr uint8_t BuildBlockBit = 4;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    // 0, pi/2, pi or 3 pi/2 within 1e-10.
    static bool IsRightAngle(float orientation);
    bool HasBuildBlock() const;
    // The corners for an orientation: unchanged at right angles, else the
    // rectangle widened by one cell (100) on every side.
    EGL::C2DVector GetBuildBlockLower(float orientation) const;
    EGL::C2DVector GetBuildBlockUpper(float orientation) const;
    // Bit 4 set or cleared on the rectangle at the entity's place; nothing without a build block.
    void SetBuildBlock(const EGL::CGLEEntity& entity) const;
    void ClearBuildBlock(const EGL::CGLEEntity& entity) const;
    // Levels the terrain under the (not widened) rectangle; nothing without a build block.
    void LevelBuildBlock(const EGL::CGLEEntity& entity) const;

    EGL::C2DVector terrainPos1;
    EGL::C2DVector terrainPos2;
};

// A place at which a serf stands to build or repair, in the building's frame.
struct CBuilderSlot {
    EGL::C2DVector position;
    float orientation = 0.0f;  // radians; degrees in files
};

// "ConstructionInfo": how a building is built.
struct CGLBuildingConstructionProps {
    static const QN::CFieldInfo* GetFieldTable();

    std::vector<CBuilderSlot> builderSlots;  // "BuilderSlot"; the index is the slot index
    int32_t time = 0;
    CResourceRecord cost;
    uint32_t constructionSite = 0;  // entity type; 0: the building is made finished
};

// "MilitaryInfo": limits of a military building.
struct CGLBuildingMilitaryProps {
    static const QN::CFieldInfo* GetFieldTable();

    int32_t leaderLimit = 0;
    int32_t soldierLimit = 0;
    uint32_t damageClass = 0;
};

// A pair of task lists the workers of a building run.
struct CWorkTaskList {
    uint32_t start = 0;
    uint32_t work = 0;
};

// The upgrade record and technology modifiers are those of the unit types.
using SUpgradeProps = CUpgradeRecord;
using SModifyProps = CModifierRecord;

class CGLBuildingProps : public CBuildBlockProperties {
public:
    static constexpr uint32_t ClassId = 0x3A4D8B20;
    static constexpr uint32_t DefaultArmorClass = 5;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The build-block part, then the building's fields in file order.
    static const QN::CFieldInfo* GetFieldTable();

    bool IsBuildOnType(uint32_t entityType) const;

    int32_t maxWorkers = 0;
    int32_t initialMaxWorkers = 0;  // 0: "MaxWorkers"
    int32_t numberOfAttractableDorvains = 0;
    EGL::C2DVector doorPos;
    EGL::C2DVector leavePos;  // (0, 0): "ApproachPos"
    uint32_t worker = 0;
    CGLBuildingConstructionProps constructionInfo;
    std::vector<uint32_t> buildOn;
    bool hideBase = false;
    bool canBeSold = true;
    bool isWall = false;
    SUpgradeProps upgrade;
    uint32_t upgradeSite = 0;
    uint32_t armorClass = DefaultArmorClass;
    int32_t armorAmount = 0;
    std::vector<CWorkTaskList> workTaskList;
    CGLBuildingMilitaryProps militaryInfo;
    float collapseTime = 1.0f;
    bool convertible = true;
    SModifyProps modifyExploration{CModifierRecord::Exploration};
    SModifyProps modifyArmor{CModifierRecord::Armor};
    float kegEffectFactor = 1.0f;
};

// Type queries; a type without building props answers null, false or 0.
const CGLBuildingProps* GetBuildingPropsOfType(uint32_t entityType);
bool IsBuildingType(uint32_t entityType);
uint32_t GetUpgradeCategoryOfBuildingType(uint32_t entityType);
bool HasBuildOnTypes(uint32_t entityType);
bool IsBuildOnType(uint32_t buildingType, uint32_t entityType);
// New buildings of the type are put on grid points: types without "BuildOn"
// entries, and village centres.
bool SnapsToGrid(uint32_t entityType);

}  // namespace GGL
