/*
 * Feeds randomly damaged XML to the plain reader and to the object deserializer. A Mutator chooses
 * a seed document and edits it a few times, and the same number sequence drives both choices, so a
 * run can be repeated from its starting constant. The plain reader starts from handwritten seeds,
 * the object reader from documents that the serializer writes beforehand. The results of the
 * parses are ignored, because a damaged document may still be well-formed.
 */
#include "FillStream.h"
#include "XmlTestClasses.h"
#include "XmlTestSupport.h"

#include "core/MemoryStream.h"
#include "core/XmlSerializer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

// A bounded, deterministic fuzz loop over the XML reader: seeds are mutated by
// a fixed generator, every result must be parsed (or rejected) without a
// crash, a leak or a sanitizer report. QN_FUZZ_SECONDS lengthens the run.
namespace {

// Holds the only random state of a test. Adding, removing or reordering a draw changes every
// document that follows it, so a failing round is found again only with the same order of calls.
class Mutator {
public:
    explicit Mutator(uint32_t seed) : m_state(seed) {}

    // Returns a number below the bound, or 0 for a bound of 0, and advances the state either way.
    // The low eight bits are dropped because in a generator that wraps at 2^32 they repeat after
    // very few steps; the 24 bits left keep each result below 2^24.
    uint32_t Next(uint32_t bound) {
        m_state = m_state * 1664525u + 1013904223u;
        return bound ? (m_state >> 8) % bound : 0;
    }

    std::string Mutate(std::string text) {
        static const char* const Pieces[] = {"<", ">", "</", "/>", "\"", "=", "&amp;", "&#0;", "&#x110000;", "<![CDATA[",
                                             "]]>", "<!--", "-->", "<?x?>", "<!DOCTYPE a [<!ENTITY e \"ee\">]>", "&e;",
                                             "\xff", "\xc3\xa4", "\x00", " a=\"1\"", "<b>", "</b>", "QNObject"};
        // One to six edits, each working on the result of the one before.
        int steps = 1 + static_cast<int>(Next(6));
        for (int i = 0; i < steps; ++i) {
            // The position may equal the length, so that pieces can also be added at the very end.
            // The cases that read or remove existing bytes therefore check it again.
            size_t at = text.empty() ? 0 : Next(static_cast<uint32_t>(text.size() + 1));
            switch (Next(5)) {
            case 0:  // flip a byte
                if (!text.empty() && at < text.size())
                    text[at] = static_cast<char>(Next(256));
                break;
            // The position is never beyond the end, so this only shortens; it can leave an empty
            // document, which the readers must also cope with.
            case 1:  // cut
                text.resize(at);
                break;
            case 2:  // insert a piece of markup
            {
                const char* piece = Pieces[Next(sizeof Pieces / sizeof *Pieces)];
                // One piece is a single null byte, whose strlen is 0. Passing a length of 1 for it
                // inserts that byte instead of nothing.
                text.insert(at, piece, piece[0] ? std::strlen(piece) : 1);
                break;
            }
            case 3:  // duplicate a slice
                // substr stops at the end of the text and returns a copy, so the string is not
                // inserted from its own changing storage.
                if (at < text.size())
                    text.insert(at, text.substr(at, Next(64)));
                break;
            default:  // erase a slice
                if (at < text.size())
                    text.erase(at, Next(16));
                break;
            }
        }
        return text;
    }

private:
    uint32_t m_state;
};

const std::vector<std::string>& Seeds() {
    static const std::vector<std::string> seeds = {
        "<a><b>x</b>y</a>",
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<root>\r\n <string id=\"A\" value=\"3\">Text</string>\r\n</root>",
        "<root><Member classname=\"X\" classid=\"0x00000001\"><V>1</V></Member><QNObject QNUniqueID=\"2\"/></root>",
        "<root><group id=\"g\"><entry id=\"m\" value=\"v\"/></group></root>",
        "<a><skip>t<c>u</c></skip><d e=\"&lt;&gt;\">&amp;</d></a>",
    };
    return seeds;
}

// Documents of the object format, written by the serializer itself.
std::vector<std::string> ObjectSeeds() {
    std::vector<std::string> seeds;
    // Both layouts are needed as seeds: with false the objects stand inline in their members, with
    // true they are separate elements found by number.
    for (bool uniqueIds : {false, true}) {
        QNTest::CTestRoot root;
        root.count = 3;
        root.title = "t";
        root.numbers = {1, 2};
        root.points = {{1, 2.0f}};
        // One item is used by two members, the list and both links, so the numbered document has
        // several references to a single object for the mutations to break.
        auto* item = new QNTest::CTestItem;
        item->value = 4;
        root.first = item;
        root.second = item;
        root.items = {item};
        root.links = {{item, 1}, {item, 2}};
        root.child = new QNTest::CTestRoot;
        QN::CMemoryStream stream;
        QN::IXmlSerializer* serializer = QN::CXmlSerializer::Create(uniqueIds);
        serializer->Serialize(&stream, &root);
        serializer->Release();
        // The length is passed along because the bytes in the stream need not end in a null byte.
        seeds.emplace_back(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
    }
    return seeds;
}

// Without the variable, or with text that is not a number, this gives 0 and the tests stop at
// their minimum number of rounds.
double FuzzSeconds() {
    const char* text = std::getenv("QN_FUZZ_SECONDS");
    return text ? std::atof(text) : 0.0;
}

}  // namespace

TEST(XmlFuzz, RandomDocumentsNeverCrashTheReader) {
    Mutator mutator(0x5EED1234u);
    auto start = std::chrono::steady_clock::now();
    double seconds = FuzzSeconds();
    for (int round = 0;; ++round) {
        // Both conditions must hold, so the minimum number of rounds is always run, and a longer
        // time only adds rounds. The clock is not read before the minimum is reached.
        if (round >= 20000 && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds)
            break;
        std::string text = Seeds()[mutator.Next(static_cast<uint32_t>(Seeds().size()))];
        text = mutator.Mutate(std::move(text));
        std::vector<std::string> events;
        QNTest::RecordingHandler root(&events, "R");
        QNTest::ParseText(text, &root);
    }
}

TEST(XmlFuzz, RandomObjectDocumentsNeverCrashTheObjectReader) {
    const std::vector<std::string> seeds = ObjectSeeds();
    Mutator mutator(0xC0FFEE01u);
    auto start = std::chrono::steady_clock::now();
    double seconds = FuzzSeconds();
    for (int round = 0;; ++round) {
        if (round >= 5000 && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds)
            break;
        std::string text = mutator.Mutate(seeds[mutator.Next(static_cast<uint32_t>(seeds.size()))]);
        QN::CMemoryStream stream;
        QNTest::FillStream(stream, text);
        // A new root in each round: whatever a damaged document put into it is destroyed before
        // the next round and can't influence it.
        QNTest::CTestRoot back;
        // The reader is created for unique numbers even when the seed was written inline, so it
        // meets both layouts.
        QN::IXmlSerializer* serializer = QN::CXmlSerializer::Create(true);
        serializer->Deserialize(&stream, &back);
        serializer->Release();
    }
}
