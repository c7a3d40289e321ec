/*
 * Checks the handlers that convert one field between memory, a binary stream and text. Written and
 * ReadBack run a handler against a small in-memory stream, so the tests can compare exact bytes.
 * Handlers take untyped addresses, and the caller must pass a value of the type the handler
 * expects. The ID handlers also need a manager, which they fetch through a function; the test
 * changes its answer with a global pointer.
 */
#include "core/Event.h"
#include "core/FieldTable.h"
#include "core/IDManager.h"
#include "core/Stream.h"
#include "core/TextFunctions.h"
#include "core/TypeHandler.h"
#include "core/TypeHandlerID.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace QNTest {
namespace {

// A seekable stream over a byte vector.
class CByteStream : public QN::IStream {
public:
    CByteStream() = default;
    explicit CByteStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanWrite() const override { return true; }
    const char* GetName() const override { return nullptr; }
    uint64_t GetFileTime() const override { return 0; }
    uint32_t GetSize() const override { return static_cast<uint32_t>(m_bytes.size()); }
    void SetSize(uint32_t size) override { m_bytes.resize(size); }
    uint32_t GetPosition() const override { return m_position; }
    // Keeps the position within the data, so the subtraction in Read cannot wrap around.
    void SetPosition(uint32_t position) override { m_position = std::min(position, GetSize()); }
    uint32_t Read(void* buffer, uint32_t count) override {
        const uint32_t n = std::min(count, GetSize() - m_position);
        // At the end of the data the copy is skipped; an empty vector may have a null data
        // pointer, which memcpy must not get even for zero bytes.
        if (n == 0) {
            return 0;
        }
        std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        return n;
    }
    uint32_t Seek(int32_t, uint32_t) override { return m_position; }
    // Bytes go to the end and the position stays where it is.
    void Write(const void* buffer, uint32_t count) override {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
    }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_position = 0;
};

using Bytes = std::vector<uint8_t>;

// Returns the bytes a handler writes for one value. The address loses its type on the way, so T
// has to be the exact field type, such as int32_t for IntFieldHandler; the compiler cannot check
// it.
template <class T>
Bytes Written(const QN::CFieldTypeHandler& handler, const T& value) {
    CByteStream stream;
    handler.Write(&stream, &value);
    return stream.Bytes();
}

// Reads one value over a given starting value. When the handler leaves the target alone, the
// starting value comes back, and that is how the tests notice a read that did not happen.
template <class T>
T ReadBack(const QN::CFieldTypeHandler& handler, const Bytes& bytes, T initial = T()) {
    CByteStream stream(bytes);
    handler.Read(&initial, &stream);
    return initial;
}

// Least significant byte first: -2 is 0xFFFFFFFE and starts with FE, and 1.0f has the bits
// 0x3F800000.
TEST(TypeHandler, NumbersAreTheirLittleEndianBytes) {
    EXPECT_EQ(Written(QN::IntFieldHandler, int32_t{-2}), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Written(QN::UIntFieldHandler, uint32_t{0x01020304}), (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(Written(QN::UCharFieldHandler, uint8_t{200}), (Bytes{200}));
    EXPECT_EQ(Written(QN::BoolFieldHandler, true), (Bytes{1}));
    EXPECT_EQ(Written(QN::Int64FieldHandler, int64_t{0x0102030405060708}), (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(Written(QN::FloatFieldHandler, 1.0f), (Bytes{0, 0, 0x80, 0x3F}));
    EXPECT_EQ(Written(QN::DoubleFieldHandler, 2.0), (Bytes{0, 0, 0, 0, 0, 0, 0, 0x40}));
    EXPECT_EQ(Written(QN::ClassIDFieldHandler, uint32_t{0x472E2780}), (Bytes{0x80, 0x27, 0x2E, 0x47}));

    EXPECT_EQ(ReadBack<int32_t>(QN::IntFieldHandler, {0xFE, 0xFF, 0xFF, 0xFF}), -2);
    EXPECT_EQ(ReadBack<int64_t>(QN::Int64FieldHandler, {8, 7, 6, 5, 4, 3, 2, 1}), 0x0102030405060708);
    EXPECT_EQ(ReadBack<double>(QN::DoubleFieldHandler, {0, 0, 0, 0, 0, 0, 0, 0x40}), 2.0);
    // Any byte but zero reads as true. The false case starts from true, so it passes only if the
    // handler really writes.
    EXPECT_TRUE(ReadBack<bool>(QN::BoolFieldHandler, {7}));
    EXPECT_FALSE(ReadBack<bool>(QN::BoolFieldHandler, {0}, true));
}

// Two of the four bytes are there, yet none reaches the target: a number is replaced whole or not
// at all.
TEST(TypeHandler, ShortReadLeavesTheValue) {
    EXPECT_EQ(ReadBack<int32_t>(QN::IntFieldHandler, {1, 2}, 99), 99);
    EXPECT_EQ(ReadBack<float>(QN::FloatFieldHandler, {}, 1.5f), 1.5f);
}

TEST(TypeHandler, RawCopyableFlagsAndZeroValues) {
    struct Case {
        const QN::CFieldTypeHandler* handler;
        bool raw;
    };
    // The raw rows are plain numbers whose memory can be copied as it is. Texts and vectors own
    // memory, so copying their bytes would give two owners. Class ids are not marked raw either,
    // although they are four bytes too.
    const Case cases[] = {
        {&QN::BoolFieldHandler, true},       {&QN::UCharFieldHandler, true},
        {&QN::IntFieldHandler, true},        {&QN::UIntFieldHandler, true},
        {&QN::Int64FieldHandler, true},      {&QN::FloatFieldHandler, true},
        {&QN::DoubleFieldHandler, true},     {&QN::StringFieldHandler, false},
        {&QN::XmlStringFieldHandler, false}, {&QN::ClassIDFieldHandler, false},
        {&QN::StdStringFieldHandler, false}, {&QN::U32VectorFieldHandler, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.handler->rawCopyable != 0, c.raw);
        EXPECT_EQ(c.handler->GetIDManager, nullptr);
        EXPECT_NE(c.handler->zeroValue, nullptr);
        EXPECT_TRUE(c.handler->FromText && c.handler->ToText && c.handler->Read && c.handler->Write);
    }
    EXPECT_EQ(*static_cast<const int32_t*>(QN::IntFieldHandler.zeroValue), 0);
    EXPECT_TRUE(static_cast<const std::string*>(QN::StdStringFieldHandler.zeroValue)->empty());
    // The zero value is the address of a value of the field's type. For a heap text that is the
    // address of a char pointer, and this pointer is null.
    EXPECT_EQ(*static_cast<char* const*>(QN::StringFieldHandler.zeroValue), nullptr);
}

// Owns a heap text for the length of a test. The handlers replace the pointer inside, so the
// destructor frees whatever is there at the end. Copying is forbidden because two owners would
// free the same text twice.
struct HeapText {
    char* text = nullptr;
    HeapText() = default;
    explicit HeapText(const char* value) : text(QN::StrDup(value)) {}
    ~HeapText() { QN::Free(text); }
    HeapText(const HeapText&) = delete;
    HeapText& operator=(const HeapText&) = delete;
};

// The stored length counts the terminator, which keeps null and empty apart: null has length 0 and
// no bytes, "" has length 1 and a single zero. A std::string cannot be null, so its empty value is
// written as length 1.
TEST(TypeHandler, HeapTextsCarryTheirLengthWithTheTerminator) {
    HeapText ab("ab");
    HeapText empty("");
    HeapText null;
    EXPECT_EQ(Written(QN::StringFieldHandler, ab.text), (Bytes{3, 0, 0, 0, 'a', 'b', 0}));
    EXPECT_EQ(Written(QN::StringFieldHandler, empty.text), (Bytes{1, 0, 0, 0, 0}));
    EXPECT_EQ(Written(QN::StringFieldHandler, null.text), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(Written(QN::StdStringFieldHandler, std::string("ab")), (Bytes{3, 0, 0, 0, 'a', 'b', 0}));
    EXPECT_EQ(Written(QN::StdStringFieldHandler, std::string()), (Bytes{1, 0, 0, 0, 0}));

    HeapText target("old");
    // Two records in a row: length 3 with "xy" and its zero, then length 0. The second read works
    // only if the first took exactly seven bytes.
    CByteStream stream(Bytes{3, 0, 0, 0, 'x', 'y', 0, 0, 0, 0, 0});
    QN::StringFieldHandler.Read(&target.text, &stream);  // replaces (and frees) the old text
    EXPECT_STREQ(target.text, "xy");
    QN::StringFieldHandler.Read(&target.text, &stream);
    EXPECT_EQ(target.text, nullptr);

    EXPECT_EQ(ReadBack<std::string>(QN::StdStringFieldHandler, {3, 0, 0, 0, 'a', 'b', 0}), "ab");
    // Length 0 is a complete value, not a short read, so it clears the old text.
    EXPECT_EQ(ReadBack<std::string>(QN::StdStringFieldHandler, {0, 0, 0, 0}, "kept?"), "");
}

TEST(TypeHandler, TextLengthBeyondTheStreamReadsOnlyWhatIsThere) {
    HeapText target;
    // The length reads as 0x7FFFFFFF with only two bytes behind it. It must not be trusted as the
    // amount to read, and the result needs a terminator although the stream has none.
    CByteStream stream(Bytes{0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'});
    QN::StringFieldHandler.Read(&target.text, &stream);
    EXPECT_STREQ(target.text, "ab");
    EXPECT_EQ(ReadBack<std::string>(QN::StdStringFieldHandler, {200, 0, 0, 0, 'q'}), "q");
}

TEST(TypeHandler, U32VectorIsOneValue) {
    const std::vector<uint32_t> values{7, 9};
    char text[32];
    // As text, the count comes first and a comma follows each number, the last one too. The return
    // value is the length without the terminator, 6 for "2,7,9,".
    EXPECT_EQ(QN::U32VectorFieldHandler.ToText(text, sizeof(text), &values), 6);
    EXPECT_STREQ(text, "2,7,9,");
    std::vector<uint32_t> parsed;
    QN::U32VectorFieldHandler.FromText(&parsed, "3,1,2,3,");
    EXPECT_EQ(parsed, (std::vector<uint32_t>{1, 2, 3}));

    const Bytes bytes = Written(QN::U32VectorFieldHandler, values);
    EXPECT_EQ(bytes, (Bytes{2, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0}));
    EXPECT_EQ(ReadBack<std::vector<uint32_t>>(QN::U32VectorFieldHandler, bytes), values);
    // A count far beyond the bytes present reads only the elements that are there.
    EXPECT_EQ(ReadBack<std::vector<uint32_t>>(QN::U32VectorFieldHandler, {0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0}),
              (std::vector<uint32_t>{5}));
}

// The ampersand stays as it is, so this form differs from full XML escaping. The plain string
// handler changes nothing.
TEST(TypeHandler, XmlTextEscapesOnlyAngleBrackets) {
    HeapText value("a<b>&c");
    char text[32];
    QN::XmlStringFieldHandler.ToText(text, sizeof(text), &value.text);
    EXPECT_STREQ(text, "a&lt;b&gt;&c");
    QN::StringFieldHandler.ToText(text, sizeof(text), &value.text);
    EXPECT_STREQ(text, "a<b>&c");
}

TEST(TypeHandler, ClassIdsAreNamedByTheFactory) {
    uint32_t id = 0;
    QN::ClassIDFieldHandler.FromText(&id, "QN::CEvent");
    EXPECT_EQ(id, QN::CEvent::ClassId);
    char text[64];
    QN::ClassIDFieldHandler.ToText(text, sizeof(text), &id);
    EXPECT_STREQ(text, "QN::CEvent");
    // An id that no class has gives empty text and length 0. In the other direction an unknown
    // name sets the id to 0 and does not keep the old one.
    id = 0x0BADBAD0;
    EXPECT_EQ(QN::ClassIDFieldHandler.ToText(text, sizeof(text), &id), 0);
    EXPECT_STREQ(text, "");
    QN::ClassIDFieldHandler.FromText(&id, "Unknown::CClass");
    EXPECT_EQ(id, 0u);
}

QN::IIDManager* g_testManager = nullptr;
// The handlers take this function as a template argument and call it when they convert, so a
// manager set later is picked up without building new handlers.
QN::IIDManager* TestManager() {
    return g_testManager;
}

TEST(TypeHandler, IdsConvertThroughTheirManager) {
    const QN::CFieldTypeHandler& handler = QN::IDFieldHandler<&TestManager>;
    const QN::CFieldTypeHandler& adding = QN::AddingIDFieldHandler<&TestManager>;
    uint32_t id = 5;
    // Without a manager no name can be resolved, and the old id 5 is replaced by 0.
    handler.FromText(&id, "Tree");  // no manager yet
    EXPECT_EQ(id, 0u);

    QN::CIDManagerEx* manager = QN::CIDManagerEx::Create();
    g_testManager = manager;
    manager->AddID("Tree", 0);
    EXPECT_EQ(handler.GetIDManager(), manager);
    EXPECT_NE(handler.rawCopyable, 0u);

    handler.FromText(&id, "TREE");
    EXPECT_EQ(id, 1u);
    // The plain handler only looks names up and gives 0 for "Stone". The adding handler enters the
    // same name, which gets 2, the number after "Tree".
    handler.FromText(&id, "Stone");
    EXPECT_EQ(id, 0u);
    adding.FromText(&id, "Stone");
    EXPECT_EQ(id, 2u);
    EXPECT_EQ(manager->GetIDByName("stone"), 2u);

    char text[32];
    id = 1;
    handler.ToText(text, sizeof(text), &id);
    EXPECT_STREQ(text, "Tree");
    id = 40;
    EXPECT_EQ(handler.ToText(text, sizeof(text), &id), 0);
    EXPECT_EQ(Written(handler, uint32_t{2}), (Bytes{2, 0, 0, 0}));
    // In a stream the id travels as a bare number and is not looked up: 3 is read back although
    // the manager knows only 1 and 2.
    EXPECT_EQ(ReadBack<uint32_t>(handler, {3, 0, 0, 0}), 3u);

    // The pointer is cleared before the manager is released, so the handlers cannot reach it
    // afterwards.
    g_testManager = nullptr;
    manager->Release();
}

TEST(TypeHandler, ColorTableDescribesFourBytes) {
    const uint8_t color[4] = {10, 20, 30, 40};  // blue, green, red, alpha
    const char* names[] = {"Blue", "Green", "Red", "Alpha"};
    // Each row must lie at the index and the offset of its byte, so looking up a name leads to the
    // same row as counting. A further row marks the end, which lets the table be walked without a
    // count.
    const QN::CFieldInfo* table = QN::GetColorFieldTable();
    for (uint32_t i = 0; i < 4; ++i) {
        const QN::CFieldInfo* row = QN::FindFieldInfo(table, names[i]);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row, &table[i]);
        EXPECT_EQ(row->offset, i);
        EXPECT_EQ(row->size, 1u);
        // One colour byte needs at most three digits and a terminator.
        char text[8];
        row->typeHandler->ToText(text, sizeof(text), color + row->offset);
        EXPECT_EQ(std::string(text), std::to_string(color[i]));
    }
    EXPECT_TRUE(table[4].IsEnd());
}

}  // namespace
}  // namespace QNTest
