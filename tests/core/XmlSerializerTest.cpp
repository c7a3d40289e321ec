/*
 * Checks the XML serializer by writing the test classes, comparing the text, and reading documents
 * back into new objects. Write and Read create their own serializer and stream on each call, so
 * only the text passes from one to the other. Handwritten documents cover what the writer would
 * not produce: unknown classes, repeated members, references without an object and broken markup.
 * Ownership is checked through a global count of live test objects, which has to be zero between
 * cases. The last tests use field tables built on the spot for containers and embedded objects.
 */
#include "StreamBytes.h"
#include "XmlTestClasses.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/TextFunctions.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "core/XmlSerializer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using QNTest::CTestItem;
using QNTest::CTestLink;
using QNTest::CTestRoot;

using SerializerPtr = QN::TReleasePtr<QN::IXmlSerializer>;

// The name is duplicated on the heap, like the other texts these classes hold. The caller has to
// hand the item to an owner, in these tests a CTestRoot.
CTestItem* MakeItem(int32_t value, const char* name) {
    auto* item = new CTestItem;
    item->value = value;
    item->name = QN::StrDup(name);
    return item;
}

std::string Write(QN::IObject* object, bool uniqueIds) {
    QN::CMemoryStream stream;
    SerializerPtr serializer(QN::CXmlSerializer::Create(uniqueIds));
    serializer->Serialize(&stream, object);
    return QNTest::StreamText(stream);
}

// A false result does not mean that the object is untouched: members read before or after the
// problem keep their values, and several tests rely on that.
bool Read(const std::string& xml, QN::IObject* object, bool uniqueIds = true) {
    QN::CMemoryStream stream;
    QNTest::FillStream(stream, xml);
    SerializerPtr serializer(QN::CXmlSerializer::Create(uniqueIds));
    return serializer->Deserialize(&stream, object);
}

const CTestItem* Item(const QN::IObject* object) {
    return QN::CastByClassId<CTestItem>(object);
}

TEST(XmlSerializer, WritesTheDocumentLayout) {
    CTestRoot root;
    root.count = -3;
    root.title = "Ashgrove";
    root.point = {7, 0.5f};
    root.numbers = {1, 2};
    std::string xml = Write(&root, false);
    // Each level is indented by one space and lines end in CR LF. The unset Note is still written
    // as an empty element, while null object pointers and empty containers leave nothing. A
    // container has no element of its own, its entries simply repeat the member's tag, as Number
    // does here.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
        "<CTestRoot>\r\n"
        " <Count>-3</Count>\r\n"
        " <Title>Ashgrove</Title>\r\n"
        " <Note></Note>\r\n"
        " <Point>\r\n"
        "  <X>7</X>\r\n"
        "  <Y>5.000000e-01</Y>\r\n"
        " </Point>\r\n"
        " <Number>1</Number>\r\n"
        " <Number>2</Number>\r\n"
        "</CTestRoot>\r\n";
    EXPECT_EQ(xml, expected);
}

TEST(XmlSerializer, ObjectsRoundTripInlineAndByUniqueId) {
    for (bool uniqueIds : {false, true}) {
        CTestRoot root;
        root.count = 42;
        // Holds markup characters, quotes and a CR LF. An XML parser turns a raw CR LF into a
        // single LF, so the title comes back equal only if the writer encodes the carriage return.
        root.title = "a & b <c> \"d\"\r\ne";
        root.note = QN::StrDup("1 < 2 & 3 > 2");
        // The floats in this test are exact in binary and need no more than the six decimals
        // written, which is why they can be compared with ==.
        root.point = {-5, 2.25f};
        root.numbers = {9, 8, 7};
        root.points = {{1, 1.5f}, {2, 2.5f}};
        root.first = MakeItem(11, "one");
        root.items = {MakeItem(12, "two"), MakeItem(13, "three")};
        // The same text is compared again at the end of the loop with what the copy writes, which
        // also covers members that have no check of their own.
        std::string xml = Write(&root, uniqueIds);

        CTestRoot back;
        ASSERT_TRUE(Read(xml, &back, uniqueIds)) << xml;
        EXPECT_EQ(back.count, 42);
        EXPECT_EQ(back.title, root.title);
        EXPECT_STREQ(back.note, root.note);
        EXPECT_EQ(back.point.x, -5);
        EXPECT_EQ(back.point.y, 2.25f);
        EXPECT_EQ(back.numbers, root.numbers);
        ASSERT_EQ(back.points.size(), 2u);
        EXPECT_EQ(back.points[1].x, 2);
        ASSERT_NE(Item(back.first), nullptr);
        EXPECT_EQ(Item(back.first)->value, 11);
        EXPECT_STREQ(Item(back.first)->name, "one");
        EXPECT_EQ(back.second, nullptr);
        ASSERT_EQ(back.items.size(), 2u);
        EXPECT_EQ(Item(back.items[1])->value, 13);
        // Written again, the copy gives the same document.
        EXPECT_EQ(Write(&back, uniqueIds), xml);
    }
}

