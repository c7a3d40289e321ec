#pragma once

#include "core/IDManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/BuildingServices.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/world/TestTypes.h"
#include "script/ScriptTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace EntitiesTest {

// Counts the events of one id an entity gets.
class CEventCounter : public EGL::IEventHandler {
public:
    explicit CEventCounter(int& count) : m_count(count) {}
    void Handle(QN::CEvent*) override { ++m_count; }

private:
    int& m_count;
};

// Records what buildings ask of the services that join later.
class CFakeBuildingServices : public GGL::IBuildingServices {
public:
    int32_t GetWeatherState() override { return weather; }
    float ApplyModifiers(int32_t, const GGL::CModifierRecord&, float value) override { return value * modifier; }
    void EnterAttraction(GGL::CBuilding&) override { ++entered; }
    void LeaveAttraction(GGL::CBuilding&) override { ++left; }
    void CancelResearch(GGL::CBuilding&) override { ++researchCancelled; }

    int32_t weather = 1;
    float modifier = 1.0f;
    int entered = 0;
    int left = 0;
    int researchCancelled = 0;
};

// A world of 64 x 64 cells for buildings made in code: the entity types
// "PU_Serf" (type 1) and "PB_GenericMine" (type 2) by name, rules published,
// and "GameCallback_OnBuildingConstructionComplete" counting its calls in the
// script global "completed".
class CBuildingWorld {
public:
    CBuildingWorld();
    ~CBuildingWorld();
    CBuildingWorld(const CBuildingWorld&) = delete;
    CBuildingWorld& operator=(const CBuildingWorld&) = delete;

    // A building type (class CBuilding, access category 3, MaxHealth 1000,
    // build block -300..300, blocking -200..200, approach (0, -400)); the props
    // stay changeable until the first building of the type is made.
    GGL::CGLBuildingProps& NewBuildingType(uint32_t& type);
    // A unit type (moving entity, access category 1) and an object type (access category 2).
    uint32_t UnitType();
    uint32_t ObjectType();

    uint32_t Create(uint32_t type, EGL::C2DVector position, uint32_t flags = 0, int player = 1,
                    float orientation = 0.0f);
    GGL::CBuilding& Building(uint32_t id);
    void Ticks(int turns);
    // Saves the world into the folder and loads it into a fresh world with the same types; false when refused.
    bool SaveAndReload(const char* folder);
    int Completed();
    uint8_t Cell(int32_t x, int32_t y);

    EGL::CGLEEntitiesProps* props = nullptr;
    GGL::CLogicProperties rules;
    CFakeBuildingServices services;
    QN::CIDManagerEx* typeIds = nullptr;
    QN::CIDManagerEx* attachmentIds = nullptr;
    EScr::CLuaState* script = nullptr;
    EGL::CGLEGameLogic* world = nullptr;

private:
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    uint32_t m_nextType = 3;
};

class BuildingWorld : public testing::Test {
protected:
    void SetUp() override { m_world = std::make_unique<CBuildingWorld>(); }
    void TearDown() override { m_world.reset(); }

    std::unique_ptr<CBuildingWorld> m_world;
};

}  // namespace EntitiesTest
