// The binary reader's class filter in every layout and reference mode: a
// refused class fails the read before an object of it is made.
#include "core/BinarySerializer.h"
#include "core/ClassFactory.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "net/NetworkEvents.h"

#include <gtest/gtest.h>

namespace {

using ENetworkX::CEventSendMessage;

// Raised only by CCountedEvent's default constructor, so a test must reset it after building its
// own event.
int g_made = 0;

// Counts its objects.
class CCountedEvent : public CEventSendMessage {
public:
    // The filter is asked about this number, so GetClassIdentifier has to return the same one. The
    // field table is the base class's, as this class adds no data to write.
    static constexpr uint32_t ClassId = 0x7E57F11E;
    CCountedEvent() { ++g_made; }
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable() { return CEventSendMessage::GetFieldTable(); }
};

QN_REGISTER_CLASS(CCountedEvent);

// Does not own the event: when written it points at a local object, and after a read the test
// deletes what the reader made.
struct CHolder {
    QN::CEvent* event = nullptr;
};

// The table is static because callers receive a bare pointer to it; the End entry marks where it
// stops.
const QN::CFieldInfo* HolderTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Pointer("Event", QN_FIELD_OFFSET(CHolder, event)),
        QN::CFieldInfo::End(),
    };
    return table;
}

struct ModeRow {
    const char* name;
    uint32_t layout;
    uint32_t mode;
};

class ClassFilter : public ::testing::TestWithParam<ModeRow> {};

TEST_P(ClassFilter, ARefusedClassFailsTheReadAndIsNeverMade) {
    QN::TReleasePtr<QN::CBinarySerializer> serializer(QN::CBinarySerializer::Create(GetParam().layout, GetParam().mode));
    CCountedEvent event;
    CHolder holder{&event};
    QN::CMemoryStream stream;
    serializer->SerializeStruct(&stream, &holder, HolderTable(), 0);

    // Building the local event above already counted 1. From here on, only objects made by the
    // reader count.
    g_made = 0;
    // Set after the write, so it is the read that gets refused. Returning true admits a class.
    serializer->SetClassFilter([](uint32_t classId) { return classId != CCountedEvent::ClassId; });
    stream.SetPosition(0);
    CHolder refused;
    EXPECT_FALSE(serializer->DeserializeStruct(&stream, &refused, HolderTable()));
    EXPECT_EQ(refused.event, nullptr);
    EXPECT_EQ(g_made, 0);
    EXPECT_NE(serializer->GetLastError().find("not admitted"), std::string::npos) << serializer->GetLastError();

    // Reading the same bytes again without a filter shows that the refusal came from the filter
    // and not from a damaged stream.
    serializer->SetClassFilter(nullptr);
    stream.SetPosition(0);
    CHolder admitted;
    EXPECT_TRUE(serializer->DeserializeStruct(&stream, &admitted, HolderTable()));
    EXPECT_EQ(g_made, 1);
    delete admitted.event;
}

// The row's name becomes part of the test's name, so it may hold only letters, digits and
// underscores, and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Modes, ClassFilter,
    ::testing::Values(ModeRow{"FixedCopies", QN::IBinarySerializer::FixedLayout, QN::IBinarySerializer::ReferenceCopies},
                      ModeRow{"SelfDescribingNumbered", QN::IBinarySerializer::SelfDescribing,
                              QN::IBinarySerializer::ReferenceNumbered},
                      ModeRow{"SelfDescribingInline", QN::IBinarySerializer::SelfDescribing,
                              QN::IBinarySerializer::ReferenceInline}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