TEST(XmlSerializer, ASharedObjectIsWrittenOnceAndReadBackAsOne) {
    CTestRoot root;
    CTestItem* shared = MakeItem(5, "shared");
    root.first = shared;
    root.second = shared;
    root.items = {shared, MakeItem(6, "other")};
    // Enough links that the container moves while it is read.
    for (int i = 0; i < 100; ++i)
        root.links.push_back({i % 2 ? shared : root.items[1], i});
    // Odd links point to the shared item and even ones to the other; the check after reading uses
    // the same rule.
    std::string xml = Write(&root, true);

    size_t objects = 0;
    for (size_t at = xml.find("<QNObject"); at != std::string::npos; at = xml.find("<QNObject", at + 1))
        ++objects;
    // There are 104 pointers: two members, two list entries and 100 links. They lead to two
    // objects, so two elements must appear. Closing tags are not counted, since they begin with
    // "</".
    EXPECT_EQ(objects, 2u);
    // A reference carries its number as eight digits without a prefix, while the object element
    // writes the same number with 0x. The reader has to match the two forms.
    EXPECT_NE(xml.find(" <First QNUniqueID=\"00000001\" />\r\n"), std::string::npos) << xml;
    EXPECT_NE(xml.find(" <Second QNUniqueID=\"00000001\" />\r\n"), std::string::npos) << xml;
    EXPECT_NE(xml.find(" <QNObject classname=\"QNTest::CTestItem\" classid=\"0x7e570001\" QNUniqueID=\"0x00000001\">"),
              std::string::npos);

    CTestRoot back;
    ASSERT_TRUE(Read(xml, &back));
    ASSERT_NE(back.first, nullptr);
    // Compares the addresses, not the contents: two equal copies would pass a value check but lose
    // the sharing.
    EXPECT_EQ(back.first, back.second);
    EXPECT_EQ(Item(back.first)->value, 5);
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[0], back.first);
    EXPECT_EQ(Item(back.items[1])->value, 6);
    ASSERT_EQ(back.links.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        // The references come before the objects in the document, so the targets are filled in
        // after the vector has grown. Remembering the address of an element while reading would
        // leave this pointer unset, or write to freed memory.
        EXPECT_EQ(back.links[i].target, i % 2 ? back.first : back.items[1]) << i;
        EXPECT_EQ(back.links[i].weight, i);
    }
}

