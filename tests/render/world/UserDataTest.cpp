/*
 * Checks the user data plugin on frames: its byte layout in a stream, copying with a frame or
 * clump, and the refusal of damaged chunks. Most tests build the expected or faulty bytes from
 * words and texts, wrap them in an extension chunk and pass them through the frame's plugin
 * registry, the same route that writing takes. An array is laid out as name, format, element count
 * and elements, after one leading word with the number of arrays.
 */
#include "ModelBytes.h"
#include "TestEngine.h"

#include "render/core/RpMeshHeader.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/world/morph/RpMorph.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/objects/RpPluginDataChunks.h"
#include "render/world/userdata/RpUserData.h"

#include "LargestRequest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using WorldTest::Chunk;
using WorldTest::Word;

// The chain stops at the first plugin that fails to attach, and the engine start then fails with
// it.
RwBool AttachUserData() {
    return RpObjectModulesAttach() && RpMorphPluginAttach() && RpUserDataPluginAttach() && RpMeshPluginAttach();
}

// The length word counts the terminator, which is stored too: "props" gives the word 6 and six
// bytes. The explicit length keeps the string class from dropping that last zero.
std::string Text(const char* text) {
    return Word(uint32_t(std::strlen(text) + 1)) + std::string(text, std::strlen(text) + 1);
}

class UserData : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.Start(AttachUserData)); }

    static std::string FrameExtension(RwFrame* frame) {
        return WorldTest::Written([frame](RwStream* stream) {
            return RwPluginRegistryWriteDataChunks(RwFrameGetRegistry(), stream, frame) != nullptr;
        });
    }

    // A new frame with the extension chunk read into it; null when the read failed.
    static RwFrame* FrameFrom(const std::string& extension) {
        RwFrame* frame = RwFrameCreate();
        const bool read = WorldTest::ReadFrom<const RwPluginRegistry>(extension, [frame](RwStream* stream) {
            return RpRegistryReadDataChunks(RwFrameGetRegistry(), stream, frame);
        }) != nullptr;
        if (read)
            return frame;
        // A failed read may have filled part of the frame, so the frame goes, together with
        // whatever was attached to it.
        RwFrameDestroy(frame);
        return nullptr;
    }

    WorldTest::TestEngine engine;
};

TEST_F(UserData, AStringAndANullStringWriteTheirLengthsAndReadBack) {
    RwFrame* frame = RwFrameCreate();
    const char* strings[] = {"effect=Building", nullptr};
    ASSERT_TRUE(RpUserDataListAddStrings(RpUserDataFrameGetList(frame), "props", strings, 2));
    const std::string bytes = FrameExtension(frame);
    // One array, its name, format 3 for strings, two elements. The null string is written as
    // length 0 with no bytes, while an empty string would have length 1 for its terminator.
    const std::string body = Word(1) + Text("props") + Word(3) + Word(2) + Text("effect=Building") + Word(0);
    EXPECT_EQ(bytes, Chunk(RwChunkExtension, Chunk(RpPluginIdUserData, body)));
    RwFrameDestroy(frame);

    RwFrame* read = FrameFrom(bytes);
    ASSERT_NE(read, nullptr);
    const RpUserDataArray* array = RpUserDataFrameGetArray(read, 0);
    ASSERT_NE(array, nullptr);
    EXPECT_STREQ(RpUserDataArrayGetName(array), "props");
    EXPECT_EQ(RpUserDataArrayGetFormat(array), uint32_t(rpSTRINGUSERDATA));
    ASSERT_EQ(RpUserDataArrayGetNumElements(array), 2);
    EXPECT_STREQ(RpUserDataArrayGetString(array, 0), "effect=Building");
    EXPECT_EQ(RpUserDataArrayGetString(array, 1), nullptr);
    EXPECT_EQ(RpUserDataFrameGetArray(read, 1), nullptr);
    RwFrameDestroy(read);
}

