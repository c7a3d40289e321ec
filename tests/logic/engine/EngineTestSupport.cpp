/*
 * Gives engine tests a bare world and ways to observe it. Journal entities record each tick and
 * event before passing it on to the base entity, and counters record calls made through a bound
 * handler. The journal is one list shared by the whole test program, so SetUp empties it before
 * the world is made.
 */
#include "EngineTestSupport.h"

#include "core/Event.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/Handlers.h"

#include <cstdio>

namespace EngineTest {

std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

void CJournalEntity::Tick() {
    Journal().push_back("tick " + std::to_string(GetID()));
    CGLEEntity::Tick();
}

void CJournalEntity::DispatchEvent(QN::CEvent& event) {
    char line[64];
    // The event id is written in upper-case hex without a prefix: event 0x1100E offered to entity
    // 3 gives "event 1100E 3".
    std::snprintf(line, sizeof line, "event %X %u", static_cast<unsigned>(event.GetEventType()),
                  static_cast<unsigned>(GetID()));
    Journal().push_back(line);
    CGLEEntity::DispatchEvent(event);
}

void WorldTest::SetUp() {
    Journal().clear();
    m_world = EGL::CGLEGameLogic::Create({});
    ASSERT_NE(m_world, nullptr);
}

void WorldTest::TearDown() {
    EGL::IGLEGameLogic::Release(m_world);
    // No current world may be left over, or the next test would start with this one's.
    EXPECT_EQ(EGL::CGLEGameLogic::GetCurrent(), nullptr);
}

uint32_t WorldTest::Create(uint32_t type, int player, EGL::C2DVector position) {
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.playerId = player;
    creator.position = position;
    return m_world->CreateEntity(creator, true);
}

EGL::IEventHandler* CountingHandler(CCounter& counter) {
    // The handler points at the counter, so the counter must outlive any dispatch that can still
    // reach it.
    return new EGL::TEventHandler<0, QN::CEvent, CCounter>(&counter, &CCounter::OnEvent);
}

}  // namespace EngineTest
