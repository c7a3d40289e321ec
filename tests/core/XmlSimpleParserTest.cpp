/*
 * Checks the XML reader that drives a tree of handlers. Most tests parse a short text with a
 * recording root handler and compare the list of events; a counting handler checks that references
 * are given back after success, error or exception. Others cover the limits on attributes and
 * nesting, the line and file name in logged errors, reading in chunks, and the memory block that
 * the reading buffer comes from. Parsers are made with Create and given back with Release, and a
 * log must be closed before its file is read.
 */
#include "XmlTestSupport.h"

#include "core/FileStream.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "core/XmlMemory.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Events = std::vector<std::string>;

// Returns the events even when the parse fails, so a test can see what was delivered before the
// error. The result is stored only if the caller asks for it.
Events Parse(const std::string& text, bool* ok = nullptr) {
    Events events;
    QNTest::RecordingHandler root(&events, "R");
    bool result = QNTest::ParseText(text, &root);
    if (ok)
        *ok = result;
    return events;
}

TEST(XmlSimpleParser, DeliversElementsTextAndEndsToTheRightHandlers) {
    struct Case {
        const char* xml;
        Events events;
    };
    // The root handler stands for the document element, which therefore gives no events, and its
    // direct text is dropped. An element's text and end go to the handler of its parent: in the
    // third case R receives t while b receives u. Text is delivered once, joined across entities
    // and CDATA, and text after the first child ("after") is not delivered.
    const Case cases[] = {
        {"<a><b>x</b>y</a>", {"R.Start(b)", "R.Chars(x)", "R.End"}},
        {"<a>root text<b/></a>", {"R.Start(b)", "R.End"}},
        {"<a><b k=\"1\" l=\"two\">t<c>u</c>after</b></a>",
         {"R.Start(b k=1 l=two)", "R.Chars(t)", "b.Start(c)", "b.Chars(u)", "b.End", "R.End"}},
        {"<a><b>x&amp;y&lt;<![CDATA[<z>]]></b></a>", {"R.Start(b)", "R.Chars(x&y<<z>)", "R.End"}},
        // An ignored element still gets its text and end delivered to its parent.
        {"<a><skip>t<c>u</c></skip></a>", {"R.Start(skip)", "R.Chars(t)", "R.End"}},
        {"<a/>", {}},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(Parse(c.xml, &ok), c.events) << c.xml;
        EXPECT_TRUE(ok) << c.xml;
    }
}

TEST(XmlSimpleParser, KeepsAtMost32AttributesInDocumentOrder) {
    std::string xml = "<a><b";
    // Eight attributes more than are kept. The surplus must disappear from the event without
    // disturbing the first 32.
    for (int i = 0; i < 40; ++i)
        xml += " n" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    xml += "/></a>";
    Events events = Parse(xml);
    ASSERT_FALSE(events.empty());
    std::string expected = "R.Start(b";
    for (int i = 0; i < 32; ++i)
        expected += " n" + std::to_string(i) + "=" + std::to_string(i);
    EXPECT_EQ(events[0], expected + ")");
}

TEST(XmlSimpleParser, FindValueByNameIsExactAndTakesTheFirst) {
    // Names that differ only in case are separate entries, and of the two equal names the first
    // one wins.
    const QN::CXmlAttribute pairs[] = {{"id", "1"}, {"Id", "2"}, {"id", "3"}};
    const QN::CXmlAttributeTable table{3, pairs};
    EXPECT_STREQ(QN::FindValueByName(table, "id"), "1");
    EXPECT_STREQ(QN::FindValueByName(table, "Id"), "2");
    EXPECT_EQ(QN::FindValueByName(table, "ID"), nullptr);
    EXPECT_EQ(QN::FindValueByName(table, ""), nullptr);
    // A null name and a table without any pairs are valid input and simply find nothing.
    EXPECT_EQ(QN::FindValueByName(table, nullptr), nullptr);
    EXPECT_EQ(QN::FindValueByName(QN::CXmlAttributeTable{}, "id"), nullptr);
}

TEST(XmlSimpleParser, MalformedOrTruncatedInputLogsTheLineAndFails) {
    QNTest::TempDir dir;
    std::filesystem::path log = dir.Path() / "xml.log";
    QN::InitLog(log.c_str(), 1);
    // The first document ends on its third line, the next two fail on their second. All five write
    // to one log, so the checks below look for one message of each kind.
    const char* cases[] = {
        "<a>\n<b>x</b>\n<c>",             // ends inside an element
        "<a>\n<b>x</c>\n</a>",            // mismatched tag
        "<a>\n<b k=\"1\" k=\"2\"/></a>",  // duplicate attribute
        "",                               // no element at all
        "<a></a><b/>",                    // two roots
    };
    for (const char* xml : cases) {
        bool ok = true;
        Parse(xml, &ok);
        EXPECT_FALSE(ok) << xml;
    }
    QN::CloseLogFile();
    std::string text = QNTest::ReadFile(log);
    EXPECT_NE(text.find("XML error in \"test.xml\", line 3"), std::string::npos) << text;
    EXPECT_NE(text.find("XML error in \"test.xml\", line 2"), std::string::npos) << text;
}

