/*
 * Times one area hit by player 1 on 200 units of player 2, in a game logic whose entity type and
 * damage classes are built by hand. The unit type has no behaviours, so one shared answer object
 * is attached to the units to reply to the queries about being hurt and about armour. Props,
 * damage table and answers are handed over by pointer and have to outlive the game logic, which is
 * released as the last step.
 */
#include "BenchRules.h"

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/game/DamageRule.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/glue/GoodsPropsMgr.h"
#include "logic/interfaces/EventValue.h"

#include <benchmark/benchmark.h>

#include <limits>
#include <memory>

namespace {

// Answers what the area damage asks: it can be hurt, armour class 1, armour 2.
struct CTargetAnswers {
    // The event id alone decides the cast, so an id must stay paired with the value class its
    // sender uses: bool for 0x18008, int for the other two. Other events are left untouched.
    void OnEvent(QN::CEvent* event) {
        switch (event->GetEventType()) {
        case 0x18008: static_cast<EGL::CEventGetValueBool*>(event)->SetValue(true); break;
        case 0x15020: static_cast<EGL::CEventGetValueInt*>(event)->SetValue(1); break;
        case 0x1503E: static_cast<EGL::CEventGetValueInt*>(event)->SetValue(2); break;
        default: break;
        }
    }
};

// An explosion of player 1 over 200 hostile units, with a damage-class factor and armour.
void BM_HurtEntitiesInArea200(benchmark::State& state) {
    QNBench::CMountedRules rules;
    QN::TReleasePtr<QN::CIDManagerEx> types(QN::CIDManagerEx::Create());
    QN::TReleasePtr<QN::CIDManagerEx> categories(QN::CIDManagerEx::Create());
    const uint32_t unit = types->AddID("PU_Unit", 0);
    EGL::CGLEEntitiesProps props(types.get(), categories.get());
    auto unitProps = std::make_unique<EGL::CGLEEntityProps>();
    unitProps->accessCategory = 1;
    // The same units are hit again in every iteration. With 2147483647 points against a base
    // damage of 10, they last through a long run and the number of targets stays at 200.
    unitProps->maxHealth = std::numeric_limits<int32_t>::max();
    props.SetProps(unit, std::move(unitProps));
    GGlue::CDamageClassLogicTable damageClasses;
    damageClasses.props.push_back(std::make_unique<GGL::CDamageClassProps>());
    damageClasses.props.push_back(std::make_unique<GGL::CDamageClassProps>());
    damageClasses.props[1]->factors[0] = 1.5f;
    GGL::SGameLogicInitData init;
    init.entitiesProps = &props;
    init.damageClassTable = &damageClasses;
    GGL::CGLGameLogic* logic = GGL::CGLGameLogic::Create(init);
    logic->GetEngine().NewMap(64, 64);
    // Only player 1's stance towards player 2 is set, as player 1 is the one who strikes.
    logic->GetPlayerManager().GetPlayer(1)->GetDiplomacy().SetState(2, GGL::DiplomacyHostile);
    CTargetAnswers answers;
    for (int i = 0; i < 200; ++i) {
        EGL::CGLEEntityCreator creator;
        creator.type = unit;
        creator.playerId = 2;
        // Twenty columns 30 apart and ten rows 60 apart span (2700, 2700) to (3270, 3240). The
        // farthest unit is about 424 from the centre, well inside the radius of 1000.
        creator.position = {static_cast<float>(2700 + (i % 20) * 30), static_cast<float>(2700 + (i / 20) * 60)};
        EGL::CGLEEntity* entity = EGL::GetEntityByID(logic->GetEngine().CreateEntity(creator, true));
        for (uint32_t id : {0x18008u, 0x15020u, 0x1503Eu})
            entity->AddEventHandler(id, new EGL::TEventHandler<0, QN::CEvent, CTargetAnswers>(
                                            &answers, &CTargetAnswers::OnEvent));
    }
    const EGL::C2DVector centre{3000.0f, 3000.0f};
    for (auto _ : state)
        GGL::HurtEntitiesInArea(nullptr, centre, 1000.0f, 10, 1, 1);
    state.SetItemsProcessed(state.iterations() * 200);
    logic->Release();
}
BENCHMARK(BM_HurtEntitiesInArea200);

}  // namespace