// CTestRoot owns what it points to: the read deletes every object the result does not reach, once,
// and none it reaches; destroying the result then leaves no object behind.
TEST(XmlSerializer, ObjectsTheResultDoesNotReachAreDeletedOnceAndTheOthersKept) {
    // Shared by the cases below; its value 7 proves that the item the root names is intact after
    // the others are deleted.
    const std::string item1 = "<QNObject classname=\"QNTest::CTestItem\" QNUniqueID=\"1\"><Value>7</Value></QNObject>";
    struct Case {
        const char* what;
        std::string xml;
        bool well;
        int live;  // the root, its item and what else it reaches
    };
    // In the first case object 2 is reached by nobody and is deleted, but its pointer to item 1
    // must not take that item along, so the root and the item remain: 2. In the second case the
    // later Child replaces the earlier one, which goes although it pointed to the item; the root,
    // the second Child and the item make 3. The two cyclic cases must end without following the
    // cycle forever or deleting an object twice.
    const Case cases[] = {
        {"an unnamed object points to one the root names",
         "<r><First QNUniqueID=\"1\"/>" + item1 +
             "<QNObject classname=\"QNTest::CTestRoot\" QNUniqueID=\"2\"><First QNUniqueID=\"1\"/></QNObject></r>",
         true, 2},
        {"a member given twice, its first object pointing to one the root names",
         "<r><Child classname=\"QNTest::CTestRoot\"><Second QNUniqueID=\"1\"/></Child>"
         "<Child classname=\"QNTest::CTestRoot\"/><First QNUniqueID=\"1\"/>" + item1 + "</r>",
         true, 3},
        {"an inline member given twice",
         "<r><First classname=\"QNTest::CTestItem\"/><First classname=\"QNTest::CTestItem\"><Value>7</Value></First></r>",
         true, 2},
        {"an object that names itself",
         "<r><First QNUniqueID=\"1\"/>" + item1 +
             "<QNObject classname=\"QNTest::CTestRoot\" QNUniqueID=\"3\"><Child QNUniqueID=\"3\"/></QNObject></r>",
         true, 2},
        {"a cycle the root does not reach",
         "<r><First QNUniqueID=\"1\"/>" + item1 +
             "<QNObject classname=\"QNTest::CTestRoot\" QNUniqueID=\"4\"><Child QNUniqueID=\"5\"/>"
             "<Second QNUniqueID=\"1\"/></QNObject>"
             "<QNObject classname=\"QNTest::CTestRoot\" QNUniqueID=\"5\"><Child QNUniqueID=\"4\"/></QNObject></r>",
         true, 2},
        {"a document broken after an object pointing to one the root names",
         "<r><First QNUniqueID=\"1\"/>" + item1 +
             "<QNObject classname=\"QNTest::CTestRoot\" QNUniqueID=\"2\"><First QNUniqueID=\"1\"/></QNObject><oops></r>",
         false, 2},
    };
    for (const Case& test : cases) {
        // The counter is global, so anything left from an earlier case would shift every count
        // after it. The assertion stops the test at that point.
        ASSERT_EQ(QNTest::g_liveTestObjects, 0);
        {
            // The inner scope destroys the root before the final count is taken.
            CTestRoot back;
            EXPECT_EQ(Read(test.xml, &back), test.well) << test.what;
            ASSERT_NE(Item(back.first), nullptr) << test.what;
            EXPECT_EQ(Item(back.first)->value, 7) << test.what;
            // Counted while the root is still alive, so the read itself must have deleted the
            // unreached objects, not the root's destructor.
            EXPECT_EQ(QNTest::g_liveTestObjects, test.live) << test.what;
        }
        EXPECT_EQ(QNTest::g_liveTestObjects, 0) << test.what;
    }
}

TEST(XmlSerializer, UnknownOrUnmakeableClassesAreLoggedAndFailTheRead) {
    QNTest::TempDir dir;
    std::filesystem::path log = dir.Path() / "xml.log";
    // The log goes to a file in the temporary directory, because the message is the only place
    // where the class that could not be made is named.
    QN::InitLog(log.c_str(), 1);
    // Three ways to fail: a name that is not registered, an id that is not registered, and a class
    // that exists but has no fields to read into.
    const char* cases[] = {
        "<r><First classname=\"QNTest::CNoSuchClass\"><Value>1</Value></First><Count>4</Count></r>",
        "<r><First classid=\"0x0badc0de\"/><Count>4</Count></r>",
        "<r><First classname=\"QNTest::CTestOpaque\"/><Count>4</Count></r>",  // no field table
    };
    for (const char* xml : cases) {
        CTestRoot back;
        // These documents are well-formed, yet the read reports failure, since an object is
        // missing from the result. It does not stop there: Count comes after the bad member and is
        // still set.
        EXPECT_FALSE(Read(xml, &back)) << xml;
        EXPECT_EQ(back.first, nullptr) << xml;
        EXPECT_EQ(back.count, 4) << xml;  // the rest is still read
    }
    // The log is closed before it is read, so that everything written to it is in the file.
    QN::CloseLogFile();
    std::string text = QNTest::ReadFile(log);
    // The message shows both ways of naming a class. An id that was not written appears as "none",
    // one that was appears with 0x and eight digits.
    EXPECT_NE(text.find("class \"QNTest::CNoSuchClass\" (classid none) cannot be made"), std::string::npos) << text;
    EXPECT_NE(text.find("(classid 0x0badc0de)"), std::string::npos) << text;
}