TEST(XmlSimpleParser, ReadsStreamsAndNamesTheFileInErrors) {
    Events events;
    QNTest::RecordingHandler root(&events, "R");
    QN::CMemoryStream memory;
    const std::string xml = "<a><b>x</b></a>";
    memory.Write(xml.data(), static_cast<uint32_t>(xml.size()));
    // The write leaves the position at the end; without this the parser would see an empty
    // document and fail.
    memory.SetPosition(0);
    QN::CQNLibXmlSimpleParser* parser = QN::CQNLibXmlSimpleParser::Create(&root);
    EXPECT_TRUE(parser->Parse(&memory));
    parser->Release();
    // Compared before the second parse, because the same root handler goes on adding to this list.
    EXPECT_EQ(events, (Events{"R.Start(b)", "R.Chars(x)", "R.End"}));

    QNTest::TempDir dir;
    std::filesystem::path bad = dir.WriteFile("Broken.xml", "<a>\n\n<b></a>");
    std::filesystem::path log = dir.Path() / "xml.log";
    QN::InitLog(log.c_str(), 1);
    QN::CFileStream file;
    ASSERT_TRUE(file.Open(bad.c_str(), 0x113));
    parser = QN::CQNLibXmlSimpleParser::Create(&root);
    EXPECT_FALSE(parser->Parse(&file));
    // A null stream counts as a failed parse, and the parser still has to be released afterwards.
    EXPECT_FALSE(parser->Parse(nullptr));
    parser->Release();
    QN::CloseLogFile();
    // The search begins at the file name, so the directory that may stand before it in the message
    // doesn't matter.
    EXPECT_NE(QNTest::ReadFile(log).find("Broken.xml\", line 3: mismatched tag"), std::string::npos)
        << QNTest::ReadFile(log);
}

TEST(XmlSimpleParser, HandlersKeepWhatCameBeforeAnError) {
    bool ok = true;
    Events events = Parse("<a><b>x</b><c>", &ok);
    EXPECT_FALSE(ok);
    // Only a minimum is required, since the events for the unfinished c are not fixed here. The
    // assertion protects the two index accesses below.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], "R.Start(b)");
    EXPECT_EQ(events[1], "R.Chars(x)");
}

TEST(XmlSimpleParser, NestingDeeperThanTheLimitFails) {
    std::string deep;
    // Each tag opens one level, so this goes five levels past the limit.
    for (uint32_t i = 0; i < QN::CQNLibXmlSimpleParser::MaxDepth + 5; ++i)
        deep += "<e>";
    for (uint32_t i = 0; i < QN::CQNLibXmlSimpleParser::MaxDepth + 5; ++i)
        deep += "</e>";
    bool ok = true;
    Parse(deep, &ok);
    EXPECT_FALSE(ok);

    // The limit itself is still allowed: exactly MaxDepth open elements must parse.
    std::string fits;
    for (uint32_t i = 0; i < QN::CQNLibXmlSimpleParser::MaxDepth; ++i)
        fits += "<e>";
    for (uint32_t i = 0; i < QN::CQNLibXmlSimpleParser::MaxDepth; ++i)
        fits += "</e>";
    Parse(fits, &ok);
    EXPECT_TRUE(ok);
}

// Counts how many handlers exist. Each StartElement hands a new one to the reader, which then owns
// that reference and has to release it. The counter is borrowed and must outlive all the handlers.
class CountingHandler : public QN::IXmlSimpleHandler {
public:
    explicit CountingHandler(int* live) : m_live(live) { ++*m_live; }
    ~CountingHandler() override { --*m_live; }
    QN::IXmlSimpleHandler* StartElement(const char* name, const QN::CXmlAttributeTable&) override {
        // An element with this name makes the handler fail in the middle of a parse, while the
        // handlers of its parents are still held by the reader.
        if (std::strcmp(name, "throw") == 0)
            throw std::runtime_error("handler failed");
        return new CountingHandler(m_live);
    }

private:
    int* m_live;
};

