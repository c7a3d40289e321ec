/*
 * Reads, searches, writes and destroys dictionaries through a schema whose callbacks manage a
 * plain reference-counted Entry. Read raises a count in g_live and the last Destroy lowers it, so
 * an entry that leaks or dies too early shows up by name. The fixture starts the engine and
 * initialises the schema before a dictionary is made, and destructs the schema once the test is
 * over. The streams are put together by hand from chunk headers and words, which lets the refusal
 * cases bend single fields and then check the error, the schema's list and the counts.
 */
#include "ModelBytes.h"
#include "TestEngine.h"

#include "render/core/RwError.h"
#include "render/world/fs/RtDict.h"
#include "render/world/fs/SList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using WorldTest::Chunk;
using WorldTest::TakeError;
using WorldTest::Word;

constexpr uint32_t DictChunk = 0x2B;
constexpr uint32_t EntryChunk = 0x1B;

// A named entry of the test schema: a 32-byte name on the stream.
struct Entry {
    char name[32];
    int32_t refs;
};

// A name stays in the map with count 0 after its entry dies, so the tests compare with 0 instead
// of looking for an empty map.
std::map<std::string, int> g_live;  // entries alive by name

void* AddRef(void* entry) {
    ++static_cast<Entry*>(entry)->refs;
    return entry;
}

RwBool Destroy(void* entry) {
    auto* e = static_cast<Entry*>(entry);
    // The name is the key into g_live, so the count is lowered before the delete. A call that only
    // drops one of several references succeeds too.
    if (--e->refs == 0) {
        --g_live[e->name];
        delete e;
    }
    return 1;
}

const char* Name(void* entry) {
    return static_cast<Entry*>(entry)->name;
}

int32_t Size(const void*) {
    return 32;
}

void* Read(RwStream* stream) {
    char name[32];
    // Fails before allocating, so a short chunk leaves no entry to free or count.
    if (RwStreamRead(stream, name, 32) != 32)
        return nullptr;
    auto* e = new Entry{};
    std::memcpy(e->name, name, 32);
    e->name[31] = 0;
    e->refs = 1;
    ++g_live[e->name];
    return e;
}

RwBool Write(const void* entry, RwStream* stream) {
    // Write puts out the entry's chunk header itself, whereas Read starts behind it, with the
    // header already consumed.
    return RwStreamWriteChunkHeader(stream, EntryChunk, 32, RwLibraryVersion, RwLibraryBuild) &&
           RwStreamWrite(stream, static_cast<const Entry*>(entry)->name, 32);
}

std::string EntryBytes(const std::string& name) {
    std::string padded = name;
    padded.resize(32, '\0');
    return Chunk(EntryChunk, padded);
}

// A dictionary chunk's payload (after its header) of a struct of `count`
// (with `extra` struct bytes) and the given entry chunks.
std::string Body(int32_t count, const std::string& entries, const std::string& extra = "",
                 uint32_t version = RwLibraryVersion) {
    // The struct's size is 4 for the count plus the extra bytes. A count of -1 goes out as
    // 0xFFFFFFFF.
    const std::string body = Word(uint32_t(count)) + extra;
    return Word(1) + Word(uint32_t(body.size())) + Word(RwChunkVersionWord(version, 0)) + body + entries;
}

class Dict : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Start());
        g_live.clear();
        schema = RtDictSchema{"Test", DictChunk, EntryChunk, 0x36000, nullptr, nullptr, AddRef, Destroy,
                              Name,   Size,      Read,       nullptr, Write};
        ASSERT_EQ(RtDictSchemaInit(&schema), &schema);
    }
    void TearDown() override { RtDictSchemaDestruct(&schema); }

    RtDict* ReadDict(const std::string& body) {
        return WorldTest::ReadFrom<RtDict>(
            body, [this](RwStream* stream) { return RtDictSchemaStreamReadDict(&schema, stream); });
    }

    WorldTest::TestEngine engine;
    RtDictSchema schema{};
};

TEST_F(Dict, ThreeEntriesReadAndDestroyedLeaveNothingBehind) {
    RtDict* dict = ReadDict(Body(3, EntryBytes("a") + EntryBytes("b") + EntryBytes("c")));
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(RtDictGetNumEntries(dict), 3);
    EXPECT_EQ(schema.dictionaries->count, 1);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<Entry*>(RtDictGetEntry(dict, i))->refs, 1);
    // With this reference b has 2; destroying the dictionary takes one and leaves 1, while a and c
    // go from 1 to 0.
    Entry* held = static_cast<Entry*>(schema.addRefCB(RtDictFindNamedEntry(dict, "b")));
    EXPECT_TRUE(RtDictDestroy(dict));
    EXPECT_EQ(schema.dictionaries->count, 0);
    EXPECT_EQ(g_live["a"], 0);
    EXPECT_EQ(g_live["c"], 0);
    ASSERT_EQ(g_live["b"], 1);  // a user's reference keeps it
    EXPECT_EQ(held->refs, 1);
    Destroy(held);
    EXPECT_EQ(g_live["b"], 0);
}

