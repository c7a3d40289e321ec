/*
 * Gives entity categories their numbers and defines the constants through which game code refers
 * to them. While static objects are built, each category constant only enters itself in
 * StaticCategoryList, as there is no manager yet. CreateEntityCategoryIDManager later makes the
 * manager, adds the names in a fixed order, publishes it and lets every listed constant look up
 * its number. Armor classes get a manager of their own, filled by RegisterArmorClasses.
 */
#include "logic/game/StaticGameIDs.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include "core/IDManager.h"

namespace GGL {

namespace {

// The manager that Resolve asks. It is not owned here: this code stores and hands out the pointer
// but never deletes it.
QN::IIDManager* g_categoryIds = nullptr;

}  // namespace

// The position in this table decides a category's number, so inserting or moving a name renumbers
// those after it. The number of names has to match CategoryCount: too many do not compile, and too
// few leave null pointers at the end, which would be passed to AddID.
const char* const CategoryNames[CategoryCount] = {
    "Headquarters", "Residence", "Farm", "Workplace", "MilitaryBuilding", "Barracks", "VillageCenter",
    "DefendableBuilding", "GoldSupplier", "StoneSupplier", "WoodSupplier", "ClaySupplier", "IronSupplier",
    "SulfurSupplier", "Wall", "Bridge", "SerfConversionBuilding", "NeutralBridge", "ThiefRefuge", "Military",
    "Sword", "Bow", "Spear", "CavalryLight", "CavalryHeavy", "Cannon", "Melee", "Rifle", "LongRange",
    "EvilLeader", "SplashDamage", "Leader", "Soldier", "Hero", "Hero1", "Hero2", "Hero3", "Hero4", "Hero5",
    "Hero6", "Hero7", "Hero8", "Hero10", "Hero11", "Serf", "Worker", "Coiner", "Thief", "Scout", "ResourcePit",
};

// Follows the order of the fixed armor class numbers, with index 0 holding number 1:
// ArmorClassIron is at index 3 and has number 4. Keep both in step.
const char* const ArmorClassNames[ArmorClassCount] = {
    "ArmorClassNone", "ArmorClassJerkin", "ArmorClassLeather", "ArmorClassIron",
    "ArmorClassFortification", "ArmorClassHero", "ArmorClassFur",
};

// Only the entry is listed here; its number is set by Resolve, so code that runs during static
// initialisation must not rely on it.
CStaticCategoryID::CStaticCategoryID(const char* name) : EGL::CStaticEntry(name) {
    StaticCategoryList().Add(this);
}

// Without a published manager the entry resolves to 0. Otherwise the lookup is by name, so a
// constant's text must match its CategoryNames entry exactly; a name absent there would first be
// added here, outside the fixed order.
void CStaticCategoryID::Resolve() {
    SetResolvedID(g_categoryIds ? g_categoryIds->AddID(GetName(), 0) : 0);
}

// The list is created on first use. Constants in other source files may be built before this
// file's own statics, and a plain global list might not exist yet when they add themselves.
EGL::CStaticListEx& StaticCategoryList() {
    static EGL::CStaticListEx list;
    return list;
}

QN::CIDManagerEx* CreateEntityCategoryIDManager() {
    QN::CIDManagerEx* manager = QN::CIDManagerEx::Create();
    // The numbers come from this fixed order, not from the order in which
    // static initialisers happened to run.
    for (const char* name : CategoryNames)
        manager->AddID(name, 0);
    // Has to come before ResolveAll, because each entry's Resolve reads this pointer and would
    // otherwise store 0.
    g_categoryIds = manager;
    StaticCategoryList().ResolveAll();
    return manager;
}

// Only swaps the pointer; constants that are already resolved keep their numbers until their
// Resolve runs again.
void PublishEntityCategoryIDs(QN::IIDManager* manager) {
    g_categoryIds = manager;
}

QN::IIDManager* GetEntityCategoryIDs() {
    return g_categoryIds;
}

QN::CIDManagerEx* CreateArmorClassIDManager() {
    QN::CIDManagerEx* manager = QN::CIDManagerEx::Create();
    // The manager is passed on directly and not stored here, so the caller's pointer is the one to
    // keep.
    RegisterArmorClasses(manager);
    return manager;
}

// These globals stay in the list for the whole run, which holds because they live until the
// program ends. A new category needs both a constant here and its name in CategoryNames.
const CStaticCategoryID CategoryHeadquarters("Headquarters");
const CStaticCategoryID CategoryResidence("Residence");
const CStaticCategoryID CategoryFarm("Farm");
const CStaticCategoryID CategoryWorkplace("Workplace");
const CStaticCategoryID CategoryMilitaryBuilding("MilitaryBuilding");
const CStaticCategoryID CategoryBarracks("Barracks");
const CStaticCategoryID CategoryVillageCenter("VillageCenter");
const CStaticCategoryID CategoryDefendableBuilding("DefendableBuilding");
const CStaticCategoryID CategoryGoldSupplier("GoldSupplier");
const CStaticCategoryID CategoryStoneSupplier("StoneSupplier");
const CStaticCategoryID CategoryWoodSupplier("WoodSupplier");
const CStaticCategoryID CategoryClaySupplier("ClaySupplier");
const CStaticCategoryID CategoryIronSupplier("IronSupplier");
const CStaticCategoryID CategorySulfurSupplier("SulfurSupplier");
const CStaticCategoryID CategoryWall("Wall");
const CStaticCategoryID CategoryBridge("Bridge");
const CStaticCategoryID CategorySerfConversionBuilding("SerfConversionBuilding");
const CStaticCategoryID CategoryNeutralBridge("NeutralBridge");
const CStaticCategoryID CategoryThiefRefuge("ThiefRefuge");
const CStaticCategoryID CategoryMilitary("Military");
const CStaticCategoryID CategorySword("Sword");
const CStaticCategoryID CategoryBow("Bow");
const CStaticCategoryID CategorySpear("Spear");
const CStaticCategoryID CategoryCavalryLight("CavalryLight");
const CStaticCategoryID CategoryCavalryHeavy("CavalryHeavy");
const CStaticCategoryID CategoryCannon("Cannon");
const CStaticCategoryID CategoryMelee("Melee");
const CStaticCategoryID CategoryRifle("Rifle");
const CStaticCategoryID CategoryLongRange("LongRange");
const CStaticCategoryID CategoryEvilLeader("EvilLeader");
const CStaticCategoryID CategorySplashDamage("SplashDamage");
const CStaticCategoryID CategoryLeader("Leader");
const CStaticCategoryID CategorySoldier("Soldier");
const CStaticCategoryID CategoryHero("Hero");
const CStaticCategoryID CategoryHero1("Hero1");
const CStaticCategoryID CategoryHero2("Hero2");
const CStaticCategoryID CategoryHero3("Hero3");
const CStaticCategoryID CategoryHero4("Hero4");
const CStaticCategoryID CategoryHero5("Hero5");
const CStaticCategoryID CategoryHero6("Hero6");
const CStaticCategoryID CategoryHero7("Hero7");
const CStaticCategoryID CategoryHero8("Hero8");
const CStaticCategoryID CategoryHero10("Hero10");
const CStaticCategoryID CategoryHero11("Hero11");
const CStaticCategoryID CategorySerf("Serf");
const CStaticCategoryID CategoryWorker("Worker");
const CStaticCategoryID CategoryCoiner("Coiner");
const CStaticCategoryID CategoryThief("Thief");
const CStaticCategoryID CategoryScout("Scout");
const CStaticCategoryID CategoryResourcePit("ResourcePit");

// Entity types are named constants as well but belong to another class, so the category list and
// its numbering do not touch them.
const EGL::CStaticEntityTypeID EntityTypeSerf("PU_Serf");
const EGL::CStaticEntityTypeID EntityTypeGenericMine("PB_GenericMine");
const EGL::CStaticEntityTypeID EntityTypeFarmer("PU_Farmer");
const EGL::CStaticEntityTypeID EntityTypeScholar("PU_Scholar");

}  // namespace GGL
