/*
 * Checks the notes a player's handler keeps about moods, resources running out, arrivals and
 * generic messages. Reports are stamped with the game turn and merged with earlier ones, and the
 * getters return the turn with a type, position or entity, or false if nothing is kept. The world
 * tests tick turns between reports to tell the stamps apart, while the plain tests fill the lists
 * directly to check expiry and saving. The last tests write lists of other lengths than the
 * handler keeps and check how far the read gets.
 */
#include "LiveWorldSupport.h"

#include "logic/engine/PlayerFeedback.h"
#include "logic/engine/Players.h"
#include "script/LuaCompat.h"

namespace {

using EGL::CPlayerFeedbackHandler;

class FeedbackTest : public EngineTest::LiveWorldTest {
protected:
    CPlayerFeedbackHandler& Handler() { return *m_world->GetPlayers()->GetFeedbackHandler(1); }
};

// The first report comes at turn 3 and the second at turn 3 + 2 = 5, and the shared entry takes
// the later turn. With two reporters it gives type 0, while an entry with a single reporter gives
// that entity's type.
TEST_F(FeedbackTest, ReportsOfOneStateAndReasonShareAnEntry) {
    const uint32_t a = Create(AddType(), 1);
    const uint32_t b = Create(AddType(), 1);
    Ticks(3);
    Handler().ReportFeedback(a, 4, 2);
    Ticks(2);
    Handler().ReportFeedback(b, 4, 2);
    ASSERT_EQ(Handler().moods[2].size(), 1u);
    // Starting at 9 makes it visible that the call really writes the expected 0.
    uint32_t turn = 9, type = 9;
    EXPECT_TRUE(Handler().GetFeedback(4, 2, turn, type));
    EXPECT_EQ(turn, 5u);
    EXPECT_EQ(type, 0u);
    Handler().ReportFeedback(a, 5, 2);
    EXPECT_TRUE(Handler().GetFeedback(5, 2, turn, type));
    EXPECT_EQ(type, Entity(a).GetType());

    // State 0, states past the seven lists and unknown entities are ignored.
    const struct {
        // The lists go from 0 to 6, so 7 is the first state past them. In the last row the state
        // is valid and only the entity is unknown.
        uint32_t entity, state;
    } ignored[] = {{a, 0}, {a, 7}, {a, 1000}, {12345, 2}};
    for (const auto& row : ignored) {
        Handler().ReportFeedback(row.entity, 1, row.state);
        // Reason 1 was not reported before, so a hit could only come from the report just made. A
        // failed lookup also sets both results to 0.
        EXPECT_FALSE(Handler().GetFeedback(1, row.state, turn, type)) << row.state;
        EXPECT_EQ(turn, 0u);
        EXPECT_EQ(type, 0u);
    }
    // Counting over all lists would reveal an ignored report that landed under another state. The
    // two entries are those for reasons 4 and 5.
    size_t entries = 0;
    for (const auto& list : Handler().moods)
        entries += list.size();
    EXPECT_EQ(entries, 2u);
}

// Entries of turn 100 are still there at turn 700, at an age of 600, and gone by turn 750.
// Arrivals are not subject to the clean-up.
TEST(Feedback, EntriesExpireAtTheCleanUps) {
    CPlayerFeedbackHandler handler(1);
    handler.moods[2].push_back({2, 4, 7, 100});
    handler.resources.push_back({3, {5.0f, 6.0f}, 100});
    handler.arrivals.push_back({9, 100});
    for (uint32_t turn = 101; turn <= 750; ++turn) {
        handler.Update(turn);
        if (turn == 700) {
            EXPECT_EQ(handler.moods[2].size(), 1u);
            EXPECT_EQ(handler.resources.size(), 1u);
        }
    }
    EXPECT_TRUE(handler.moods[2].empty());
    EXPECT_TRUE(handler.resources.empty());
    EXPECT_EQ(handler.GetArrivalTurn(9), 100u);
}

TEST_F(FeedbackTest, ArrivalsResourcesAndMessages) {
    // The second arrival, at turn 8, leaves the first stamp of turn 4 in place. A number that
    // never arrived gives turn 0.
    Ticks(4);
    Handler().ReportArrival(6);
    Ticks(4);
    Handler().ReportArrival(6);
    EXPECT_EQ(Handler().GetArrivalTurn(6), 4u);
    EXPECT_EQ(Handler().GetArrivalTurn(7), 0u);

    // Type 0 is ignored. For type 2 the report of turn 9 replaces that of turn 8, but a second one
    // within the same turn is dropped, so x stays 5 and does not become 9.
    Handler().ReportResourceRunningOut(0, {1.0f, 1.0f});
    Handler().ReportResourceRunningOut(2, {1.0f, 1.0f});
    Ticks(1);
    Handler().ReportResourceRunningOut(2, {5.0f, 5.0f});
    Handler().ReportResourceRunningOut(2, {9.0f, 9.0f});
    uint32_t turn = 0;
    EGL::C2DVector position;
    ASSERT_TRUE(Handler().GetResourceRunningOut(2, turn, position));
    EXPECT_EQ(turn, 9u);
    EXPECT_EQ(position.x, 5.0f);
    EXPECT_FALSE(Handler().GetResourceRunningOut(0, turn, position));

    uint32_t entity = 0;
    // A message counts as absent until it is set. Index 4 is past the four messages and also gives
    // false.
    EXPECT_FALSE(Handler().GetGenericMessage(EGL::Feedback::MessageAttack, turn, entity));
    Handler().SetGenericMessage(EGL::Feedback::MessageAttack, 12, 34);
    EXPECT_TRUE(Handler().GetGenericMessage(EGL::Feedback::MessageAttack, turn, entity));
    EXPECT_EQ(entity, 34u);
    EXPECT_FALSE(Handler().GetGenericMessage(4, turn, entity));

    EGL::PublishFeedbackConstants(m_script);
    EXPECT_EQ(EngineTest::ScriptNumber(m_script, "Feedback"), -1.0);  // a table
    lua_getglobal(m_script, "Feedback");
    lua_getfield(m_script, -1, "DorvainReasonNoPay");
    EXPECT_EQ(lua_tonumber(m_script, -1), 6.0);
    // Takes the number and the table off again, so the script stack is left as it was found.
    lua_pop(m_script, 2);
}

}  // namespace

