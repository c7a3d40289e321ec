#pragma once

#include "core/Event.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityProps.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/C2DVector.h"
#include "script/ScriptTypes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace EntitiesTest {

// Notes each event as "<id hex> <fields>" (see the .cpp for the forms).
class CNoteLog : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override;
    std::vector<std::string> lines;
};

// A game logic on a 64 x 64 map with players 1-8, a script noting the game
// callbacks in "Calls", and logs of the global event poster and the trigger
// system. Entity types are added with their behaviour props before the first
// entity is made.
class WorkBuildingWorld : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A type of plain entities with the behaviour props (their "Class" set by the caller).
    uint32_t AddType(const char* name, std::unique_ptr<EGL::CGLEBehaviorProps> behavior,
                     std::vector<uint32_t> categories = {});
    // A building type (MaxHealth 1000, blocking -200..200, approach (0, -400))
    // with the behaviour props; its buildings are made finished.
    uint32_t AddBuildingType(const char* name, std::unique_ptr<EGL::CGLEBehaviorProps> behavior,
                             std::vector<uint32_t> categories = {});
    uint32_t Create(uint32_t type, EGL::C2DVector position, int player = 1);
    GGL::CPlayerStatus& Player(int player);
    // Trade resources of the rules; the players' trade managers are made anew from them.
    void SetTradeResource(int32_t good, float price, float min, float max, float inflation, float deflation,
                          float work);
    std::string Calls();
    void Send(uint32_t entity, uint32_t eventId);

    QNTest::TempDir m_dir;
    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories;
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    GGL::CGLGameLogic* m_logic = nullptr;
    EScr::CLuaState* m_lua = nullptr;
    CNoteLog m_posted;
    CNoteLog m_triggers;
};

}  // namespace EntitiesTest