TEST(XmlSerializer, ReadsWhatTheFormatAllows) {
    struct Case {
        const char* name;
        const char* xml;
        int32_t count;
        // -1 can stand for "no object" because none of the items in the table has a negative
        // value.
        int32_t firstValue;  // -1: no first object
        size_t items;
    };
    // All of these must succeed. A reference to a number that no object carries gives null without
    // an error, and so does a pointer element that names no class, unlike one that names an
    // unknown class. Numbers match with or without the 0x prefix, and QNObject is found in lower
    // case although member names must match exactly.
    const Case cases[] = {
        {"class by name", "<r><First classname=\"QNTest::CTestItem\"><Value>3</Value></First></r>", 0, 3, 0},
        {"lower-case QNObject", "<r><First QNUniqueID=\"0x2\"/><qnobject classid=\"0x7e570001\" QNUniqueID=\"2\"><Value>8</Value></qnobject></r>", 0, 8, 0},
        {"unknown number gives null", "<r><First QNUniqueID=\"7\"/><Count>1</Count></r>", 1, -1, 0},
        {"no class written", "<r><First NoClassIDInMemberDesc=\"true\"/><Count>2</Count></r>", 2, -1, 0},
        {"unknown elements ignored", "<r><Nope><Count>9</Count></Nope><Count>5</Count></r>", 5, -1, 0},
        {"names are case-sensitive", "<r><count>9</count></r>", 0, -1, 0},
        {"empty value keeps the member", "<r><Count></Count></r>", 0, -1, 0},
        {"text after a child is not the value", "<r><Count><x/>9</Count></r>", 0, -1, 0},
        {"unreferenced object is dropped", "<r><QNObject classid=\"0x7e570001\" QNUniqueID=\"1\"/></r>", 0, -1, 0},
        {"duplicate number keeps the first",
         "<r><Item QNUniqueID=\"1\"/><QNObject classid=\"0x7e570001\" QNUniqueID=\"1\"><Value>1</Value></QNObject>"
         "<QNObject classid=\"0x7e570001\" QNUniqueID=\"1\"><Value>2</Value></QNObject></r>", 0, -1, 1},
        {"a member given twice keeps the later object",
         "<r><First classid=\"0x7e570001\"><Value>1</Value></First><First classid=\"0x7e570001\"><Value>2</Value></First></r>",
         0, 2, 0},
        {"pointer without attributes is skipped", "<r><First><Value>1</Value></First></r>", 0, -1, 0},
        // The object the first element made is freed, not leaked.
        {"a reference after an object replaces it",
         "<r><First classid=\"0x7e570001\"><Value>1</Value></First><First QNUniqueID=\"3\"/></r>", 0, -1, 0},
    };
    for (const Case& c : cases) {
        CTestRoot back;
        EXPECT_TRUE(Read(c.xml, &back)) << c.name;
        EXPECT_EQ(back.count, c.count) << c.name;
        // A null pointer is expected here, so the item's value is looked at only in the other
        // branch.
        if (c.firstValue < 0) {
            EXPECT_EQ(back.first, nullptr) << c.name;
        } else {
            ASSERT_NE(Item(back.first), nullptr) << c.name;
            EXPECT_EQ(Item(back.first)->value, c.firstValue) << c.name;
        }
        EXPECT_EQ(back.items.size(), c.items) << c.name;
        if (c.items) {
            // Only the case with a duplicate number fills the list. The value 1 belongs to the
            // first of the two objects, so the second did not replace it.
            EXPECT_EQ(Item(back.items[0])->value, 1) << c.name;
        }
    }
}

