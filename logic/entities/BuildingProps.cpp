/*
 * Maps the file elements of building types to the members of the property classes and answers
 * questions about the loaded types. Each GetFieldTable returns a table built once, on its first
 * call; a derived class's table starts with its base's table and larger tables embed smaller ones.
 * The build block methods combine the two corners with an entity's position and orientation and
 * hand the rectangle to the current world's landscape, so set and clear must see the entity at the
 * same place. The free functions at the end resolve a type id through GetBuildingPropsOfType and
 * fall back to a neutral answer.
 */
#include "logic/entities/BuildingProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "core/TypeHandlerID.h"
#include "core/VectorListHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/RotatedArea.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace GGL {

using EGL::C2DVector;
using QN::CFieldInfo;

namespace {

// Serves both for angles and for corner coordinates. Floats near 1.57 lie about 1.2e-7 apart, so
// away from zero only an identical float passes; the tolerance has an effect only on values very
// close to zero.
constexpr double AngleTolerance = 1e-10;
// World units added on each side of a build block that does not stand at a right angle.
constexpr float CellWidening = 100.0f;

// A function per table, because the field handlers below take a function address as a template
// argument. The table is looked up when the function is called, not when the handler is named.
template <GGlue::EGlueIDTable Table>
QN::IIDManager* Glue() {
    return GGlue::GetGlueIDTable(Table);
}

const QN::CFieldTypeHandler& ArmorClassHandler = QN::IDFieldHandler<&Glue<GGlue::EGlueIDTable::ArmorClasses>>;
const QN::CFieldTypeHandler& DamageClassHandler = QN::IDFieldHandler<&Glue<GGlue::EGlueIDTable::DamageClasses>>;

// Building flags read true only for "true" in any case after leading spaces
// (not other blanks).
void BuildingBoolFromText(void* value, const char* text) {
    // Stays false for null text, so the member is written in every case.
    bool result = false;
    if (text) {
        while (*text == ' ')
            ++text;
        result = true;
        // Compares one letter per step in both cases: for " True" the space is skipped, then T
        // matches 't' - 'a' + 'A'. A shorter text such as "tr" fails at its terminator and the
        // loop ends before reading past it. Only four letters are compared, so what follows them
        // has no influence.
        for (const char* word = "true"; *word && result; ++word, ++text)
            result = *text == *word || *text == *word - 'a' + 'A';
    }
    *static_cast<bool*>(value) = result;
}

// A copy of the general bool handler in which only the reading from text is replaced; the general
// handler itself stays unchanged for other classes.
const QN::CFieldTypeHandler BuildingBoolHandler = [] {
    QN::CFieldTypeHandler handler = QN::BoolFieldHandler;
    handler.FromText = &BuildingBoolFromText;
    return handler;
}();

CFieldInfo Int(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &QN::IntFieldHandler);
}

CFieldInfo Float(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &QN::FloatFieldHandler);
}

// Size 1 matches the single bool that BuildingBoolFromText writes; the four-byte helpers must not
// be used for such members.
CFieldInfo Bool(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 1, &BuildingBoolHandler);
}

// A vector is described by its own nested table, so its coordinates are separate elements below
// the given name.
CFieldInfo Position(const char* name, uint32_t offset) {
    return CFieldInfo::Embedded(name, offset, sizeof(C2DVector), EGL::GetPositionFieldTable());
}

CFieldInfo EntityType(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &EGL::EntityTypeFieldHandler);
}

// Callers receive only a pointer without a length, so the End entry must remain last in this and
// the other tables.
const CFieldInfo* BuilderSlotTable() {
    static const CFieldInfo table[] = {
        Position("Position", QN_FIELD_OFFSET(CBuilderSlot, position)),
        CFieldInfo::Member("Orientation", QN_FIELD_OFFSET(CBuilderSlot, orientation), 4, &EGL::AngleInDegreesType),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* WorkTaskListTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Start", QN_FIELD_OFFSET(CWorkTaskList, start), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Member("Work", QN_FIELD_OFFSET(CWorkTaskList, work), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Both coordinates must agree. The subtraction is done in double, so it adds no float rounding to
// the small differences being tested.
bool CornersEqual(const C2DVector& a, const C2DVector& b) {
    return std::fabs(static_cast<double>(a.x) - b.x) <= AngleTolerance &&
           std::fabs(static_cast<double>(a.y) - b.y) <= AngleTolerance;
}

// Null while no world is running; the build block methods then return without touching anything.
EGL::CGLELandscape* CurrentLandscape() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetLandscape() : nullptr;
}

}  // namespace

const CFieldInfo* CBuildBlockProperties::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEEntityProps), EGL::CGLEEntityProps::GetFieldTable()),
        Position("TerrainPos1", QN_FIELD_OFFSET(CBuildBlockProperties, terrainPos1)),
        Position("TerrainPos2", QN_FIELD_OFFSET(CBuildBlockProperties, terrainPos2)),
        CFieldInfo::End(),
    };
    return table;
}

