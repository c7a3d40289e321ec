/*
 * Translates entity types into the computer players' kinds and back, tells which building kind
 * recruits a leader type, and tests live entities for categories. The named types feed two tables:
 * one maps up to three types to a kind, the other gives a single type per kind. GetEntityKind goes
 * from an id through its entity to the type and falls back on the construction site test. Troop
 * types are matched by name instead, and the category tests all pass through IsInCategory.
 */
#include "ai/EntityKinds.h"

#include "core/IDManager.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/StaticCategoryIDs.h"


namespace GAI {

namespace {

using EGL::CStaticEntityTypeID;

// The computer players' named entity types, in their declaration order.
const CStaticEntityTypeID TypeSerf("PU_Serf");
const CStaticEntityTypeID TypeResourceTree("XD_ResourceTree");
// Resource, pit and mine are three separate kinds: "XD_Iron1" gives KindIron, "XD_IronPit1"
// KindIronPit and "PB_IronMine1" KindIronMine.
const CStaticEntityTypeID TypeIron("XD_Iron1");
const CStaticEntityTypeID TypeIronPit("XD_IronPit1");
const CStaticEntityTypeID TypeSulfur("XD_Sulfur1");
const CStaticEntityTypeID TypeSulfurPit("XD_SulfurPit1");
const CStaticEntityTypeID TypeStone("XD_Stone1");
const CStaticEntityTypeID TypeStonePit("XD_StonePit1");
const CStaticEntityTypeID TypeClay("XD_Clay1");
const CStaticEntityTypeID TypeClayPit("XD_ClayPit1");
// A type declared here has no effect until KindRows points to it; to be answered for its kind it
// needs a row in TypesOfKinds as well.
const CStaticEntityTypeID TypeAlchemist1("PB_Alchemist1");
const CStaticEntityTypeID TypeAlchemist2("PB_Alchemist2");
const CStaticEntityTypeID TypeArchery1("PB_Archery1");
const CStaticEntityTypeID TypeArchery2("PB_Archery2");
const CStaticEntityTypeID TypeBank1("PB_Bank1");
const CStaticEntityTypeID TypeBank2("PB_Bank2");
const CStaticEntityTypeID TypeBarracks1("PB_Barracks1");
const CStaticEntityTypeID TypeBarracks2("PB_Barracks2");
const CStaticEntityTypeID TypeBlacksmith1("PB_Blacksmith1");
const CStaticEntityTypeID TypeBlacksmith2("PB_Blacksmith2");
const CStaticEntityTypeID TypeBlacksmith3("PB_Blacksmith3");
const CStaticEntityTypeID TypeBrickworks1("PB_Brickworks1");
const CStaticEntityTypeID TypeBrickworks2("PB_Brickworks2");
const CStaticEntityTypeID TypeFarm1("PB_Farm1");
const CStaticEntityTypeID TypeFarm2("PB_Farm2");
const CStaticEntityTypeID TypeFarm3("PB_Farm3");
const CStaticEntityTypeID TypeFoundry1("PB_Foundry1");
const CStaticEntityTypeID TypeFoundry2("PB_Foundry2");
const CStaticEntityTypeID TypeMarket1("PB_Market1");
const CStaticEntityTypeID TypeMarket2("PB_Market2");
const CStaticEntityTypeID TypeMonastery1("PB_Monastery1");
const CStaticEntityTypeID TypeMonastery2("PB_Monastery2");
const CStaticEntityTypeID TypeMonastery3("PB_Monastery3");
const CStaticEntityTypeID TypeResidence1("PB_Residence1");
const CStaticEntityTypeID TypeResidence2("PB_Residence2");
const CStaticEntityTypeID TypeResidence3("PB_Residence3");
const CStaticEntityTypeID TypeSawmill1("PB_Sawmill1");
const CStaticEntityTypeID TypeSawmill2("PB_Sawmill2");
const CStaticEntityTypeID TypeStable1("PB_Stable1");
const CStaticEntityTypeID TypeStable2("PB_Stable2");
const CStaticEntityTypeID TypeStoneMason1("PB_StoneMason1");
const CStaticEntityTypeID TypeStoneMason2("PB_StoneMason2");
const CStaticEntityTypeID TypeTower1("PB_Tower1");
const CStaticEntityTypeID TypeTower2("PB_Tower2");
const CStaticEntityTypeID TypeTower3("PB_Tower3");
const CStaticEntityTypeID TypeUniversity1("PB_University1");
const CStaticEntityTypeID TypeUniversity2("PB_University2");
const CStaticEntityTypeID TypeVillageCenter1("PB_VillageCenter1");
const CStaticEntityTypeID TypeVillageCenter2("PB_VillageCenter2");
const CStaticEntityTypeID TypeVillageCenter3("PB_VillageCenter3");
const CStaticEntityTypeID TypeIronMine1("PB_IronMine1");
const CStaticEntityTypeID TypeIronMine2("PB_IronMine2");
const CStaticEntityTypeID TypeIronMine3("PB_IronMine3");
const CStaticEntityTypeID TypeStoneMine1("PB_StoneMine1");
const CStaticEntityTypeID TypeStoneMine2("PB_StoneMine2");
const CStaticEntityTypeID TypeStoneMine3("PB_StoneMine3");
const CStaticEntityTypeID TypeSulfurMine1("PB_SulfurMine1");
const CStaticEntityTypeID TypeSulfurMine2("PB_SulfurMine2");
const CStaticEntityTypeID TypeSulfurMine3("PB_SulfurMine3");
const CStaticEntityTypeID TypeClayMine1("PB_ClayMine1");
const CStaticEntityTypeID TypeClayMine2("PB_ClayMine2");
const CStaticEntityTypeID TypeClayMine3("PB_ClayMine3");

// Up to three types a row; the rest of the row is null.
struct SKindRow {
    int32_t kind;
    // Addresses instead of ids, so the tables can be built before any id is asked for; GetID is
    // called at the lookup. A kind with a fourth type needs a larger array here.
    const CStaticEntityTypeID* types[3];
};

// "XD_ResourceTree" and the markets are named but belong to no kind.
const SKindRow KindRows[] = {
    {KindIron, {&TypeIron}},
    {KindIronPit, {&TypeIronPit}},
    {KindSulfur, {&TypeSulfur}},
    {KindSulfurPit, {&TypeSulfurPit}},
    {KindStone, {&TypeStone}},
    {KindStonePit, {&TypeStonePit}},
    {KindClay, {&TypeClay}},
    {KindClayPit, {&TypeClayPit}},
    {KindSerf, {&TypeSerf}},
    {KindBarracks, {&TypeBarracks1, &TypeBarracks2}},
    {KindStable, {&TypeStable1, &TypeStable2}},
    {KindArchery, {&TypeArchery1, &TypeArchery2}},
    {KindFoundry, {&TypeFoundry1, &TypeFoundry2}},
    {KindFarm, {&TypeFarm1, &TypeFarm2, &TypeFarm3}},
    {KindResidence, {&TypeResidence1, &TypeResidence2, &TypeResidence3}},
    {KindMonastery, {&TypeMonastery1, &TypeMonastery2, &TypeMonastery3}},
    {KindTower, {&TypeTower1, &TypeTower2, &TypeTower3}},
    {KindSawmill, {&TypeSawmill1, &TypeSawmill2}},
    {KindBrickworks, {&TypeBrickworks1, &TypeBrickworks2}},
    {KindUniversity, {&TypeUniversity1, &TypeUniversity2}},
    {KindBank, {&TypeBank1, &TypeBank2}},
    {KindBlacksmith, {&TypeBlacksmith1, &TypeBlacksmith2, &TypeBlacksmith3}},
    {KindStoneMason, {&TypeStoneMason1, &TypeStoneMason2}},
    {KindAlchemist, {&TypeAlchemist1, &TypeAlchemist2}},
    {KindVillageCenter, {&TypeVillageCenter1, &TypeVillageCenter2, &TypeVillageCenter3}},
    {KindIronMine, {&TypeIronMine1, &TypeIronMine2, &TypeIronMine3}},
    {KindSulfurMine, {&TypeSulfurMine1, &TypeSulfurMine2, &TypeSulfurMine3}},
    {KindStoneMine, {&TypeStoneMine1, &TypeStoneMine2, &TypeStoneMine3}},
    {KindClayMine, {&TypeClayMine1, &TypeClayMine2, &TypeClayMine3}},
};

// The way back from a kind is not the inverse of KindRows: "PB_Farm3" gives KindFarm, but KindFarm
// gives "PB_Farm1".
struct STypeOfKind {
    int32_t kind;
    const CStaticEntityTypeID* type;
};

// The one type answered per kind; kind 9 answers a plain number instead.
const STypeOfKind TypesOfKinds[] = {
    {KindIron, &TypeIron},
    {KindIronPit, &TypeIronPit},
    {KindSulfur, &TypeSulfur},
    {KindSulfurPit, &TypeSulfurPit},
    {KindStone, &TypeStone},
    {KindStonePit, &TypeStonePit},
    {KindClay, &TypeClay},
    {KindClayPit, &TypeClayPit},
    {KindSerf, &TypeSerf},
    {KindBarracks, &TypeBarracks1},
    {KindStable, &TypeStable1},
    {KindArchery, &TypeArchery1},
    {KindFoundry, &TypeFoundry1},
    {KindFarm, &TypeFarm1},
    {KindResidence, &TypeResidence1},
    {KindUniversity, &TypeUniversity1},
    {KindBank, &TypeBank1},
    {KindBlacksmith, &TypeBlacksmith1},
    {KindStoneMason, &TypeStoneMason1},
    {KindAlchemist, &TypeAlchemist1},
    {KindVillageCenter, &TypeVillageCenter1},
    {KindSulfurMine, &TypeSulfurMine1},
    {KindStoneMine, &TypeStoneMine1},
};

// Fixed in the code, whereas the answers for the other kinds come from the GetID of a named type.
constexpr int32_t WoodTypeNumber = 14;

// Up to four names a row; the rest of the row is null.
struct STroopRow {
    int32_t troopKind;
    // Plain text that GetTroopKind looks up in the current type table. The barracks row fills the
    // array, so a fifth name there needs a larger size.
    const char* names[4];
};

// Leader types by name, tested in this order; every other type is recruited
// at a foundry.
const STroopRow TroopRows[] = {
    {KindBarracks, {"LeaderSword", "LeaderPoleArm", "LeaderBarbarian", "BlackKnightLeaderMace1"}},
    {KindArchery, {"LeaderBow", "LeaderRifle"}},
    {KindStable, {"LeaderCavalry", "LeaderHeavyCavalry"}},
};


}  // namespace

// Scans the rows until a type's id matches; each type stands in one row, so the order of the rows
// doesn't affect the answer. Type 0 is turned away first, as it would otherwise match any named
// type whose id came back as 0.
int32_t GetKindOfType(uint32_t entityType) {
    if (entityType == 0)
        return KindNone;
    for (const SKindRow& row : KindRows)
        for (const CStaticEntityTypeID* type : row.types)
            if (type && type->GetID() == entityType)
                return row.kind;
    return KindNone;
}

// The type is asked first: a construction site whose type is in KindRows gets that kind, and
// KindConstructionSite is only the answer for a type without one.
int32_t GetEntityKind(uint32_t entityId) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(entityId);
    if (!entity)
        return KindNone;
    const int32_t kind = GetKindOfType(entity->GetType());
    if (kind != KindNone)
        return kind;
    return GGL::CConstructionSite::FromEntity(entity) ? KindConstructionSite : KindNone;
}

