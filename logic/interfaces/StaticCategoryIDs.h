#pragma once

#include "logic/engine/StaticEntry.h"

#include <cstdint>

namespace QN {
class IIDManager;
class CIDManagerEx;
}

// The entity categories and armour classes that code names. A category's
// number is only known once the category id manager exists; code reads it
// from these records, never as a literal.
namespace GGL {

// Resolved from the entity-category id manager, adding the name when the
// manager does not know it.
class CStaticCategoryID final : public EGL::CStaticEntry {
public:
    explicit CStaticCategoryID(const char* name);
    void Resolve() override;
};

EGL::CStaticListEx& StaticCategoryList();

// The fifty categories in their fixed order: Headquarters is 1, ResourcePit 50.
inline constexpr int CategoryCount = 50;
extern const char* const CategoryNames[CategoryCount];

// A new entity-category id manager (owned by the caller, ended by Release):
// the fifty names first, in their fixed order, so that the numbers are the
// same in every build; then every static category record is resolved (a name
// outside the fifty takes the next free id). Published for the records while
// it lives (GetEntityCategoryIDs); its owner unpublishes it (null) before ending it.
QN::CIDManagerEx* CreateEntityCategoryIDManager();
void PublishEntityCategoryIDs(QN::IIDManager* manager);
QN::IIDManager* GetEntityCategoryIDs();

extern const CStaticCategoryID CategoryHeadquarters;
extern const CStaticCategoryID CategoryResidence;
extern const CStaticCategoryID CategoryFarm;
extern const CStaticCategoryID CategoryWorkplace;
extern const CStaticCategoryID CategoryMilitaryBuilding;
extern const CStaticCategoryID CategoryBarracks;
extern const CStaticCategoryID CategoryVillageCenter;
extern const CStaticCategoryID CategoryDefendableBuilding;
extern const CStaticCategoryID CategoryGoldSupplier;
extern const CStaticCategoryID CategoryStoneSupplier;
extern const CStaticCategoryID CategoryWoodSupplier;
extern const CStaticCategoryID CategoryClaySupplier;
extern const CStaticCategoryID CategoryIronSupplier;
extern const CStaticCategoryID CategorySulfurSupplier;
extern const CStaticCategoryID CategoryWall;
extern const CStaticCategoryID CategoryBridge;
extern const CStaticCategoryID CategorySerfConversionBuilding;
extern const CStaticCategoryID CategoryNeutralBridge;
extern const CStaticCategoryID CategoryThiefRefuge;
extern const CStaticCategoryID CategoryMilitary;
extern const CStaticCategoryID CategorySword;
extern const CStaticCategoryID CategoryBow;
extern const CStaticCategoryID CategorySpear;
extern const CStaticCategoryID CategoryCavalryLight;
extern const CStaticCategoryID CategoryCavalryHeavy;
extern const CStaticCategoryID CategoryCannon;
extern const CStaticCategoryID CategoryMelee;
extern const CStaticCategoryID CategoryRifle;
extern const CStaticCategoryID CategoryLongRange;
extern const CStaticCategoryID CategoryEvilLeader;
extern const CStaticCategoryID CategorySplashDamage;
extern const CStaticCategoryID CategoryLeader;
extern const CStaticCategoryID CategorySoldier;
extern const CStaticCategoryID CategoryHero;
extern const CStaticCategoryID CategoryHero1;
extern const CStaticCategoryID CategoryHero2;
extern const CStaticCategoryID CategoryHero3;
extern const CStaticCategoryID CategoryHero4;
extern const CStaticCategoryID CategoryHero5;
extern const CStaticCategoryID CategoryHero6;
extern const CStaticCategoryID CategoryHero7;
extern const CStaticCategoryID CategoryHero8;
extern const CStaticCategoryID CategoryHero10;
extern const CStaticCategoryID CategoryHero11;
extern const CStaticCategoryID CategorySerf;
extern const CStaticCategoryID CategoryWorker;
extern const CStaticCategoryID CategoryCoiner;
extern const CStaticCategoryID CategoryThief;
extern const CStaticCategoryID CategoryScout;
extern const CStaticCategoryID CategoryResourcePit;

// The seven armour classes, 1 "ArmorClassNone" to 7 "ArmorClassFur", in the
// order of the damage factor table.
inline constexpr int ArmorClassCount = 7;
extern const char* const ArmorClassNames[ArmorClassCount];
// A new id manager holding the seven names with their ids (owned by the caller, ended by Release).
QN::CIDManagerEx* CreateArmorClassIDManager();

// Entity types that the game's code names.
extern const EGL::CStaticEntityTypeID EntityTypeSerf;
extern const EGL::CStaticEntityTypeID EntityTypeGenericMine;
extern const EGL::CStaticEntityTypeID EntityTypeFarmer;
extern const EGL::CStaticEntityTypeID EntityTypeScholar;

}  // namespace GGL