// The angle is not reduced to one turn first: only the four values from 0 to 3 pi / 2 match, while
// -pi / 2 or 2 pi counts as a slanted orientation and gets the widened rectangle.
bool CBuildBlockProperties::IsRightAngle(float orientation) {
    constexpr double HalfPi = std::numbers::pi / 2.0;
    // Against the angles as the float orientation holds them: pi / 2 stored in a float is a right angle.
    for (int quarter = 0; quarter < 4; ++quarter) {
        // The rounding to float matters: pi / 2 as a float is about 4.4e-8 away from the double
        // value, far more than the tolerance, so a comparison with the double would reject it.
        const float right = static_cast<float>(quarter * HalfPi);
        if (std::fabs(static_cast<double>(orientation) - static_cast<double>(right)) <= AngleTolerance)
            return true;
    }
    return false;
}

// A rectangle without width still counts as a build block, since one differing coordinate is
// enough.
bool CBuildBlockProperties::HasBuildBlock() const {
    return !CornersEqual(terrainPos1, terrainPos2);
}

// At a right angle the first corner is returned as the file gives it, without sorting, so it need
// not be the smaller one in either coordinate.
C2DVector CBuildBlockProperties::GetBuildBlockLower(float orientation) const {
    if (IsRightAngle(orientation))
        return terrainPos1;
    // Sorting comes before widening so that the margin points outward whichever way the corners
    // were given. Corners (300, -200) and (-300, 200) give the low point (-300, -200) and,
    // widened, (-400, -300).
    const C2DVector low = terrainPos1.Min(terrainPos2);
    return {low.x - CellWidening, low.y - CellWidening};
}

C2DVector CBuildBlockProperties::GetBuildBlockUpper(float orientation) const {
    if (IsRightAngle(orientation))
        return terrainPos2;
    // The counterpart of the lower corner: the same corners give (300, 200) and, widened, (400,
    // 300). Both methods must be asked with the same orientation, or the two corners do not belong
    // together.
    const C2DVector high = terrainPos1.Max(terrainPos2);
    return {high.x + CellWidening, high.y + CellWidening};
}

// The corners stay in the entity's frame; position and angle are passed along for the landscape to
// place them.
void CBuildBlockProperties::SetBuildBlock(const EGL::CGLEEntity& entity) const {
    EGL::CGLELandscape* landscape = CurrentLandscape();
    if (!landscape || !HasBuildBlock())
        return;
    const float angle = entity.GetOrientation();
    landscape->SetBlockingRect(entity.GetPosition(), GetBuildBlockLower(angle), GetBuildBlockUpper(angle), angle,
                               BuildBlockBit);
}

// Computes the rectangle anew from the entity's present position and orientation. It must
// therefore run before the entity is moved or turned, and with the same props that set the block.
// Cells shared with another building lose the bit too, which is why an upgrade sets the
// successor's block again.
void CBuildBlockProperties::ClearBuildBlock(const EGL::CGLEEntity& entity) const {
    EGL::CGLELandscape* landscape = CurrentLandscape();
    if (!landscape || !HasBuildBlock())
        return;
    const float angle = entity.GetOrientation();
    landscape->ClearBlockingRect(entity.GetPosition(), GetBuildBlockLower(angle), GetBuildBlockUpper(angle), angle,
                                 BuildBlockBit);
}

// Takes the corners directly instead of through the two getters, so the margin for slanted
// orientations never reaches the terrain heights.
void CBuildBlockProperties::LevelBuildBlock(const EGL::CGLEEntity& entity) const {
    EGL::CGLELandscape* landscape = CurrentLandscape();
    if (!landscape || !HasBuildBlock())
        return;
    landscape->FlattenArea(entity.GetPosition(), terrainPos1, terrainPos2, entity.GetOrientation());
}

