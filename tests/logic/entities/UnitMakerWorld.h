#pragma once

#include "support/TempDir.h"

#include "core/Event.h"
#include "core/IDManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/interfaces/C2DVector.h"
#include "script/ScriptTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace GGL {
class CGLGameLogic;
class CPlayerStatus;
}  // namespace GGL

namespace EGL {
class CGLEEntity;
class CGLEGameLogic;
}  // namespace EGL

namespace EntitiesTest {

// What the global event poster carried: "<event hex> <player>" for player
// events, "<event hex> <player> <good> <value>" for missing goods.
class CFeedbackLog : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override;
    std::vector<std::string> lines;
};

// A game logic on a 64 x 64 map with players 1-8 for the buildings that make
// units and for camps. Task lists (each one idle task): "TL_TRAIN_A/B/C",
// "TL_LEAVE", "TL_SOLDIER_LEAVE_BARRACKS", "TL_LEAVE_FOUNDRY", "TL_CAST",
// "TL_IDLE". The script notes "GameCallback_OnCannonConstructionComplete" as
// "a,b;" in "Calls". Entity types are made by the test before its first entity.
class CUnitMakerWorld {
public:
    CUnitMakerWorld();
    ~CUnitMakerWorld();
    CUnitMakerWorld(const CUnitMakerWorld&) = delete;
    CUnitMakerWorld& operator=(const CUnitMakerWorld&) = delete;

    // A type with the props; its number by name.
    uint32_t AddType(const char* name, std::unique_ptr<EGL::CGLEEntityProps> props);
    uint32_t TaskList(const char* name) const;
    uint32_t Create(uint32_t type, EGL::C2DVector position, int player = 1, float orientation = 0.0f);
    EGL::CGLEEntity* Entity(uint32_t id) const;
    GGL::CPlayerStatus& Player(int player);
    std::string Calls();
    void Ticks(int turns);
    uint32_t Checksum();
    // Saves the game and loads it into a fresh game logic; false when refused.
    bool SaveAndReload();

    CFeedbackLog posted;
    GGL::CGLGameLogic* game = nullptr;
    EGL::CGLEGameLogic* world = nullptr;

private:
    void MakeGame();

    QNTest::TempDir m_dir;
    QN::CIDManagerEx* m_types = nullptr;
    QN::CIDManagerEx* m_taskLists = nullptr;
    QN::CIDManagerEx* m_categories = nullptr;
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    EScr::CLuaState* m_script = nullptr;
};

template <class T>
T* BehaviorOf(EGL::CGLEEntity* entity);

}  // namespace EntitiesTest

#include "logic/engine/Entity.h"

namespace EntitiesTest {

// The entity's behaviour of the class; null when it has none.
template <class T>
T* BehaviorOf(EGL::CGLEEntity* entity) {
    for (size_t i = 0; entity && i < entity->GetBehaviorCount(); ++i)
        if (auto* behavior = dynamic_cast<T*>(entity->GetBehavior(i)))
            return behavior;
    return nullptr;
}

}  // namespace EntitiesTest
