/*
 * Tests the event classes together with the field tables that describe their members, the factory
 * that creates them by class id, and the signals that pass them on. A table row with a name
 * addresses one member by its offset, and a row without one points to the table of a base class,
 * so the helpers walk tables by recursion. Copying an event through text or a stream and comparing
 * its getters shows that the rows reach the right members. The slot tests use small counters to
 * fix how a signal treats repeated, late and removed slots.
 */
#include "core/ClassFactory.h"
#include "core/Event.h"
#include "core/InputEvent.h"
#include "core/MemoryStream.h"
#include "core/Signal.h"
#include "core/TypeHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace QNTest {
namespace {

// Copies every value member from one object to another through its text form,
// as the XML object format does; proves that the rows address the members.
void CopyByText(const QN::CFieldInfo* table, const void* from, void* to) {
    for (const QN::CFieldInfo* row = table; !row->IsEnd(); ++row) {
        if (!row->name) {
            // The base members lie in the same object and their offsets are used unchanged, so
            // both pointers are passed on as they are.
            CopyByText(row->subTable, from, to);
            continue;
        }
        char text[64];
        ASSERT_GE(row->typeHandler->ToText(text, sizeof(text), static_cast<const char*>(from) + row->offset), 0);
        row->typeHandler->FromText(static_cast<char*>(to) + row->offset, text);
    }
}

// Writes every value member into the stream, then reads them back into `to`.
void CopyByStream(const QN::CFieldInfo* table, const void* from, void* to) {
    QN::CMemoryStream stream;
    // A lambda cannot name itself, so it gets itself as the first argument; the return type is
    // written out because the recursion needs it before it could be deduced.
    const auto walk = [&](auto& self, const QN::CFieldInfo* rows, auto&& visit) -> void {
        for (const QN::CFieldInfo* row = rows; !row->IsEnd(); ++row) {
            row->name ? visit(*row) : self(self, row->subTable, visit);
        }
    };
    walk(walk, table, [&](const QN::CFieldInfo& row) {
        row.typeHandler->Write(&stream, static_cast<const char*>(from) + row.offset);
    });
    // Reading has to start at the front and take the rows in the same order as the writing walk,
    // since this walk writes no name or offset to tell the values apart.
    stream.SetPosition(0);
    walk(walk, table, [&](const QN::CFieldInfo& row) {
        row.typeHandler->Read(static_cast<char*>(to) + row.offset, &stream);
    });
}

// The stored layout of a table with its base-class parts flattened: name and offset.
std::vector<std::pair<std::string, uint32_t>> StoredLayout(const QN::CFieldInfo* table) {
    std::vector<std::pair<std::string, uint32_t>> layout;
    for (const QN::CFieldInfo* row = table; !row->IsEnd(); ++row) {
        if (!row->name) {
            // A base part starts at 0, so its offsets can join the list without adding anything.
            EXPECT_EQ(row->storedOffset, 0u);
            auto base = StoredLayout(row->subTable);
            layout.insert(layout.end(), base.begin(), base.end());
        } else {
            EXPECT_EQ(row->storedSize, 4u) << row->name;
            EXPECT_EQ(row->typeHandler, &QN::IntFieldHandler) << row->name;
            layout.emplace_back(row->name, row->storedOffset);
        }
    }
    return layout;
}

using Layout = std::vector<std::pair<std::string, uint32_t>>;

TEST(Event, TablesKeepTheStoredLayout) {
    EXPECT_EQ(StoredLayout(QN::CEvent::GetFieldTable()), (Layout{{"EventType", 4}}));
    EXPECT_EQ(StoredLayout(QN::CInputEvent::GetFieldTable()), (Layout{{"EventType", 4}}));
    // A size of 8 cannot be a member, as StoredLayout expects 4 for those: row 0 is the base part.
    EXPECT_EQ(QN::CInputEvent::GetFieldTable()[0].storedSize, 8u);
    EXPECT_EQ(QN::CKeyEvent::GetFieldTable()[0].storedSize, 12u);
    EXPECT_EQ(StoredLayout(QN::CKeyEvent::GetFieldTable()), (Layout{{"EventType", 4}, {"KeyData", 12}}));
    EXPECT_EQ(StoredLayout(QN::CKeyPressEvent::GetFieldTable()),
              (Layout{{"EventType", 4}, {"KeyChar", 12}, {"KeyModifier", 16}}));
    EXPECT_EQ(StoredLayout(QN::CMouseEvent::GetFieldTable()),
              (Layout{{"EventType", 4}, {"KeyData", 12}, {"Clicks", 16}, {"X", 20}, {"Y", 24}, {"Delta", 28}}));
    EXPECT_EQ(QN::CEvent::GetFieldTable(), QN::CEvent::GetFieldTable());
}

TEST(Event, FactoryCreatesZeroedEventsOfEveryRegisteredClass) {
    struct Case {
        uint32_t classId;
        const char* name;
    };
    const Case cases[] = {
        {0x472E2780, "QN::CEvent"},
        {0x6FC080E0, "QN::CKeyEvent"},
        {0x77699AE0, "QN::CKeyPressEvent"},
        {0x7B2E4D60, "QN::CMouseEvent"},
    };
    QN::IClassFactory* factory = QN::GetClassFactory();
    for (const Case& c : cases) {
        EXPECT_EQ(factory->GetIdentifierByName(c.name), c.classId) << c.name;
        std::unique_ptr<QN::IObject> object(factory->CreateObject(c.classId));
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(object->GetClassIdentifier(), c.classId);
        // Null even for the object's own class id, so a null from here does not mean that the
        // class differs.
        EXPECT_EQ(object->CastToIdentifier(c.classId), nullptr);
        EXPECT_EQ(static_cast<QN::CEvent*>(object.get())->GetEventType(), 0u);
        EXPECT_NE(factory->GetMemberDescription(c.classId), nullptr);
    }
    // CInputEvent serves as a base with a table and a class id, but the factory holds no creator
    // for it.
    EXPECT_EQ(factory->GetCreatorObject(QN::CInputEvent::ClassId), nullptr);

    std::unique_ptr<QN::IObject> press(factory->CreateObject(0x77699AE0));
    auto* keyPress = QN::CastByClassId<QN::CKeyPressEvent>(press.get());
    ASSERT_NE(keyPress, nullptr);
    EXPECT_EQ(keyPress->GetKeyChar(), 0u);
    EXPECT_EQ(keyPress->GetKeyModifier(), 0u);
    // A key press is no CKeyEvent: its table has KeyChar and KeyModifier in place of KeyData.
    EXPECT_EQ(QN::CastByClassId<QN::CKeyEvent>(press.get()), nullptr);
}

TEST(Event, MouseEventMembersSurviveACopyThroughItsTable) {
    const QN::CMouseEvent down(QN::EventButtonDown, QN::MouseButtonLeft | QN::ModifierShift, 1, 320, -12, 0);
    // Button and modifier share one number: 1 for the left button and 0x10000 for shift.
    EXPECT_EQ(down.GetKeyData(), 0x10001u);
    QN::CMouseEvent copy;
    CopyByText(QN::CMouseEvent::GetFieldTable(), &down, &copy);
    EXPECT_EQ(copy.GetEventType(), 0x1005u);
    EXPECT_EQ(copy.GetKeyData(), 0x10001u);
    EXPECT_EQ(copy.GetClicks(), 1);
    EXPECT_EQ(copy.GetX(), 320);
    EXPECT_EQ(copy.GetY(), -12);
    EXPECT_EQ(copy.GetDelta(), 0);

    const QN::CMouseEvent wheel(QN::EventMouseWheel, QN::ModifierControl, 0, 5, 6, -120);
    // The copy still holds the first event, so Clicks must go from 1 back to 0; a zero has to be
    // carried like other values.
    CopyByText(QN::CMouseEvent::GetFieldTable(), &wheel, &copy);
    EXPECT_EQ(copy.GetDelta(), -120);
    EXPECT_EQ(copy.GetClicks(), 0);
}

TEST(Event, MouseEventSurvivesTheStreamFormsOfItsMembers) {
    const QN::CMouseEvent up(QN::EventButtonUp, QN::MouseButtonRight, 2, -7, 9, 0);
    QN::CMouseEvent copy;
    CopyByStream(QN::CMouseEvent::GetFieldTable(), &up, &copy);
    EXPECT_EQ(copy.GetEventType(), 0x1006u);
    EXPECT_EQ(copy.GetKeyData(), 2u);
    EXPECT_EQ(copy.GetClicks(), 2);
    EXPECT_EQ(copy.GetX(), -7);
    EXPECT_EQ(copy.GetY(), 9);
}

TEST(Event, KeyEventsCarryTheirFields) {
    // 0x41 with the alt bit 0x40000 makes the 0x40041 expected below.
    const QN::CKeyEvent key(QN::EventKeyUp, 0x41 | QN::ModifierAlt);
    QN::CKeyEvent keyCopy;
    CopyByText(QN::CKeyEvent::GetFieldTable(), &key, &keyCopy);
    EXPECT_EQ(keyCopy.GetEventType(), 0x1002u);
    EXPECT_EQ(keyCopy.GetKeyData(), 0x40041u);

    const QN::CKeyPressEvent press('a', QN::ModifierShift);
    QN::CKeyPressEvent pressCopy;
    CopyByText(QN::CKeyPressEvent::GetFieldTable(), &press, &pressCopy);
    EXPECT_EQ(pressCopy.GetEventType(), 0x1003u);
    EXPECT_EQ(pressCopy.GetKeyChar(), static_cast<uint32_t>('a'));
    EXPECT_EQ(pressCopy.GetKeyModifier(), 0x10000u);
}

// Notes its name and the event type in a log shared with other sinks, which shows the order of the
// calls. It keeps a reference, so the log has to outlive it.
class CRecordingSink : public QN::IPostEvent {
public:
    explicit CRecordingSink(std::vector<std::string>& log, const char* name) : m_log(log), m_name(name) {}
    void PostEvent(const QN::CEvent& event) override {
        m_log.push_back(m_name + ":" + std::to_string(event.GetEventType()));
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// Connects sinks through the interface's member function, so the virtual call reaches their own
// PostEvent. The sinks are passed as bare pointers and have to live while events are posted.
class CForwarder {
public:
    void Add(QN::IPostEvent* sink) { m_sinks.Connect(sink, &QN::IPostEvent::PostEvent); }
    void Post(const QN::CEvent& event) { m_sinks.Raise(event); }

private:
    QN::TSignal<const QN::CEvent&> m_sinks;
};

TEST(Event, PostingThroughASignalReachesTheSinksInOrder) {
    std::vector<std::string> log;
    CRecordingSink first(log, "first");
    CRecordingSink second(log, "second");
    CForwarder forwarder;
    forwarder.Add(&first);
    forwarder.Add(&second);
    forwarder.Post(QN::CEvent(7));
    forwarder.Post(QN::CMouseEvent(QN::EventMouseMove, 0, 0, 1, 2, 0));
    // 4100 is 0x1004, the type of a mouse move. Each event reaches both sinks before the next is
    // posted.
    EXPECT_EQ(log, (std::vector<std::string>{"first:7", "second:7", "first:4100", "second:4100"}));
}

struct CCounter {
    int calls = 0;
    int sum = 0;
    void Tick() { ++calls; }
    void Add(int value) { sum += value; }
    // Adds the product, so that both arguments count: 5 and then 3 * 4 give the 17 checked below.
    void AddTwo(int a, int b) { sum += a * b; }
};

TEST(Slot, SlotsCallTheBoundMemberFunction) {
    CCounter counter;
    QN::TSlotEx0<CCounter> tick(&counter, &CCounter::Tick);
    QN::TSlotEx1<CCounter, int> add(&counter, &CCounter::Add);
    QN::TSlotEx2<CCounter, int, int> addTwo(&counter, &CCounter::AddTwo);
    QN::CSlotBase& base = tick;
    base.Invoke();
    add.Invoke(5);
    addTwo.Invoke(3, 4);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.sum, 17);
    EXPECT_EQ(add.GetTarget(), &counter);

    QN::TSignal<> signal;
    CCounter a;
    CCounter b;
    signal.Connect(&a, &CCounter::Tick);
    signal.Connect(&b, &CCounter::Tick);
    // The same target and function again is not merged: it counts as a third slot, and a is called
    // twice.
    signal.Connect(&a, &CCounter::Tick);
    signal.Raise();
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(signal.GetSlotCount(), 3u);
}

// Connects a further slot to the signal it is called by, the first time only.
struct CConnectingSlot {
    QN::TSignal<>* signal = nullptr;
    CCounter* late = nullptr;
    void Fire() {
        if (late) {
            signal->Connect(late, &CCounter::Tick);
            // Cleared so that the second raise does not connect the counter again.
            late = nullptr;
        }
    }
};

TEST(Slot, ASlotConnectedDuringRaiseIsCalledFromTheNextRaise) {
    QN::TSignal<> signal;
    CCounter late;
    CConnectingSlot connecting{&signal, &late};
    signal.Connect(&connecting, &CConnectingSlot::Fire);
    signal.Raise();
    // The new slot is already counted but not called in the raise that added it.
    EXPECT_EQ(late.calls, 0);
    EXPECT_EQ(signal.GetSlotCount(), 2u);
    signal.Raise();
    EXPECT_EQ(late.calls, 1);
}

TEST(Slot, DisconnectingATargetRemovesEveryOneOfItsSlots) {
    QN::TSignal<> signal;
    CCounter a;
    CCounter b;
    signal.Connect(&a, &CCounter::Tick);
    signal.Connect(&b, &CCounter::Tick);
    signal.Connect(&a, &CCounter::Tick);
    signal.DisconnectTarget(&a);
    EXPECT_EQ(signal.GetSlotCount(), 1u);
    signal.Raise();
    EXPECT_EQ(a.calls, 0);
    EXPECT_EQ(b.calls, 1);
    // Nothing of a is left to remove, and the slot of b has to stay.
    signal.DisconnectTarget(&a);
    EXPECT_EQ(signal.GetSlotCount(), 1u);
}

}  // namespace
}  // namespace QNTest
