/*
 * Builds the world the cannon tests share: its entity and effect types, the diplomacy of player 1
 * and the battle task list. Units differ by the queries they say yes to, which CQueryAnswers
 * provides from a list in its properties, and buildings differ by category. The constructor
 * registers the types in order of dependence, so that the cannon's properties can name the ball
 * and the list. The other methods place a linked cannon and foundation, and read or drive entities
 * by id, with a fixed answer where an entity no longer exists.
 */
#include "logic/behaviours/effects/CannonWorld.h"

#include "core/ClassFactory.h"
#include "core/Event.h"
#include "logic/behaviours/UnitPropsSupport.h"
#include "logic/behaviours/effects/AutoCannonBehavior.h"
#include "logic/behaviours/effects/AutoCannonBehaviorProps.h"
#include "logic/behaviours/effects/CannonBallEffect.h"
#include "logic/behaviours/effects/ProjectileEffectProps.h"
#include "logic/behaviours/effects/StaticCamouflageSlot.h"
#include "logic/behaviours/heroes/CannonBuilderBehavior.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/Effect.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/DiplomacyData.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/world/TestTypes.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace CannonTest {

// Answers true to the queries its props name.
class CQueryAnswersProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x7E57AC02;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    std::vector<uint32_t> yes;
};

class CQueryAnswers : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x7E57AC01;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Registers a handler only for the queries it answers, as the game's behaviours do. The props
    // are taken from the type: they may reach the behaviour after its handlers.
    void AddHandlers(uint32_t id) override {
        CGLEBehavior::AddHandlers(id);
        EGL::CGLEEntity* e = GetEntity();
        const EGL::CGLEEntityProps* type = e ? e->GetTypeProps() : nullptr;
        // A missing entity or type leaves the loop without a round, and so the behaviour without
        // handlers. A query that is not listed has no handler here and keeps the value its event
        // started with.
        for (size_t i = 0; type && i < type->GetBehaviorProps().size(); ++i) {
            const auto* answers = dynamic_cast<const CQueryAnswersProps*>(type->GetBehaviorProps()[i].get());
            // The handler's template id is 0 because the real ids are known only at run time; the
            // id passed to AddEventHandler decides which events arrive.
            for (size_t k = 0; answers && k < answers->yes.size(); ++k)
                e->AddEventHandler(answers->yes[k],
                                   new EGL::TEventHandler<0, QN::CEvent, CQueryAnswers>(this, &CQueryAnswers::OnQuery));
        }
    }
    static const QN::CFieldInfo* GetFieldTable() { return CGLEBehavior::GetFieldTable(); }

private:
    void OnQuery(QN::CEvent* event) {
        // An event of another class with a listed id is passed over without an answer.
        if (auto* query = dynamic_cast<EGL::CEventGetValueBool*>(event))
            query->SetValue(true);
    }
};

}  // namespace CannonTest

// Lets the behaviour be created from its ClassId. It stands at global scope with the full name,
// which is why the namespace is closed above and opened again below.
QN_REGISTER_CLASS(CannonTest::CQueryAnswers);

namespace CannonTest {

namespace {

// Carries nothing but the class identifier, by which a type can be recognised as a cannon
// foundation.
class CFoundationPropsDouble : public EGL::CGLEBehaviorProps {
public:
    uint32_t GetClassIdentifier() const override { return GGL::CCannonBuilderBehavior::FoundationPropsClass; }
};

// An empty list gives a person that answers none of these queries, as the worker does.
std::unique_ptr<EGL::CGLEEntityProps> Person(std::initializer_list<uint32_t> yes) {
    auto props = BehavioursTest::PersonProps(100);
    auto answers = BehavioursTest::Behavior<CQueryAnswersProps>(CQueryAnswers::ClassId);
    answers->yes = yes;
    props->AddBehaviorProps(std::move(answers));
    return props;
}

std::vector<std::string> Rows(int cells) {
    // The minimum of 3 leaves one open cell inside the walls. It is applied before the cast, so a
    // negative size cannot turn into a huge one. With 64, the first and last rows are all walls
    // and the others have 62 open cells between two walls.
    const size_t n = static_cast<size_t>(std::max(cells, 3));
    std::string open(n, '.');
    open.front() = open.back() = '#';
    std::vector<std::string> rows(n, open);
    rows.front() = rows.back() = std::string(n, '#');
    return rows;
}

const char* const Lists[] = {"TL_CANNON_BATTLE"};

}  // namespace

// The category ids must exist before the building types read them, and the ball type and task list
// before the cannon type refers to them by number.
CCannonWorld::CCannonWorld(int cells) : world(Rows(cells), std::vector<std::string>(std::begin(Lists), std::end(Lists))) {
    categories.reset(GGL::CreateEntityCategoryIDManager());
    MakeTaskLists();

    auto ball = std::make_unique<GGL::CCannonBallEffectProps>();
    ball->effectClass = GGL::CCannonBallEffect::ClassId;
    ball->speed = 1000.0f;
    ball->damage = 30;
    ball->radius = 200.0f;
    ballType = world.AddEffectType("FXTestBall", std::move(ball));

    // The lambda is called on the spot, so ballType is read now, after it was set above. The
    // properties are finished before AddType takes them over.
    cannonType = world.AddType("PV_TestAutoCannon", [&] {
        auto props = EntitiesTest::TestObjectProps();
        props->maxHealth = 500;
        auto cannon = BehavioursTest::Behavior<GGL::CAutoCannonBehaviorProps>(GGL::CAutoCannonBehavior::ClassId);
        cannon->maxAttackRange = 2000.0f;
        cannon->reloadTime = 1000;
        cannon->cannonBallEffectType = ballType;
        cannon->battleTaskList = world.Engine().GetTaskListMgr().GetTaskListID("TL_CANNON_BATTLE");
        props->AddBehaviorProps(std::move(cannon));
        return props;
    }());
    foundationType = world.AddType("PB_TestFoundation", [] {
        auto props = EntitiesTest::TestBuildingProps();
        props->maxHealth = 300;
        props->AddBehaviorProps(std::make_unique<CFoundationPropsDouble>());
        return props;
    }());
    leaderType = world.AddType("PU_TestLeader", Person({0x18004}));
    soldierType = world.AddType("PU_TestSoldier", Person({0x18005}));
    fighterType = world.AddType("PU_TestFighter", Person({0x18007}));
    workerType = world.AddType("PU_TestWorker", Person({}));
    battleWorkerType = world.AddType("PU_TestBattleWorker", Person({0x18007, 0x18009}));
    camouflagedLeaderType = world.AddType("PU_TestHiddenLeader", Person({0x18004, 0x16013}));
    // A null category leaves the building plain, which is what sets the house apart from the
    // barracks in a search.
    auto building = [](const GGL::CStaticCategoryID* category) {
        auto props = EntitiesTest::TestBuildingProps();
        if (category)
            props->categories.push_back(category->GetID());
        return props;
    };
    houseType = world.AddType("PB_TestHouse", building(nullptr));
    barracksType = world.AddType("PB_TestBarracks", building(&GGL::CategoryMilitary));
    wallType = world.AddType("PB_TestWall", building(&GGL::CategoryWall));
    hiddenRockType = world.AddType("XD_TestHiddenRock", [] {
        auto props = EntitiesTest::TestObjectProps();
        // The plain base properties are enough, as the slot behaviour is given no values beyond
        // its class.
        props->AddBehaviorProps(BehavioursTest::Behavior<EGL::CGLEBehaviorProps>(GGL::CStaticCamouflageSlot::ClassId));
        return props;
    }());

    // Only player 1's relations are set here. This fits the defaults of the helpers, which give
    // cannons to player 1 and other entities to player 2.
    world.SetDiplomacy(1, 2, GGL::DiplomacyHostile);
    world.SetDiplomacy(1, 3, GGL::DiplomacyFriendly);
    world.SetDiplomacy(1, 4, GGL::DiplomacyNeutral);
}

CCannonWorld::~CCannonWorld() {
    // Withdraws the published ids while the manager is still alive; the members are destroyed
    // after this body.
    GGL::PublishEntityCategoryIDs(nullptr);
}

// Kept apart from the constructor so that a test can register the list again after loading a save.
void CCannonWorld::MakeTaskLists() {
    BehavioursTest::AddList(world.Engine().GetTaskListMgr(), "TL_CANNON_BATTLE", {104, 96, 129, 110, 174, 175});
}

// Links the pair in both directions with two attachment types. Foundation() follows the link from
// the cannon, while the reverse link lets the foundation reach what stands on it. A failed
// creation aborts, because gtest's ASSERT macros cannot be used in a function that returns a
// value.
uint32_t CCannonWorld::Cannon(EGL::C2DVector at, int player) {
    const uint32_t foundation = world.Create(foundationType, at, player);
    const uint32_t cannon = world.Create(cannonType, at, player);
    EGL::CGLEEntity* f = Entity(foundation);
    EGL::CGLEEntity* c = Entity(cannon);
    if (!f || !c)
        std::abort();
    EGL::AttachEntity(&c->GetAttachable(), GGL::ATTACHMENT_TOP_ENTITY_FOUNDATION.GetID(), foundation, 0x1600C, 0);
    EGL::AttachEntity(&f->GetAttachable(), GGL::ATTACHMENT_FOUNDATION_TOP_ENTITY.GetID(), cannon, 0x1600B, 0);
    return cannon;
}

// The reference is good only while the cannon lives, so tests that expect its death check Entity()
// first. A missing entity or behaviour aborts instead of returning.
GGL::CAutoCannonBehavior& CCannonWorld::Behavior(uint32_t cannon) const {
    EGL::CGLEEntity* e = Entity(cannon);
    for (size_t i = 0; e && i < e->GetBehaviorCount(); ++i)
        if (auto* found = dynamic_cast<GGL::CAutoCannonBehavior*>(e->GetBehavior(i)))
            return *found;
    std::abort();
}

// Gives write access to the properties that all cannons of this world share. The cast is sound
// because the constructor created the object as non-const. Values a cannon may take over at its
// creation, such as numberOfShots, are best set before Cannon() is called.
GGL::CAutoCannonBehaviorProps& CCannonWorld::Props() const {
    const EGL::CGLEEntityProps* props = EGL::GetEntityTypeProps(cannonType);
    for (size_t i = 0; props && i < props->GetBehaviorProps().size(); ++i)
        if (auto* found = dynamic_cast<const GGL::CAutoCannonBehaviorProps*>(props->GetBehaviorProps()[i].get()))
            return const_cast<GGL::CAutoCannonBehaviorProps&>(*found);
    std::abort();
}

uint32_t CCannonWorld::Foundation(uint32_t cannon) const {
    EGL::CGLEEntity* e = Entity(cannon);
    return e ? EGL::GetFirst(e->GetAttachable().LinksToEntities(), GGL::ATTACHMENT_TOP_ENTITY_FOUNDATION.GetID()) : 0;
}

// A result of 0 can also mean that the cannon itself is gone, not just that it has no target.
uint32_t CCannonWorld::Target(uint32_t cannon) const {
    EGL::CGLEEntity* e = Entity(cannon);
    return e ? EGL::GetFirst(e->GetAttachable().LinksToEntities(), GGL::ATTACHMENT_ATTACKER_TARGET.GetID()) : 0;
}

// Only the task type is filled in, so this suits tasks without arguments. It answers -1 when the
// entity is gone, apart from the 0 and 1 that the tests expect from tasks.
int CCannonWorld::RunTask(uint32_t id, int taskId) {
    EGL::CGLETaskArgs task;
    task.taskType = static_cast<uint32_t>(taskId);
    EGL::CGLEEntity* e = Entity(id);
    return e ? e->ExecuteTask(task) : -1;
}

// The event lives on the stack and is handled during the call, so its effects can be checked right
// afterwards. An entity that is gone gets nothing.
void CCannonWorld::SendEntity(uint32_t id, uint32_t eventId, uint32_t entity) {
    EGL::CEvent1Entity event(eventId, entity);
    if (EGL::CGLEEntity* e = Entity(id))
        e->DispatchEvent(event);
}

int CCannonWorld::Effects(uint32_t type) const {
    int count = 0;
    EGL::CGLEEffectIterator all;
    // Walks through every live effect and compares types, so other effects running at the same
    // time do not disturb the count.
    while (all.Next())
        if (EGL::GetEffectByIDChecked(all.Current())->GetType() == type)
            ++count;
    return count;
}

}  // namespace CannonTest
