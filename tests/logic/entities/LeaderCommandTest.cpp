#include "DorvainTestSupport.h"

#include "logic/engine/EngineEvents.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainQueries.h"
#include "logic/game/AttachmentEvents.h"
#include "logic/game/CommandHandlers.h"
#include "logic/engine/NetEvents.h"

#include <vector>

// A leader taking one free soldier by command.
namespace EntitiesTest {

namespace {

constexpr uint32_t Group = 5;

class LeaderCommand : public DorvainWorld {
protected:
    void SetUp() override {
        DorvainWorld::SetUp();
        m_type = DorvainType();
        m_leader = CreateUnit(m_type, {1000.0f, 1000.0f});
        AnswerBool(m_leader, 0x18004, true);
        AnswerInt(m_leader, 0x15013, Group);
        AnswerInt(m_leader, 0x1501E, static_cast<int>(m_type));
        Dorvain(m_leader).AddEventHandler(0x1A007, new CFunctionHandler([](QN::CEvent* event) {
            static_cast<GGL::CEventAttachmentTypeGetInteger*>(event)->answer = 2;
        }));
        Dorvain(m_leader).AddEventHandler(0x15009, new CFunctionHandler([this](QN::CEvent* event) {
            Join(static_cast<EGL::CEvent1Entity*>(event)->GetEntityID(), m_leader);
        }));
    }
    uint32_t Soldier(EGL::C2DVector position) {
        const uint32_t id = CreateUnit(m_type, position);
        AnswerBool(id, 0x18005, true);
        AnswerInt(id, 0x15013, Group);
        return id;
    }
    void Take() {
        EGL::CNetEventEntityID command(0x11013);
        command.entityId = m_leader;
        GGL::GetCommandEntityServices().HandleCommand(command, true);
    }

    uint32_t m_type = 0;
    uint32_t m_leader = 0;
};

TEST_F(LeaderCommand, TakesTheNearestFreeSoldierWithinRangeUpToItsMaximum) {
    const uint32_t beyond = Soldier({5001.0f, 1000.0f});  // just over 4000 away
    const uint32_t far = Soldier({4000.0f, 1000.0f});
    const uint32_t near = Soldier({1500.0f, 1000.0f});
    const uint32_t third = Soldier({1000.0f, 5000.0f});  // exactly 4000 away
    std::vector<uint32_t>& nearJoined = Note(near, 0x15017);
    std::vector<uint32_t>& farJoined = Note(far, 0x15017);
    std::vector<uint32_t>& thirdJoined = Note(third, 0x15017);
    std::vector<uint32_t>& beyondJoined = Note(beyond, 0x15017);
    Take();
    EXPECT_EQ(nearJoined.size(), 1u);
    Take();
    EXPECT_EQ(farJoined.size(), 1u);
    Take();  // full
    EXPECT_TRUE(thirdJoined.empty());
    EXPECT_TRUE(beyondJoined.empty());
}

TEST_F(LeaderCommand, NoSoldierInRangeTakesNothing) {
    const uint32_t beyond = Soldier({5001.0f, 1000.0f});
    std::vector<uint32_t>& joined = Note(beyond, 0x15017);
    Take();
    EXPECT_TRUE(joined.empty());
}

TEST_F(LeaderCommand, ExpellingALeaderWithSoldiersSendsThemAway) {
    AnswerInt(m_leader, GGL::DorvainEvent::NumberOfSoldiers, 1);
    std::vector<uint32_t>& expel = Note(m_leader, GGL::DorvainEvent::ExpelSoldiers);
    EGL::CNetEventEntityID command(0x1100F);
    command.entityId = m_leader;
    GGL::GetCommandEntityServices().HandleCommand(command, true);
    EXPECT_EQ(expel.size(), 1u);
}

}  // namespace

}  // namespace EntitiesTest
