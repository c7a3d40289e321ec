#pragma once

#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace GGL {

// The base of the battle behaviours of civilians (serfs, workers) that defend
// themselves where they were attacked. It keeps the territory centre (world
// units, saved as "TerritoryCenter"), which 0x11003 sets; the command target
// query (0x15021) answers the living command target (0 for none or a dead
// one), and the in-battle query (0x18009) answers true. The derived behaviour
// decides when the centre moves and when the unit is sent back to it.
class CCivilianBattleBehavior : public CBattleBehavior {
public:
    // The battle table, then "TerritoryCenter".
    static const QN::CFieldInfo* GetFieldTable();

    EGL::C2DVector territoryCenter;

protected:
    // Registers the territory centre, the command target query and the in-battle query.
    void AddCivilianHandlers(EGL::CGLEEntity& unit);
    // The position lies farther than the rules' "CivilianDefenseRadius" from the territory centre.
    bool IsOutsideTerritory(const EGL::C2DVector& position) const;
    // Whom an attack order on the entity strikes: a soldier's leader while it exists, else the entity.
    static EGL::CGLEEntity& AttackedInsteadOf(EGL::CGLEEntity& named);

private:
    void OnSetTerritoryCenter(QN::CEvent* event);
    void OnGetCommandTarget(QN::CEvent* event);
    void OnIsInBattle(QN::CEvent* event);
};

}  // namespace GGL