TEST(XmlSerializer, AMalformedDocumentFailsWithEveryPointerResolvedOrNull) {
    CTestRoot root;
    CTestItem* shared = MakeItem(1, "x");
    root.first = shared;
    root.second = shared;
    for (int i = 0; i < 3; ++i)
        root.links.push_back({shared, i});
    // In this layout the members come first with bare numbers and the objects follow, so cutting
    // at the first object leaves references and no closing tag.
    std::string xml = Write(&root, true);
    // Cut before the "QNObject" element: the numbers have nothing to point to.
    std::string cut = xml.substr(0, xml.find("<QNObject"));
    CTestRoot back;
    EXPECT_FALSE(Read(cut, &back));
    // A reference that was read but never resolved must end as null, not as its number or an
    // undefined address.
    EXPECT_EQ(back.first, nullptr);
    EXPECT_EQ(back.second, nullptr);
    // The links read before the break stay in the container; only their targets are null.
    ASSERT_EQ(back.links.size(), 3u);
    for (const CTestLink& link : back.links)
        EXPECT_EQ(link.target, nullptr);
}

TEST(XmlSerializer, ACycleOfInlineObjectsIsCutNotFollowedForever) {
    CTestRoot root;
    // Without unique numbers the writer has no way to refer back to an object, so it would write
    // this child inside itself without end if it had no depth limit.
    root.child = &root;
    std::string xml = Write(&root, false);
    EXPECT_GT(xml.size(), 0u);
    // Has to be cleared before the root goes out of scope, because a root deletes its child and
    // would delete itself.
    root.child = nullptr;
    CTestRoot back;
    // The cut must leave a well-formed document that also stays within the nesting the reader
    // accepts.
    EXPECT_TRUE(Read(xml, &back));
    // The chain read back ends where the writer cut it.
    int depth = 0;
    for (CTestRoot* r = back.child; r; r = r->child)
        ++depth;
    // The exact depth is left open: anything from 11 to 255 passes, which tells a depth limit from
    // a writer that drops the child at once.
    EXPECT_GT(depth, 10);
    EXPECT_LT(depth, 256);
}

// A container of numbers written through a list handler without a size.
struct CCountedNumbers {
    std::vector<uint32_t> numbers;
    // The index of the last element to write, not a count: 1 stands for two elements and -1 for
    // none.
    int last = 0;
};

