#pragma once

#include "logic/engine/EditingInterfaces.h"
#include "logic/engine/GLEEntitiesEditing.h"
#include "logic/engine/GLETerrainEditing.h"
#include "logic/engine/GLEWaterEditing.h"

namespace EGL {

// The editing bundle of the world: the entities, terrain and water editors.
class CGLEEditingInterfaces final : public IGLEEditingInterfacesEx {
public:
    IGLEEntitiesEditing* GetEntitiesEditing() override { return &m_entities; }
    IGLETerrainEditing* GetTerrainEditing() override { return &m_terrain; }
    IGLEWaterEditing* GetWaterEditing() override { return &m_water; }
    void Release() override { delete this; }

private:
    CGLEEntitiesEditing m_entities;
    CGLETerrainEditing m_terrain;
    CGLEWaterEditing m_water;
};

}  // namespace EGL