bool IsSerf(uint32_t entityId) {
    return GetEntityKind(entityId) == KindSerf;
}

// Callers must be ready for -1: some kinds that GetKindOfType can answer, such as KindMonastery
// and KindTower, have no row in TypesOfKinds.
int32_t GetTypeOfKind(int32_t kind) {
    if (kind == KindWood)
        return WoodTypeNumber;
    for (const STypeOfKind& row : TypesOfKinds)
        if (row.kind == kind)
            return static_cast<int32_t>(row.type->GetID());
    return -1;
}

// A type with a name gets an answer even if it is no leader, because KindFoundry is what remains;
// the function suits leader types only. For the id of "LeaderRifle" the four barracks names fail,
// then the second archery name matches and KindArchery is returned.
int32_t GetTroopKind(uint32_t entityType) {
    // Looked up at each call: the table is the one of the loaded types.
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    // The pointer is tested before the name is asked for; a type without a name in the table ends
    // with -1 and not as a foundry troop.
    if (!types || entityType == 0 || !types->GetNameByID(entityType))
        return -1;
    for (const STroopRow& row : TroopRows)
        for (const char* name : row.names)
            if (name && types->GetIDByName(name) == entityType)
                return row.troopKind;
    return KindFoundry;
}

// The entity is tested before it is used, so an id without one gives false. Category 0 does too,
// whatever the entity would say; UnitClassOf makes all its category tests through here.
bool IsInCategory(uint32_t entityId, uint32_t category) {
    const EGL::CGLEEntity* entity = EGL::GetEntityByID(entityId);
    return entity && category != 0 && entity->IsInCategory(category);
}

// Here and in the three tests below, false can also mean that the id has no entity.
bool IsWall(uint32_t entityId) {
    return IsInCategory(entityId, GGL::CategoryWall);
}

bool IsBridge(uint32_t entityId) {
    return IsInCategory(entityId, GGL::CategoryBridge);
}

bool IsEvilLeader(uint32_t entityId) {
    return IsInCategory(entityId, GGL::CategoryEvilLeader);
}

// Tells cannons from bows, which share unit class 2 in UnitClassOf.
bool IsCannon(uint32_t entityId) {
    return IsInCategory(entityId, GGL::CategoryCannon);
}

}  // namespace GAI