TEST(XmlSerializer, ContainersStopAtTheCountFunctionOrTheirEnd) {
    static const QN::CFieldListHandler* const full = QN::GetVectorListHandler<uint32_t>();
    // A copy of the normal vector handler with its size function removed. The writer must then
    // find the end of the container from the handler's other functions.
    static const QN::CFieldListHandler sizeless = [] {
        QN::CFieldListHandler handler = *full;
        handler.Size = nullptr;
        return handler;
    }();
    static const QN::CFieldInfo all[] = {
        QN::CFieldInfo::Member("N", QN_FIELD_OFFSET(CCountedNumbers, numbers), sizeof(std::vector<uint32_t>),
                               &QN::UIntFieldHandler, &sizeless),
        QN::CFieldInfo::End(),
    };
    // Reuses the entry of the first table and adds a count function, which receives the whole
    // object and not just the container, so it can read a neighbouring field.
    static const QN::CFieldInfo counted[] = {
        all[0].WithCount([](const void* object) { return static_cast<const CCountedNumbers*>(object)->last; }),
        QN::CFieldInfo::End(),
    };
    struct Case {
        const QN::CFieldInfo* table;
        int last;
        const char* members;
    };
    // With three numbers, a last index of 1 writes 4 and 5. A last index of 9 lies beyond the end,
    // and the writer has to stop after 6 instead of reading on.
    const Case cases[] = {
        {all, 0, " <N>4</N>\r\n <N>5</N>\r\n <N>6</N>\r\n"},
        {counted, 1, " <N>4</N>\r\n <N>5</N>\r\n"},
        {counted, -1, ""},
        {counted, 9, " <N>4</N>\r\n <N>5</N>\r\n <N>6</N>\r\n"},
    };
    for (const Case& c : cases) {
        CCountedNumbers data{{4, 5, 6}, c.last};
        SerializerPtr serializer(QN::CXmlSerializer::Create(false));
        QN::CMemoryStream stream;
        // A plain structure has no class name, so the caller supplies the name of the root
        // element.
        serializer->SerializeStruct(&stream, &data, c.table, "L");
        std::string xml = QNTest::StreamText(stream);
        EXPECT_EQ(xml, std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<L>\r\n") + c.members + "</L>\r\n")
            << c.last;
    }
}

// An embedded object and a pointer to it.
struct CHolder {
    CTestItem embedded;
    // Not owned: in the first half of the test it points into the same holder, so the destructor
    // must not delete it.
    QN::IObject* pointer = nullptr;
};

TEST(XmlSerializer, APointerToAnEmbeddedObjectGetsItsQNObject) {
    // The same object is described twice, once by value and once through the pointer. Each table
    // closes with End(), the only mark of its length.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Object("Embedded", QN_FIELD_OFFSET(CHolder, embedded), sizeof(CTestItem)),
        QN::CFieldInfo::Pointer("Pointer", QN_FIELD_OFFSET(CHolder, pointer)),
        QN::CFieldInfo::End(),
    };
    CHolder holder;
    holder.embedded.value = 17;
    holder.pointer = &holder.embedded;
    SerializerPtr serializer(QN::CXmlSerializer::Create(true));
    QN::CMemoryStream stream;
    serializer->SerializeStruct(&stream, &holder, table, "H");
    std::string xml = QNTest::StreamText(stream);
    // The embedded object is written in place with its number, and again as a QNObject with the
    // same number. The pointer needs the second one, because the reader creates objects only from
    // elements of that kind or from a pointer's own element.
    EXPECT_NE(xml.find(" <Embedded classname=\"QNTest::CTestItem\" classid=\"0x7e570001\" QNUniqueID=\"0x00000001\">"),
              std::string::npos) << xml;
    EXPECT_NE(xml.find(" <Pointer QNUniqueID=\"00000001\" />"), std::string::npos) << xml;
    EXPECT_NE(xml.find(" <QNObject classname=\"QNTest::CTestItem\" classid=\"0x7e570001\" QNUniqueID=\"0x00000001\">"),
              std::string::npos) << xml;

    // Writing left the position at the end, so the stream is rewound before the same bytes are
    // read.
    stream.SetPosition(0);
    CHolder back;
    EXPECT_TRUE(serializer->DeserializeStruct(&stream, &back, table));
    // After reading, the pointer no longer leads into the holder but to a new object on the heap
    // with the value 17.
    ASSERT_NE(Item(back.pointer), nullptr) << xml;
    EXPECT_EQ(Item(back.pointer)->value, 17);
    EXPECT_EQ(back.embedded.value, 0);  // embedded objects are written only
    // The holder has no destructor that would do this, so the object made by the read is deleted
    // by hand.
    delete back.pointer;
}

TEST(XmlSerializer, StructuresAndNullsAreNotWritten) {
    SerializerPtr serializer(QN::CXmlSerializer::Create(false));
    QN::CMemoryStream stream;
    // A null object, a null structure and a class without a field table must each leave the stream
    // empty, without even the XML declaration.
    serializer->Serialize(&stream, nullptr);
    serializer->SerializeStruct(&stream, nullptr, CTestRoot::GetFieldTable(), "x");
    QNTest::CTestOpaque opaque;
    serializer->Serialize(&stream, &opaque);
    EXPECT_EQ(stream.GetSize(), 0u);
    QNTest::CTestPoint point{3, 1.0f};
    // With a null name the root element is called "root".
    serializer->SerializeStruct(&stream, &point, QNTest::CTestPoint::GetFieldTable(), nullptr);
    std::string xml = QNTest::StreamText(stream);
    // The first 49 characters are the declaration with 39, the root tag with 6, and a CR LF of 2
    // after each.
    EXPECT_EQ(xml.substr(0, 49), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<root>\r\n");
    // A null target is refused with false, whatever the stream holds.
    EXPECT_FALSE(serializer->Deserialize(&stream, nullptr));
}

}  // namespace