TEST_F(Dict, TheEarlierOfTwoEqualNamesIsFoundAndNamesCompareExactly) {
    RtDict* dict = ReadDict(Body(3, EntryBytes("flag") + EntryBytes("Flag") + EntryBytes("flag")));
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(RtDictFindNamedEntry(dict, "flag"), RtDictGetEntry(dict, 0));
    EXPECT_EQ(RtDictFindNamedEntry(dict, "Flag"), RtDictGetEntry(dict, 1));
    EXPECT_EQ(RtDictFindNamedEntry(dict, "fla"), nullptr);
    RtDictDestroy(dict);
}

TEST_F(Dict, DestroyingTheCurrentDictionaryClearsItAndKeepsTheOthersListed) {
    RtDict* first = RtDictSchemaCreateDict(&schema);
    RtDict* second = RtDictSchemaCreateDict(&schema);
    RtDict* third = RtDictSchemaCreateDict(&schema);
    RtDictSchemaSetCurrentDict(&schema, first);
    RtDictDestroy(first);
    EXPECT_EQ(RtDictSchemaGetCurrentDict(&schema), nullptr);
    ASSERT_EQ(schema.dictionaries->count, 2);
    // The last took the destroyed one's place.
    EXPECT_EQ(*static_cast<RtDict**>(SListGetEntry(schema.dictionaries, 0)), third);
    EXPECT_EQ(*static_cast<RtDict**>(SListGetEntry(schema.dictionaries, 1)), second);
    RtDictSchemaSetCurrentDict(&schema, second);
    RtDictDestroy(third);
    EXPECT_EQ(RtDictSchemaGetCurrentDict(&schema), second);
    RtDictDestroy(second);
}

TEST_F(Dict, ZeroEntriesGiveAnEmptyDictionaryAndExtraStructBytesAreSkipped) {
    RtDict* empty = ReadDict(Body(0, ""));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(RtDictGetNumEntries(empty), 0);
    RtDictDestroy(empty);
    // The struct is 12 bytes here, of which the count takes the first 4; the reader must go by the
    // struct's size to find the entry chunk.
    RtDict* longer = ReadDict(Body(1, EntryBytes("x"), Word(77) + Word(78)));
    ASSERT_NE(longer, nullptr);
    ASSERT_EQ(RtDictGetNumEntries(longer), 1);
    EXPECT_STREQ(Name(RtDictGetEntry(longer, 0)), "x");
    RtDictDestroy(longer);
}

TEST_F(Dict, WrittenDictionariesReadBack) {
    RtDict* dict = ReadDict(Body(2, EntryBytes("one") + EntryBytes("two")));
    ASSERT_NE(dict, nullptr);
    const std::string bytes = WorldTest::Written([dict](RwStream* s) { return RtDictStreamWrite(dict, s) != nullptr; });
    // The 12 bytes are the dictionary's own chunk header, which the size leaves out and ReadDict
    // does not expect, hence the substr below.
    EXPECT_EQ(bytes.size(), size_t(12 + RtDictStreamGetSize(dict)));
    RtDictDestroy(dict);
    RtDict* again = ReadDict(bytes.substr(12));
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(RtDictGetNumEntries(again), 2);
    EXPECT_STREQ(Name(RtDictGetEntry(again, 1)), "two");
    RtDictDestroy(again);
}

// Malformed dictionaries fail with an error and leave no dictionary and no entry.
struct BadCase {
    const char* name;
    std::string body;
    uint32_t pluginID;
    uint32_t code;
};

class DictRefuses : public Dict, public testing::WithParamInterface<BadCase> {};

TEST_P(DictRefuses, WithAnErrorAndNothingLeft) {
    // Clears an error left by earlier calls, so the one taken below comes from this read.
    TakeError();
    EXPECT_EQ(ReadDict(GetParam().body), nullptr);
    const WorldTest::PendingError error = TakeError();
    EXPECT_EQ(error.pluginID, GetParam().pluginID);
    EXPECT_EQ(error.code, GetParam().code);
    EXPECT_EQ(schema.dictionaries->count, 0);
    // In MissingEntry and TruncatedEntry a good entry stands before the bad chunk, and it has to
    // be released when the reader gives up.
    for (const auto& [name, count] : g_live)
        EXPECT_EQ(count, 0) << name;
}

// A count of a million is refused with a single 44-byte entry chunk behind it. A struct of 2 bytes
// cannot hold the 4-byte count. Chunk 7 is not an entry chunk, so the second entry is not found
// before the stream ends, and a 2-byte entry makes Read return null.
INSTANTIATE_TEST_SUITE_P(
    Malformed, DictRefuses,
    testing::Values(
        BadCase{"OldVersion", Body(1, EntryBytes("a"), "", 0x35000), RtDictPluginId, RtDictErrNoLegacyReader},
        BadCase{"CountBeyondTheChunk", Body(1000000, EntryBytes("a")), 0, RwErrStreamRead},
        BadCase{"NegativeCount", Body(-1, ""), 0, RwErrStreamRead},
        BadCase{"ShortStruct", Word(1) + Word(2) + Word(RwChunkVersionWord(RwLibraryVersion, 0)) + "ab", 0,
                RwErrStreamRead},
        BadCase{"MissingEntry", Body(2, EntryBytes("a") + Chunk(7, "")), RwPluginIdEngineCore, RwErrEndOfStream},
        BadCase{"TruncatedEntry", Body(2, EntryBytes("a") + Chunk(EntryChunk, "ab")), RwPluginIdEngineCore,
                RwErrEndOfStream}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace
