/*
 * Builds the world the person-unit tests run in, with shortcuts for making units, scripting their
 * answers and recording their events. SetUp extends the base world with fake services, rules,
 * entity categories and head sets, all reached through global publishing functions, and TearDown
 * withdraws them. A test files a type first, creates units of it, and then handles the units by
 * id; handlers added to a unit decide what it answers.
 */
#include "DorvainTestSupport.h"

#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/DorvainProps.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"

namespace EntitiesTest {

void DorvainWorld::SetUp() {
    EntitiesWorld::SetUp();
    GGL::SetDorvainServices(&m_services);
    GGL::PublishedAccessors().logicProperties = &m_rules;
    m_categories = GGL::CreateEntityCategoryIDManager();
    GGL::PublishEntityCategoryIDs(m_categories);
    // Set 0 stays empty. Set 1 has four entries, of which entry 0 has model 0 and entries 1 to 3
    // have the models 11 to 13.
    m_heads.headSets.resize(2);
    m_heads.headSets[1].heads = {0, 1, 2, 3};
    m_heads.headSets[1].models = {0, 11, 12, 13};
    m_heads.headRecords = {{0, 0}, {1, 1}, {1, 2}, {1, 3}};
    m_heads.hatRecords = {{0, 0}};
    m_heads.ready = true;
    GGL::PublishedAccessors().headSetTable = &m_heads;
}

// Services and categories stay published until the base has released the world, so they are still
// there while its entities go away.
void DorvainWorld::TearDown() {
    GGL::PublishedAccessors().headSetTable = nullptr;
    GGL::PublishedAccessors().logicProperties = nullptr;
    EntitiesWorld::TearDown();
    GGL::PublishEntityCategoryIDs(nullptr);
    m_categories->Release();
    GGL::SetDorvainServices(nullptr);
}

uint32_t DorvainWorld::DorvainType(const std::function<void(GGL::CGLDorvainProps&)>& setup) {
    auto props = std::make_unique<GGL::CGLDorvainProps>();
    props->entityClass = GGL::CDorvain::ClassId;
    props->accessCategory = 1;
    props->maxHealth = 100;
    // Runs after the defaults are set, so a test can override them, such as a maxHealth other than
    // 100.
    if (setup)
        setup(*props);
    // UnitType draws from the same counter, so types of both kinds can live in one world without
    // sharing a number.
    const uint32_t type = m_nextType++;
    m_props.SetProps(type, std::move(props));
    return type;
}

uint32_t DorvainWorld::CreateUnit(uint32_t type, EGL::C2DVector position, int32_t headIndex, int player) {
    GGL::CGLDorvainCreator creator;
    creator.type = type;
    creator.playerId = player;
    creator.position = position;
    creator.headIndex = headIndex;
    return m_world->CreateEntity(creator, true);
}

GGL::CDorvain& DorvainWorld::Dorvain(uint32_t id) {
    auto* unit = GGL::CDorvain::FromEntity(EGL::GetEntityByID(id));
    EXPECT_NE(unit, nullptr) << id;
    return *unit;
}

void DorvainWorld::AnswerBool(uint32_t id, uint32_t eventId, bool value) {
    // The value is copied into the handler, which outlives this call. An event of the same id but
    // another class is ignored.
    Dorvain(id).AddEventHandler(eventId, new CFunctionHandler([value](QN::CEvent* event) {
        if (auto* query = dynamic_cast<EGL::CEventGetValueBool*>(event))
            query->SetValue(value);
    }));
}

void DorvainWorld::AnswerInt(uint32_t id, uint32_t eventId, int value) {
    Dorvain(id).AddEventHandler(eventId, new CFunctionHandler([value](QN::CEvent* event) {
        if (auto* query = dynamic_cast<EGL::CEventGetValueInt*>(event))
            query->SetValue(value);
    }));
}

std::vector<uint32_t>& DorvainWorld::Note(uint32_t id, uint32_t eventId) {
    // A std::map keeps its elements in place when others are inserted, so the reference held by
    // the handler and by the caller stays good while more pairs are noted.
    std::vector<uint32_t>& noted = m_noted[{id, eventId}];
    Dorvain(id).AddEventHandler(eventId, new CFunctionHandler([&noted](QN::CEvent* event) {
        noted.push_back(event->GetEventType());
    }));
    return noted;
}

void DorvainWorld::Join(uint32_t soldier, uint32_t leader) {
    EGL::AttachEntity(&Dorvain(soldier).GetAttachable(), GGL::ATTACHMENT_LEADER_SOLDIER.GetFixedID(), leader, 0, 0);
}

}  // namespace EntitiesTest