// Name length 0 must come back as a null name, not as an empty string, both after reading and
// after cloning.
TEST_F(UserData, ANamelessArrayReadsAndCopiesNameless) {
    RwFrame* frame = RwFrameCreate();
    const char* strings[] = {"a"};
    RpUserDataListAddStrings(RpUserDataFrameGetList(frame), nullptr, strings, 1);
    const std::string bytes = FrameExtension(frame);
    EXPECT_NE(bytes.find(Word(1) + Word(0) + Word(3) + Word(1)), std::string::npos);
    RwFrameDestroy(frame);
    RwFrame* read = FrameFrom(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(RpUserDataArrayGetName(RpUserDataFrameGetArray(read, 0)), nullptr);
    RwFrame* copy = RwFrameCloneHierarchy(read);
    RwFrameUpdateRoots(copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(RpUserDataArrayGetName(RpUserDataFrameGetArray(copy, 0)), nullptr);
    EXPECT_STREQ(RpUserDataArrayGetString(RpUserDataFrameGetArray(copy, 0), 0), "a");
    RwFrameDestroy(read);
    RwFrameDestroy(copy);
}

// The count skips an array whose data is null, but the index does not: "empty" stays at 0 and
// "full" at 1, so a loop bounded by the count would miss "full".
TEST_F(UserData, AnArrayWithoutDataIsNotCountedButStillIndexed) {
    RwFrame* frame = RwFrameCreate();
    RpUserDataList* list = RpUserDataFrameGetList(frame);
    RpUserDataListAddStrings(list, "empty", nullptr, 0);
    const char* strings[] = {"x"};
    RpUserDataListAddStrings(list, "full", strings, 1);
    EXPECT_EQ(RpUserDataFrameCountArrays(frame), 1);
    EXPECT_STREQ(RpUserDataArrayGetName(RpUserDataFrameGetArray(frame, 0)), "empty");
    EXPECT_EQ(RpUserDataFrameGetArray(frame, 2), nullptr);
    // Arrays of format 0 write nothing.
    list->arrays[0].format = rpNAUSERDATAFORMAT;
    list->arrays[1].format = rpNAUSERDATAFORMAT;
    EXPECT_EQ(FrameExtension(frame), Chunk(RwChunkExtension, ""));
    // Restored before the frame is destroyed, so that the array is torn down as the strings it
    // holds.
    list->arrays[1].format = rpSTRINGUSERDATA;
    RwFrameDestroy(frame);
}

TEST_F(UserData, ACloneOfAClumpHasStringsOfItsOwn) {
    RpClump* clump = RpClumpCreate();
    RwFrame* root = RwFrameCreate();
    RpClumpSetFrame(clump, root);
    const char* strings[] = {"effect=SimpleObject"};
    RpUserDataListAddStrings(RpUserDataFrameGetList(root), RpUserPropertiesName, strings, 1);
    RpClump* copy = RpClumpClone(clump);
    ASSERT_NE(copy, nullptr);
    RpUserDataArray* copied = RpUserDataFrameGetArray(RpClumpGetFrame(copy), 0);
    ASSERT_NE(copied, nullptr);
    // A string array's data is a table of char pointers, one for each element.
    char* text = static_cast<char**>(copied->data)[0];
    ASSERT_NE(text, strings[0]);
    // Were the text shared, the source would now begin with "Effect=" and the search for "effect="
    // below would fail.
    text[0] = 'E';
    EXPECT_STREQ(RpUserDataFrameFindProperty(root, "effect="), "SimpleObject");
    RpClumpDestroy(copy);
    // Asked again after the copy is gone, to show that destroying it did not free the source's
    // string.
    EXPECT_STREQ(RpUserDataFrameFindProperty(root, "effect="), "SimpleObject");
    RpClumpDestroy(clump);
}

// An array takes at least three words, so 0x4000000 of them need about 805 MB, which fits the 2 GB
// the chunk claims. A check against the chunk size alone would pass; the read must fail without
// requesting as much as 1 MB at once.
TEST_F(UserData, CountsTheChunkClaimsButTheStreamDoesNotHoldSizeNothing) {
    // 67 million arrays claimed by chunks of 2 GB that hold 4 bytes.
    const std::string version = Word(RwChunkVersionWord(RwLibraryVersion, RwLibraryBuild));
    const std::string claims = Word(RwChunkExtension) + Word(0x7FFFFFF0u) + version + Word(RpPluginIdUserData) +
                               Word(0x7FFFFF00u) + version + Word(0x4000000);
    WorldTest::LargestRequest largest;
    EXPECT_EQ(FrameFrom(claims), nullptr);
    EXPECT_LT(largest.Largest(), size_t(1) << 20);
    WorldTest::TakeError();
}

// The length 3 covers just the letters, so the reader has to add the zero itself or the text would
// run on past its end.
TEST_F(UserData, AStringWithoutItsTerminatorGetsOne) {
    const std::string body = Word(1) + Word(0) + Word(3) + Word(1) + Word(3) + "abc";
    RwFrame* frame = FrameFrom(Chunk(RwChunkExtension, Chunk(RpPluginIdUserData, body)));
    ASSERT_NE(frame, nullptr);
    EXPECT_STREQ(RpUserDataArrayGetString(RpUserDataFrameGetArray(frame, 0), 0), "abc");
    RwFrameDestroy(frame);
}

struct BadBody {
    const char* name;
    std::string body;
};

class UserDataRejects : public UserData, public testing::WithParamInterface<BadBody> {};

TEST_P(UserDataRejects, TheReadAndLeaksNothing) {
    EXPECT_EQ(FrameFrom(Chunk(RwChunkExtension, Chunk(RpPluginIdUserData, GetParam().body))), nullptr);
    // Discards whatever error the read left; the test does not depend on which one it is.
    WorldTest::TakeError();
}

// Words such as 0xFFFFFFFF are -1 when read as signed counts. 0x40000000 elements of four bytes
// make 2^32 bytes, which wraps to 0 in 32 bits and would slip past a multiplied size check. In the
// last row the first array reads whole, with one element of value 5, and the three zero words
// after it give the second array format 0, which is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserDataRejects,
    testing::Values(BadBody{"ArrayCountBeyondTheBytes", Word(0x7FFFFFFF)},
                    BadBody{"NegativeArrayCount", Word(0xFFFFFFFF) + Word(0) + Word(0) + Word(0)},
                    BadBody{"NameBeyondTheBytes", Word(1) + Word(1000) + Word(1) + Word(0)},
                    BadBody{"ElementsBeyondTheBytes", Word(1) + Word(0) + Word(1) + Word(0x40000000)},
                    BadBody{"NegativeElementCount", Word(1) + Word(0) + Word(2) + Word(0xFFFFFFFF)},
                    BadBody{"StringBeyondTheBytes", Word(1) + Word(0) + Word(3) + Word(1) + Word(0x7FFFFFFF)},
                    BadBody{"UnknownFormat", Word(1) + Word(0) + Word(4) + Word(0)},
                    BadBody{"SecondArrayMissing", Word(2) + Word(0) + Word(1) + Word(1) + Word(5) + Word(0) +
                                                      Word(0) + Word(0)}),
    [](const testing::TestParamInfo<BadBody>& info) { return std::string(info.param.name); });

}  // namespace
