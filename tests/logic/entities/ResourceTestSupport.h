#pragma once

#include "BuildingTestSupport.h"

#include "core/IDManager.h"
#include "logic/entities/EntityProperties.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/interfaces/C2DVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace EntitiesTest {

// The building world with piles and trees: pile types of the pile class with
// the pile behaviour (and the tree behaviour for wood), tree types of
// CEntityProperties, and the effect types "FXDestroyTree", "FXTreeSummer" and
// "FXTreeWinter" by name.
class CResourceWorld : public CBuildingWorld {
public:
    static constexpr uint32_t Model1 = 11;
    static constexpr uint32_t Model2 = 12;

    CResourceWorld();
    ~CResourceWorld();

    // A pile type of the good with "Amount" and the models 10, 11, 12; build
    // block -100..100, no blocking of its own; "Radius" as given.
    uint32_t PileType(int32_t good, int32_t amount = 1, float radius = 200.0f, bool tree = false);
    // A tree type (access category 5) that turns into the pile type; models
    // 20, 21, 22 (fewer when asked); blocking -50..50.
    uint32_t TreeType(uint32_t pileType, uint32_t amount, int models = 3);
    // Amount 0 makes the pile from a plain creation record.
    uint32_t MakePile(uint32_t type, EGL::C2DVector at, uint32_t amount = 0, float orientation = 0.0f);
    GGL::CResourceDoodad* Pile(uint32_t id);
    // The types of the effects made so far, in store order.
    std::vector<uint32_t> Effects() const;

    QN::CIDManagerEx* effectIds = nullptr;
    uint32_t fxDestroyTree = 0;
    uint32_t fxSummer = 0;
    uint32_t fxWinter = 0;

private:
    uint32_t m_next = 100;
};

class ResourceWorld : public testing::Test {
protected:
    void SetUp() override { m_world = std::make_unique<CResourceWorld>(); }
    void TearDown() override { m_world.reset(); }

    std::unique_ptr<CResourceWorld> m_world;
};

}  // namespace EntitiesTest