// The "BuilderSlot" entry describes a single slot, and the list handler applies that description
// to the elements of the vector.
const CFieldInfo* CGLBuildingConstructionProps::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("BuilderSlot", QN_FIELD_OFFSET(CGLBuildingConstructionProps, builderSlots),
                             sizeof(CBuilderSlot), BuilderSlotTable(), QN::GetVectorListHandler<CBuilderSlot>()),
        Int("Time", QN_FIELD_OFFSET(CGLBuildingConstructionProps, time)),
        CFieldInfo::Embedded("Cost", QN_FIELD_OFFSET(CGLBuildingConstructionProps, cost), sizeof(CResourceRecord),
                             CResourceRecord::GetFieldTable()),
        EntityType("ConstructionSite", QN_FIELD_OFFSET(CGLBuildingConstructionProps, constructionSite)),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CGLBuildingMilitaryProps::GetFieldTable() {
    static const CFieldInfo table[] = {
        Int("LeaderLimit", QN_FIELD_OFFSET(CGLBuildingMilitaryProps, leaderLimit)),
        Int("SoldierLimit", QN_FIELD_OFFSET(CGLBuildingMilitaryProps, soldierLimit)),
        CFieldInfo::Member("DamageClass", QN_FIELD_OFFSET(CGLBuildingMilitaryProps, damageClass), 4,
                           &DamageClassHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Shortens the rows of the next table only and is undefined right after it.
#define QN_BUILDING_OFFSET(member) QN_FIELD_OFFSET(CGLBuildingProps, member)

// The base entry brings in the build block table, which in turn brings in that of the engine's
// props. A new member needs a row here with the handler and size of its real type, because the
// offsets are used without any type check.
const CFieldInfo* CGLBuildingProps::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CBuildBlockProperties), CBuildBlockProperties::GetFieldTable()),
        Int("MaxWorkers", QN_BUILDING_OFFSET(maxWorkers)),
        Int("InitialMaxWorkers", QN_BUILDING_OFFSET(initialMaxWorkers)),
        Int("NumberOfAttractableDorvains", QN_BUILDING_OFFSET(numberOfAttractableDorvains)),
        Position("DoorPos", QN_BUILDING_OFFSET(doorPos)),
        Position("LeavePos", QN_BUILDING_OFFSET(leavePos)),
        EntityType("Worker", QN_BUILDING_OFFSET(worker)),
        CFieldInfo::Embedded("ConstructionInfo", QN_BUILDING_OFFSET(constructionInfo),
                             sizeof(CGLBuildingConstructionProps), CGLBuildingConstructionProps::GetFieldTable()),
        CFieldInfo::Member("BuildOn", QN_BUILDING_OFFSET(buildOn), 4, &EGL::EntityTypeFieldHandler,
                           QN::GetVectorListHandler<uint32_t>()),
        Bool("HideBase", QN_BUILDING_OFFSET(hideBase)),
        Bool("CanBeSold", QN_BUILDING_OFFSET(canBeSold)),
        Bool("IsWall", QN_BUILDING_OFFSET(isWall)),
        CFieldInfo::Embedded("Upgrade", QN_BUILDING_OFFSET(upgrade), sizeof(SUpgradeProps),
                             SUpgradeProps::GetFieldTable()),
        EntityType("UpgradeSite", QN_BUILDING_OFFSET(upgradeSite)),
        CFieldInfo::Member("ArmorClass", QN_BUILDING_OFFSET(armorClass), 4, &ArmorClassHandler),
        Int("ArmorAmount", QN_BUILDING_OFFSET(armorAmount)),
        CFieldInfo::Embedded("WorkTaskList", QN_BUILDING_OFFSET(workTaskList), sizeof(CWorkTaskList),
                             WorkTaskListTable(), QN::GetVectorListHandler<CWorkTaskList>()),
        CFieldInfo::Embedded("MilitaryInfo", QN_BUILDING_OFFSET(militaryInfo), sizeof(CGLBuildingMilitaryProps),
                             CGLBuildingMilitaryProps::GetFieldTable()),
        Float("CollapseTime", QN_BUILDING_OFFSET(collapseTime)),
        Bool("Convertible", QN_BUILDING_OFFSET(convertible)),
        CFieldInfo::Embedded("ModifyExploration", QN_BUILDING_OFFSET(modifyExploration), sizeof(SModifyProps),
                             SModifyProps::GetFieldTable()),
        CFieldInfo::Embedded("ModifyArmor", QN_BUILDING_OFFSET(modifyArmor), sizeof(SModifyProps),
                             SModifyProps::GetFieldTable()),
        Float("KegEffectFactor", QN_BUILDING_OFFSET(kegEffectFactor)),
        CFieldInfo::End(),
    };
    return table;
}

#undef QN_BUILDING_OFFSET

// An empty list matches nothing, so a type without entries answers false for every id.
bool CGLBuildingProps::IsBuildOnType(uint32_t entityType) const {
    return std::find(buildOn.begin(), buildOn.end(), entityType) != buildOn.end();
}

// The cast also gives null for a type whose props are of another class, including one that has
// only a build block. The queries below rely on this null to recognise types that are no
// buildings.
const CGLBuildingProps* GetBuildingPropsOfType(uint32_t entityType) {
    return dynamic_cast<const CGLBuildingProps*>(EGL::GetEntityTypeProps(entityType));
}

bool IsBuildingType(uint32_t entityType) {
    return GetBuildingPropsOfType(entityType) != nullptr;
}

// The answer 0 does not tell a type that is no building from a building whose upgrade record has
// category 0.
uint32_t GetUpgradeCategoryOfBuildingType(uint32_t entityType) {
    const CGLBuildingProps* props = GetBuildingPropsOfType(entityType);
    return props ? props->upgrade.category : 0;
}

bool HasBuildOnTypes(uint32_t entityType) {
    const CGLBuildingProps* props = GetBuildingPropsOfType(entityType);
    return props && !props->buildOn.empty();
}

bool IsBuildOnType(uint32_t buildingType, uint32_t entityType) {
    const CGLBuildingProps* props = GetBuildingPropsOfType(buildingType);
    return props && props->IsBuildOnType(entityType);
}

// A type that is no building has no entries either and so answers true. The category is looked up
// only for types with entries, where it makes village centres the exception.
bool SnapsToGrid(uint32_t entityType) {
    return !HasBuildOnTypes(entityType) || EGL::IsTypeInCategory(entityType, CategoryVillageCenter);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CBuildBlockProperties);
// Registered apart from its base, since it has a class id and a field table of its own.
QN_REGISTER_CLASS(GGL::CGLBuildingProps);
