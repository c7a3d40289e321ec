/*
 * Runs research code against a real engine world while a fake supplies the game data around it. A
 * test adds technologies and entities through the fixture, sets turn, goods or upgrade types
 * directly on m_services, and reads finished research back from its researched list. The fake is
 * reached through a global pointer, so it is set last in set-up and cleared first in tear-down.
 */
#pragma once

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/ResourceRecord.h"
#include "logic/game/Technology.h"
#include "logic/game/TechnologyServices.h"
#include "logic/interfaces/EngineIDManagers.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace TechnologyTest {

// The game's research services with the technologies, the goods, the turn,
// the upgrade categories and the statistics of the test.
class CFakeTechnologyServices : public GGL::CGameTechnologyServices {
public:
    const GGL::STechnology* GetTechnology(uint32_t id) override {
        // Ids start at 1 and map to index id - 1: with two technologies, 1 and 2 are found, while
        // 0 and 3 give null. The pointer goes into the vector, so adding a technology can
        // invalidate it.
        return id >= 1 && id <= technologies.size() ? &technologies[id - 1] : nullptr;
    }
    // One more than the number stored, so a loop over id < count reaches the last id: two
    // technologies answer 3.
    uint32_t GetTechnologyCount() override { return static_cast<uint32_t>(technologies.size() + 1); }
    GGL::CResourceRecord* GetResources(int player) override {
        return player >= 1 && player <= 8 ? &resources[player] : nullptr;
    }
    uint32_t GetCurrentTurn() override { return turn; }
    void GetUpgradeCategoryTypes(int, uint32_t category, std::vector<uint32_t>& types) override {
        auto it = upgradeTypes.find(category);
        // Replaces whatever the caller's vector held; an unknown category leaves it empty.
        types = it != upgradeTypes.end() ? it->second : std::vector<uint32_t>{};
    }
    void AddResearchedTechnology(int player, uint32_t technology) override {
        researched.emplace_back(player, technology);
    }

    std::vector<GGL::STechnology> technologies;
    // Indexed by player number directly, so slot 0 stays unused and players 1 to 8 need nine
    // slots.
    GGL::CResourceRecord resources[9];
    uint32_t turn = 0;
    std::map<uint32_t, std::vector<uint32_t>> upgradeTypes;
    std::vector<std::pair<int, uint32_t>> researched;
};

// An engine world of 64 x 64 cells with players 1-8 and the entity types
// T_Hut and T_House (category C_Home) and T_Tower; the fake services set.
class TechnologyWorld : public testing::Test {
protected:
    void SetUp() override {
        m_hut = m_types->AddID("T_Hut", 0);
        m_house = m_types->AddID("T_House", 0);
        m_tower = m_types->AddID("T_Tower", 0);
        m_home = m_categories->AddID("C_Home", 0);
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories.get());
        m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());
        for (uint32_t type : {m_hut, m_house, m_tower}) {
            auto props = std::make_unique<EGL::CGLEEntityProps>();
            // The tower stays without a category, which gives tests a type that a search by C_Home
            // must not match.
            if (type != m_tower)
                props->categories.push_back(m_home);
            m_props->SetProps(type, std::move(props));
        }
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = m_props.get();
        m_world = EGL::CGLEGameLogic::Create(params);
        ASSERT_NE(m_world, nullptr);
        m_world->NewMap(64, 64);
        GGL::SetTechnologyServices(&m_services);
    }

    void TearDown() override {
        GGL::SetTechnologyServices(nullptr);
        // Tear-down also runs after the assertion in set-up has failed, when there is no world to
        // release. The release comes before the id tables are withdrawn and before m_props, which
        // the world was given as a raw pointer, is destroyed.
        if (m_world)
            EGL::IGLEGameLogic::Release(m_world);
        m_world = nullptr;
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
    }

    uint32_t Create(uint32_t type, int player) {
        EGL::CGLEEntityCreator creator;
        creator.type = type;
        creator.playerId = player;
        creator.position = {1000.0f, 1000.0f};
        return m_world->CreateEntity(creator, true);
    }

    // Appends a technology and answers its id.
    uint32_t AddTechnology(uint32_t category = 0, float seconds = 1.0f) {
        GGL::STechnology technology;
        technology.tecCategoryType = category;
        technology.timeToResearch = seconds;
        m_services.technologies.push_back(technology);
        // The size after the push is the new 1-based id, so the first technology gets 1.
        return static_cast<uint32_t>(m_services.technologies.size());
    }
    // The id must come from AddTechnology, as there is no range check. The reference is good only
    // until the next technology is added.
    GGL::STechnology& Technology(uint32_t id) { return m_services.technologies[id - 1]; }

    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories{QN::CIDManagerEx::Create()};
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    EGL::CGLEGameLogic* m_world = nullptr;
    CFakeTechnologyServices m_services;
    uint32_t m_hut = 0, m_house = 0, m_tower = 0, m_home = 0;
};

}  // namespace TechnologyTest