#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"

namespace {

TEST(Feedback, ArrivalsAndResourcesAreSaved) {
    // The values differ from one another, so swapped fields would show. 2.5 has an exact float
    // form and can be compared for equality.
    CPlayerFeedbackHandler handler(3);
    handler.updateFrequency = 7;
    handler.resources.push_back({5, {1.5f, 2.5f}, 40});
    handler.arrivals.push_back({0, 12});
    std::unique_ptr<QN::CBinarySerializer> serializer(QN::CBinarySerializer::Create(
        QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    QN::CMemoryStream stream;
    serializer->Serialize(&stream, &handler);
    stream.SetPosition(0);
    CPlayerFeedbackHandler read;
    ASSERT_TRUE(serializer->Deserialize(&stream, &read));
    EXPECT_EQ(read.playerId, 3u);
    EXPECT_EQ(read.updateFrequency, 7u);
    ASSERT_EQ(read.resources.size(), 1u);
    EXPECT_EQ(read.resources[0].position.y, 2.5f);
    EXPECT_EQ(read.resources[0].gameTurn, 40u);
    ASSERT_EQ(read.arrivals.size(), 1u);
    EXPECT_EQ(read.arrivals[0].gameTurn, 12u);
}

}  // namespace

namespace {

// The handler written and read into a fresh one; false when the read fails.
bool RoundTrip(CPlayerFeedbackHandler& from, CPlayerFeedbackHandler& into) {
    // Unlike the arrivals test, which writes references inline, this one uses the mode with
    // copies.
    std::unique_ptr<QN::CBinarySerializer> serializer(QN::CBinarySerializer::Create(
        QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceCopies));
    QN::CMemoryStream stream;
    serializer->Serialize(&stream, &from);
    stream.SetPosition(0);
    return serializer->Deserialize(&stream, &into);
}

TEST(Feedback, MoodListsAndGenericMessagesAreSaved) {
    CPlayerFeedbackHandler handler(2);
    // A mood holds the state first and then the reason, while GetFeedback takes the reason first:
    // {2, 5, 0, 110} is found with GetFeedback(5, 2). The first value must equal the index of its
    // list.
    handler.moods[2].push_back({2, 4, 0, 100});
    handler.moods[2].push_back({2, 5, 0, 110});
    handler.moods[6].push_back({6, 1, 0, 120});
    handler.SetGenericMessage(EGL::Feedback::MessageAttacked, 90, 17);
    CPlayerFeedbackHandler read;
    ASSERT_TRUE(RoundTrip(handler, read));

    uint32_t turn = 0;
    uint32_t value = 0;
    ASSERT_TRUE(read.GetFeedback(5, 2, turn, value));
    EXPECT_EQ(turn, 110u);
    ASSERT_TRUE(read.GetFeedback(1, 6, turn, value));
    EXPECT_EQ(turn, 120u);
    // List 3 was empty when saved and must stay so; entries may not slide into a neighbouring
    // list.
    EXPECT_FALSE(read.GetFeedback(4, 3, turn, value));
    EXPECT_EQ(read.moods[2].size(), 2u);
    ASSERT_TRUE(read.GetGenericMessage(EGL::Feedback::MessageAttacked, turn, value));
    EXPECT_EQ(turn, 90u);
    EXPECT_EQ(value, 17u);
    EXPECT_FALSE(read.GetGenericMessage(EGL::Feedback::MessageNoMoney, turn, value));

    // Clean-ups go on as in the handler saved.
    for (CPlayerFeedbackHandler* h : {&handler, &read})
        h->Update(750);
    // Compared with the saved handler instead of a fixed number, so the check is that both drop
    // the same entries, whichever those are.
    EXPECT_EQ(read.moods[2].size(), handler.moods[2].size());
    EXPECT_EQ(read.moods[6].size(), handler.moods[6].size());
}

// A saved handler with another count of lists or messages than the handler keeps.
struct CLongerLists : QN::IObject {
    // Carries the handler's identifier, so the data is read as a handler although the lists can
    // have any length.
    uint32_t GetClassIdentifier() const override { return CPlayerFeedbackHandler::ClassId; }
    std::vector<std::vector<CPlayerFeedbackHandler::CMood>> lists;
    std::vector<CPlayerFeedbackHandler::CGenericMessage> messages;
};

TEST(Feedback, MoreListsOrMessagesThanTheHandlerKeepsFailTheRead) {
    using QN::CFieldInfo;
    using Mood = CPlayerFeedbackHandler::CMood;
    using Message = CPlayerFeedbackHandler::CGenericMessage;
    static const CFieldInfo mood[] = {
        CFieldInfo::Member("GameTurn", QN_FIELD_OFFSET(Mood, gameTurn), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    // The offset is 0 because each element of the outer list is itself the vector of moods.
    static const CFieldInfo list[] = {
        CFieldInfo::Embedded("DorvainFeedBack", 0, sizeof(Mood), mood, QN::GetVectorListHandler<Mood>()),
        CFieldInfo::End(),
    };
    static const CFieldInfo message[] = {
        CFieldInfo::Member("LastGameTurn", QN_FIELD_OFFSET(Message, lastGameTurn), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    // The order matters: the mood lists are written before the messages, so a failure in the lists
    // leaves the messages unread.
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("DorvainFeedbackList", QN_FIELD_OFFSET(CLongerLists, lists), sizeof(std::vector<Mood>),
                             list, QN::GetVectorListHandler<std::vector<Mood>>()),
        CFieldInfo::Embedded("GenericMessageData", QN_FIELD_OFFSET(CLongerLists, messages), sizeof(Message), message,
                             QN::GetVectorListHandler<Message>()),
        CFieldInfo::End(),
    };
    // The handler keeps 7 lists and 4 messages. Fewer of both still read, 8 lists fail before any
    // message, and a fifth message fails after the earlier ones have been stored.
    const struct {
        size_t lists;
        size_t messages;
        bool reads;
        bool messageRead;  // the read came as far as the messages
    } rows[] = {{7, 4, true, true}, {3, 2, true, true}, {8, 4, false, false}, {7, 5, false, true}};
    for (const auto& row : rows) {
        CLongerLists saved;
        // Every list gets one mood, so none of them is empty in the data.
        saved.lists.resize(row.lists, {Mood{1, 1, 0, 5}});
        saved.messages.resize(row.messages, Message{3, 4});
        std::unique_ptr<QN::CBinarySerializer> serializer(QN::CBinarySerializer::Create(
            QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceCopies));
        QN::CMemoryStream stream;
        serializer->SerializeStruct(&stream, &saved, table, CPlayerFeedbackHandler::ClassId);
        stream.SetPosition(0);
        CPlayerFeedbackHandler read;
        EXPECT_EQ(serializer->Deserialize(&stream, &read), row.reads) << row.lists << " " << row.messages;
        uint32_t turn = 0;
        uint32_t entity = 0;
        // Index 1 exists in every row, since the shortest has two messages, so it tells whether
        // the read reached the messages even when it failed.
        EXPECT_EQ(read.GetGenericMessage(1, turn, entity), row.messageRead);
    }
}

}  // namespace