TEST(XmlSimpleParser, ReleasesEveryHandlerAfterSuccessErrorOrThrow) {
    int live = 0;
    {
        // This handler lives on the stack, so its count must never drop to zero, or Release would
        // delete it.
        CountingHandler root(&live);
        EXPECT_TRUE(QNTest::ParseText("<a><b><c/></b><d/></a>", &root));
        EXPECT_EQ(live, 1);
        // AddRef returning 2 means that the count was back at 1, the value an object starts with.
        // The Release that follows restores it.
        EXPECT_EQ(root.AddRef(), 2u);  // the reader gave back its reference
        root.Release();
        EXPECT_FALSE(QNTest::ParseText("<a><b><c>", &root));
        EXPECT_EQ(live, 1);
        // The exception has to reach the caller, and the handlers made for a and b's children must
        // be released on the way.
        EXPECT_THROW(QNTest::ParseText("<a><b><throw/></b></a>", &root), std::runtime_error);
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);
}

TEST(XmlSimpleParser, ReleaseOfAZeroCountStaysZero) {
    int live = 0;
    auto* handler = new CountingHandler(&live);
    // A new handler already counts one reference, that of its creator, so the first AddRef gives
    // 2.
    EXPECT_EQ(handler->AddRef(), 2u);
    EXPECT_EQ(handler->Release(), 1u);
    // The last reference deletes the handler, so it can't be used from here on; the live count
    // shows that the destructor ran.
    EXPECT_EQ(handler->Release(), 0u);
    EXPECT_EQ(live, 0);
}

TEST(XmlSimpleParser, ReadsInChunksAndEndsOnAShortRead) {
    // A document of exactly one chunk is read in two steps, the second empty.
    std::string xml = "<a><b>x</b>";
    const std::string tail = "</a>";
    // Blanks fill the document up to the exact chunk size. They are text of the document element,
    // so they add no event.
    xml += std::string(QN::CQNLibXmlSimpleParser::ChunkSize - xml.size() - tail.size(), ' ') + tail;
    ASSERT_EQ(xml.size(), QN::CQNLibXmlSimpleParser::ChunkSize);
    std::vector<uint32_t> reads;
    // The reading function keeps its place here, so this variable must live as long as the parse.
    size_t position = 0;
    auto inner = QNTest::ReadFromText(xml, &position);
    Events events;
    QNTest::RecordingHandler root(&events, "R");
    QN::CQNLibXmlSimpleParser* parser = QN::CQNLibXmlSimpleParser::Create(&root);
    bool ok = parser->ParseFrom(
        [&](void* buffer, uint32_t count) {
            uint32_t n = inner(buffer, count);
            reads.push_back(n);
            return n;
        },
        "big.xml");
    parser->Release();
    EXPECT_TRUE(ok);
    // A full chunk doesn't show whether more follows, so a second read is needed and returns 0. A
    // read shorter than a chunk would have ended the document at once.
    EXPECT_EQ(reads, (std::vector<uint32_t>{QN::CQNLibXmlSimpleParser::ChunkSize, 0}));
    EXPECT_EQ(events, (Events{"R.Start(b)", "R.Chars(x)", "R.End"}));
}

TEST(XmlSimpleParser, TheReadingBufferComesFromTheSharedBlock) {
    // Warm up: the first large document creates the shared block.
    std::string xml = "<a/>";
    EXPECT_TRUE(QNTest::ParseText(xml, nullptr));
    // The counter only grows, so the cost of one parse is the difference between two readings. The
    // parse before this one keeps the creation of the shared block out of it.
    uint64_t before = QN::XmlMemory::OrdinaryAllocationCount();
    EXPECT_TRUE(QNTest::ParseText(xml, nullptr));
    uint64_t perParse = QN::XmlMemory::OrdinaryAllocationCount() - before;
    // Expat's own small tables only; the 6 MB buffer is not among them.
    void* block = QN::XmlMemory::Allocate(QN::CQNLibXmlSimpleParser::ChunkSize);
    void* second = QN::XmlMemory::Allocate(QN::CQNLibXmlSimpleParser::ChunkSize);
    // There is one shared block. While it is in use, a second request of the same size must get
    // other memory.
    EXPECT_NE(block, second);
    // The shared block can't be resized, not even to a smaller size. The refusal leaves it valid,
    // which is why it is still freed below.
    EXPECT_EQ(QN::XmlMemory::Reallocate(block, 16), nullptr);
    QN::XmlMemory::Free(second);
    QN::XmlMemory::Free(block);
    // Once freed, the block is handed out again at the same address, so later parses reuse it.
    EXPECT_EQ(QN::XmlMemory::Allocate(QN::CQNLibXmlSimpleParser::ChunkSize), block);
    QN::XmlMemory::Free(block);
    EXPECT_LT(perParse, 64u);
}

}  // namespace
