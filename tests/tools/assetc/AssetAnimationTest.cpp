/*
 * Checks the animations and bone models of the asset tool from text description to playback.
 * Descriptions are parsed and written in this process, and the bytes are compared with the files
 * that the tool writes as a program of its own, run by run or as a batch. The bytes are also read
 * back through the engine, where animations play against a reference in double and the puppet
 * model shows its bones. One test reads puppet and waves from the game's archive, and tables of
 * bad descriptions pair each text with its exact message.
 */
#include "core/FileSystemMgr.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/ext/EngineFileSystem.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/fs/RtFSManager.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/hanim/RpHAnimKeys.h"
#include "render/world/hanim/RtCompressedKey.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/core/RwChunk.h"
#include "support/TempDir.h"
#include "tests/render/world/anim/Puppet.h"
#include "tools/assetc/AnimationDescription.h"
#include "tools/assetc/AssetEngine.h"
#include "tools/assetc/ModelBuilder.h"
#include "tools/assetc/ModelDescription.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using QNTools::CAnimationDescription;
using Scheme = QNTools::CAnimationDescription::Scheme;

fs::path ModelSource(const char* name) {
    return fs::path(QN_TEST_MODEL_SOURCES) / name;
}

// The animations lie in a folder beside the models. The macro must not end in a slash, since
// parent_path would then drop just the slash and stay in the models folder.
fs::path AnimationSource(const char* name) {
    return fs::path(QN_TEST_MODEL_SOURCES).parent_path() / "animations" / name;
}

// The puppet's wave as the parser gives it. A parser error is reported here with its text, but the
// caller still goes on with whatever was read.
CAnimationDescription ParsedWave() {
    CAnimationDescription animation;
    std::string error;
    EXPECT_TRUE(QNTools::ParseAnimationDescription(QNTest::ReadFile(AnimationSource("Puppet_Wave.txt")), animation,
                                                   error))
        << error;
    return animation;
}

// Opens the bytes as a stream for one call of `read` and closes it again. The result must not
// depend on the stream, which is closed before the caller gets it.
template <typename Read>
auto FromBytes(const std::string& bytes, Read read) {
    RwMemory memory = {reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), uint32_t(bytes.size())};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    auto result = read(stream);
    RwStreamClose(stream, nullptr);
    return result;
}

// Shortest-arc spherical interpolation in double, as a plain reference.
RtQuat Slerp(RtQuat a, const RtQuat& b, double u) {
    double dot = a.imag.x * b.imag.x + a.imag.y * b.imag.y + a.imag.z * b.imag.z + a.real * b.real;
    double sign = 1;
    // A quaternion and its negative are the same rotation. A dot product below 0 means that `b`
    // lies the long way round, so its weight is negated at the end to take the short way.
    if (dot < 0) {
        dot = -dot;
        sign = -1;
    }
    double wa = 1 - u;
    double wb = u;
    // For nearly equal rotations the sine of the angle goes towards 0 and the division loses its
    // digits, so the linear weights stay. Otherwise a dot of 0.5 means 60 degrees, and at u = 0.5
    // both weights are sin 30 / sin 60, about 0.577.
    if (dot < 0.9999) {
        const double angle = std::acos(dot);
        wa = std::sin((1 - u) * angle) / std::sin(angle);
        wb = std::sin(u * angle) / std::sin(angle);
    }
    wb *= sign;
    return RtQuat{{float(wa * a.imag.x + wb * b.imag.x), float(wa * a.imag.y + wb * b.imag.y),
                   float(wa * a.imag.z + wb * b.imag.z)},
                  float(wa * a.real + wb * b.real)};
}

class AssetAnimation : public testing::Test {
protected:
    // A failed assert in SetUp keeps the test body from running, so nothing is written or read
    // with an engine that did not start.
    void SetUp() override { ASSERT_TRUE(engine.Started()); }

    // Quotes just the program's path. Callers quote their own paths, which leaves them free to add
    // switches and a redirection.
    static std::string Tool(const std::string& arguments) {
        return std::string("\"") + QN_TEST_ASSETC + "\" " + arguments;
    }

    // New for each test and gone after it, so what a test reads through the engine has to be freed
    // before the test ends.
    QNTools::CAssetEngine engine;
};

TEST_F(AssetAnimation, TwoRunsOfTheToolWriteTheSameBytesAsTheEngineInProcess) {
    QNTest::TempDir dir;
    const std::string wave = "\"" + AnimationSource("Puppet_Wave.txt").string() + "\" ";
    const std::string puppet = "\"" + ModelSource("Puppet.txt").string() + "\" ";
    // Each run writes three files that begin with its number: 1.anm, 1c.anm and 1.dff, then the
    // same with 2. Nothing is overwritten, so the two runs can be compared afterwards.
    for (const char* run : {"1", "2"}) {
        const std::string out = (dir.Path() / run).string();
        for (const std::string& arguments : {wave + "\"" + out + ".anm\"", "--compressed " + wave + "\"" + out + "c.anm\"",
                                             puppet + "\"" + out + ".dff\""})
            ASSERT_EQ(std::system(Tool(arguments).c_str()), 0) << arguments;
    }
    std::string error;
    const CAnimationDescription animation = ParsedWave();
    QNTools::CModelDescription model;
    ASSERT_TRUE(QNTools::ParseModelDescription(QNTest::ReadFile(ModelSource("Puppet.txt")), model, error)) << error;
    const std::pair<const char*, std::string> expected[] = {
        {".anm", QNTools::WriteAnimation(animation, Scheme::Float, error)},
        {"c.anm", QNTools::WriteAnimation(animation, Scheme::Compressed, error)},
        {".dff", QNTools::WriteModel(model, error)},
    };
    for (const auto& [suffix, bytes] : expected) {
        SCOPED_TRACE(suffix);
        const std::string first = QNTest::ReadFile(dir.Path() / (std::string("1") + suffix));
        // ReadFile gives an empty text for a missing file, and two of those would be equal, so
        // this is ruled out first.
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(QNTest::ReadFile(dir.Path() / (std::string("2") + suffix)), first);
        // The two runs being equal shows that the output can be repeated; this line shows that the
        // tool and the library calls in this process agree.
        EXPECT_EQ(bytes, first);
    }
    // If both schemes gave the same bytes, the checks above would pass even with a --compressed
    // switch that did nothing.
    EXPECT_NE(expected[0].second, expected[1].second);
}

// The build's form: every run of a list in one process, the same bytes as
// runs one by one; a failed line is named and the lines after it still run.
TEST_F(AssetAnimation, ABatchWritesWhatSingleRunsWriteAndGoesOnPastAFailedLine) {
    QNTest::TempDir dir;
    const std::string wave = AnimationSource("Puppet_Wave.txt").string();
    const std::string puppet = ModelSource("Puppet.txt").string();
    const fs::path out = dir.Path() / "out";
    const std::string good = "# the build's models and animations\n\n" + wave + "\t" + (out / "w.anm").string() +
                             "\n--compressed\t" + wave + "\t" + (out / "wc.anm").string() + "\n";
    const std::string rest = puppet + "\t" + (out / "p.dff").string() + "\n";
    const std::string missing = (dir.Path() / "Missing.txt").string() + "\t" + (out / "m.dff").string() + "\n";
    const struct {
        const char* name;
        std::string list;
        bool succeeds;
    } cases[] = {{"all good", good + rest, true}, {"one missing", good + missing + rest, false}};
    std::string error;
    const CAnimationDescription animation = ParsedWave();
    QNTools::CModelDescription model;
    ASSERT_TRUE(QNTools::ParseModelDescription(QNTest::ReadFile(ModelSource("Puppet.txt")), model, error)) << error;
    const std::pair<const char*, std::string> expected[] = {
        {"w.anm", QNTools::WriteAnimation(animation, Scheme::Float, error)},
        {"wc.anm", QNTools::WriteAnimation(animation, Scheme::Compressed, error)},
        {"p.dff", QNTools::WriteModel(model, error)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Files left from the case before would hide one that this run fails to write. The folder
        // is not made again here, so the tool has to create it.
        fs::remove_all(out);
        const fs::path list = dir.WriteFile("assets.list", test.list);
        const fs::path errors = dir.Path() / "errors.txt";
        // The shell that std::system starts sends the tool's error output to a file, where the
        // checks below can read it.
        const std::string command = Tool("--batch \"" + list.string() + "\" 2>\"" + errors.string() + "\"");
        // One failed line makes the whole batch report failure, even though the good lines have
        // written their files.
        EXPECT_EQ(std::system(command.c_str()) == 0, test.succeeds) << QNTest::ReadFile(errors);
        for (const auto& [name, bytes] : expected)
            EXPECT_EQ(QNTest::ReadFile(out / name), bytes) << name;
        EXPECT_FALSE(fs::exists(out / "m.dff"));
        if (!test.succeeds) {
            EXPECT_NE(QNTest::ReadFile(errors).find("cannot read " + (dir.Path() / "Missing.txt").string()),
                      std::string::npos);
            EXPECT_NE(QNTest::ReadFile(errors).find("assets.list: line 5 failed"), std::string::npos)
                << QNTest::ReadFile(errors);
        }
    }
}

// Ties the text file to the keys that Puppet builds in code, so tests that use one or the other
// speak of the same motion.
TEST_F(AssetAnimation, TheWaveDescribesThePuppetFiguresKeys) {
    const CAnimationDescription animation = ParsedWave();
    const RpHAnimSourceNodes keys = Puppet::WaveKeys();
    EXPECT_EQ(animation.duration, Puppet::WaveDuration);
    ASSERT_EQ(animation.nodes.size(), keys.size());
    for (size_t n = 0; n < keys.size(); ++n) {
        // `ids` and `nodes` run side by side, one entry for each bone in the order of
        // Puppet::Bones.
        EXPECT_EQ(animation.ids[n], Puppet::Bones()[n].id);
        ASSERT_EQ(animation.nodes[n].size(), keys[n].size()) << "node " << n;
        for (size_t k = 0; k < keys[n].size(); ++k) {
            const RpHAnimSourceKey& a = animation.nodes[n][k];
            const RpHAnimSourceKey& b = keys[n][k];
            // Times have to be equal to the last bit, while the pose below may differ a little:
            // the text gives rotations as an axis and degrees, and turning these into a quaternion
            // rounds.
            EXPECT_EQ(a.time, b.time);
            // Rotation first, imaginary part before the real one, then the translation, so one
            // loop can compare the seven numbers.
            const float got[7] = {a.q.imag.x, a.q.imag.y, a.q.imag.z, a.q.real, a.t.x, a.t.y, a.t.z};
            const float want[7] = {b.q.imag.x, b.q.imag.y, b.q.imag.z, b.q.real, b.t.x, b.t.y, b.t.z};
            for (int c = 0; c < 7; ++c)
                EXPECT_NEAR(got[c], want[c], 1e-6f) << "node " << n << " key " << k << " component " << c;
        }
    }
}

// The ".anm" read back plays, at any time, the keys of the description.
class AssetAnimationPlayback : public AssetAnimation, public testing::WithParamInterface<Scheme> {};

TEST_P(AssetAnimationPlayback, TheFileReadBackPlaysLikeTheKeysGiven) {
    const CAnimationDescription animation = ParsedWave();
    std::string error;
    const std::string bytes = QNTools::WriteAnimation(animation, GetParam(), error);
    ASSERT_FALSE(bytes.empty()) << error;
    // Null comes back both when the bytes hold no animation chunk and when the chunk cannot be
    // read.
    RtAnimAnimation* read = FromBytes(bytes, [](RwStream* stream) {
        uint32_t length = 0;
        return RwStreamFindChunk(stream, RtAnimChunkAnimation, &length, nullptr)
                   ? RtAnimAnimationStreamReadChunk(stream, length)
                   : nullptr;
    });
    ASSERT_NE(read, nullptr);
    // The scheme id read from the file selects how its keys are unpacked, so it has to be the one
    // for the scheme that was asked for.
    EXPECT_EQ(read->interpInfo->customType,
              GetParam() == Scheme::Float ? RpHAnimStdKeySchemeId : RtCompressedKeySchemeId);
    EXPECT_EQ(read->duration, animation.duration);
    const int32_t numNodes = int32_t(animation.nodes.size());
    EXPECT_EQ(RtAnimAnimationGetNumNodes(read), numNodes);
    // Both schemes play into frames of the standard size, which is why the loop can read either as
    // RpHAnimInterpFrame.
    RtAnimInterpolator* player = EngineAnimInterpolatorCreate(numNodes, RpHAnimStdInterpKeySize);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(RtAnimInterpolatorSetCurrentAnim(player, read));
    // Compressed keys hold rounded numbers, so they get a tolerance 200 times as wide.
    const float tolerance = GetParam() == Scheme::Float ? 1e-5f : 2e-3f;
    // The times go forward, as in normal play, and take in the start as well as points on and
    // between whole seconds.
    for (float time : {0.0f, 0.1f, 0.3f, 0.5f, 0.8f, 1.0f, 1.3f, 1.6f, 1.99f}) {
        ASSERT_TRUE(RtAnimInterpolatorSetCurrentTime(player, time));
        for (int32_t n = 0; n < numNodes; ++n) {
            const std::vector<RpHAnimSourceKey>& keys = animation.nodes[size_t(n)];
            size_t k = 0;
            // Looks for the last key at or before `time`, but stops one short of the end so that
            // keys[k + 1] exists. With keys at 0, 1 and 2 s, a time of 1.3 gives k = 1 and u =
            // 0.3. The node needs at least two keys, which the parser demands.
            while (k + 2 < keys.size() && keys[k + 1].time <= time)
                ++k;
            const RpHAnimSourceKey& a = keys[k];
            const RpHAnimSourceKey& b = keys[k + 1];
            const double u = (time - a.time) / double(b.time - a.time);
            // The expected pose comes from the keys in the description and not from the file, so
            // an error in writing, reading or playing shows up here.
            const RtQuat q = Slerp(a.q, b.q, u);
            const auto* frame = static_cast<const RpHAnimInterpFrame*>(RtAnimInterpolatorGetInterpFrame(player, n));
            const float got[7] = {frame->q.imag.x, frame->q.imag.y, frame->q.imag.z, frame->q.real,
                                  frame->t.x,      frame->t.y,      frame->t.z};
            const float want[7] = {q.imag.x,
                                   q.imag.y,
                                   q.imag.z,
                                   q.real,
                                   float(a.t.x + (b.t.x - a.t.x) * u),
                                   float(a.t.y + (b.t.y - a.t.y) * u),
                                   float(a.t.z + (b.t.z - a.t.z) * u)};
            for (int c = 0; c < 7; ++c)
                EXPECT_NEAR(got[c], want[c], tolerance) << "time " << time << " node " << n << " component " << c;
        }
    }
    // The player still refers to the animation, so it is freed first.
    RwFree(player);
    RtAnimAnimationDestroy(read);
}

INSTANTIATE_TEST_SUITE_P(Schemes, AssetAnimationPlayback, testing::Values(Scheme::Float, Scheme::Compressed));

TEST_F(AssetAnimation, ThePuppetModelCarriesItsBonesAndHierarchy) {
    QNTools::CModelDescription model;
    std::string error;
    ASSERT_TRUE(QNTools::ParseModelDescription(QNTest::ReadFile(ModelSource("Puppet.txt")), model, error)) << error;
    const std::string bytes = QNTools::WriteModel(model, error);
    ASSERT_FALSE(bytes.empty()) << error;
    RpClump* clump = FromBytes(bytes, [](RwStream* stream) {
        uint32_t length = 0;
        return RwStreamFindChunk(stream, RpChunkClump, &length, nullptr) ? RpClumpStreamRead(stream, length) : nullptr;
    });
    ASSERT_NE(clump, nullptr);
    RwFrame* root = RpClumpGetFrame(clump);
    // The root frame carries the first bone's id as well as the hierarchy for the whole figure.
    EXPECT_EQ(RpHAnimFrameGetID(root), Puppet::Bones()[0].id);
    RpHAnimHierarchy* hierarchy = RpHAnimFrameGetHierarchy(root);
    ASSERT_NE(hierarchy, nullptr);
    ASSERT_EQ(hierarchy->numNodes, Puppet::NumBones);
    for (int i = 0; i < Puppet::NumBones; ++i) {
        EXPECT_EQ(hierarchy->pNodeInfo[i].nodeID, Puppet::Bones()[i].id) << i;
        EXPECT_EQ(hierarchy->pNodeInfo[i].flags, Puppet::Bones()[i].flags) << i;
    }
    // From the file the hierarchy knows its nodes by id and flags. Attaching finds the frame for
    // each id, so pFrame is looked at only after this call.
    ASSERT_NE(RpHAnimHierarchyAttach(hierarchy), nullptr);
    for (int i = 0; i < Puppet::NumBones; ++i) {
        ASSERT_NE(hierarchy->pNodeInfo[i].pFrame, nullptr) << i;
        EXPECT_EQ(RpHAnimFrameGetID(hierarchy->pNodeInfo[i].pFrame), Puppet::Bones()[i].id);
    }
    // The hierarchy belongs to the root frame alone; the frames directly below it must not have
    // one of their own.
    for (RwFrame* child = root->child; child; child = child->next)
        EXPECT_EQ(RpHAnimFrameGetHierarchy(child), nullptr);
    RpClumpDestroy(clump);
}

// The game tree's data archive, mounted as the game mounts it: the puppet
// plays either wave through its hierarchy.
TEST_F(AssetAnimation, TheGameReadsThePuppetAndItsWavesFromItsDataArchive) {
    // The manager is one shared instance, so the test destroys it at the end and leaves none
    // behind for the next test.
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
    files->EnableDataPrefixStripping();
    files->AddArchive((std::string(QN_TEST_GAME_DIR) + "/base/data.qna").c_str(), false);
    ASSERT_TRUE(RtFSManagerOpen(RTFSMAN_UNLIMITED_NUM_FS));
    // Opening a stream by file name goes through the RtFS manager to its default file system, and
    // this one leads on to the archive. The manager has to be open, and the file system registered
    // and made the default, before the first stream is opened.
    RtFileSystem* fileSystem = QNRw::CreateEngineFileSystem();
    ASSERT_NE(fileSystem, nullptr);
    ASSERT_TRUE(RtFSManagerRegister(fileSystem));
    RtFSManagerSetDefaultFileSystem(fileSystem);

    RwStream* stream = RwStreamOpen(RwStreamKindFileName, RwStreamAccessRead, "Data\\Graphics\\Models\\Puppet.dff");
    ASSERT_NE(stream, nullptr);
    uint32_t length = 0;
    RpClump* clump =
        RwStreamFindChunk(stream, RpChunkClump, &length, nullptr) ? RpClumpStreamRead(stream, length) : nullptr;
    RwStreamClose(stream, nullptr);
    ASSERT_NE(clump, nullptr);
    RpHAnimHierarchy* hierarchy = RpHAnimFrameGetHierarchy(RpClumpGetFrame(clump));
    ASSERT_NE(hierarchy, nullptr);
    // Updating the matrices further down needs the nodes to be tied to the clump's frames.
    ASSERT_NE(RpHAnimHierarchyAttach(hierarchy), nullptr);
    // Both files hold the same motion, so the loop expects the same duration and pose from them;
    // just the key scheme differs.
    const std::pair<const char*, int32_t> waves[] = {
        {"Data\\Graphics\\Animations\\Puppet_Wave.anm", RpHAnimStdKeySchemeId},
        {"Data\\Graphics\\Animations\\Puppet_Wave_Compressed.anm", RtCompressedKeySchemeId}};
    for (const auto& [name, scheme] : waves) {
        SCOPED_TRACE(name);
        RtAnimAnimation* wave = RtAnimAnimationRead(name);
        ASSERT_NE(wave, nullptr);
        EXPECT_EQ(wave->interpInfo->customType, scheme);
        EXPECT_EQ(wave->duration, Puppet::WaveDuration);
        ASSERT_TRUE(RtAnimInterpolatorSetCurrentAnim(hierarchy->currentAnim, wave));
        // A newly set animation stands at time 0, so adding 1 s brings it to the middle of the
        // wave.
        ASSERT_TRUE(RtAnimInterpolatorAddAnimTime(hierarchy->currentAnim, 1.0f));
        EXPECT_TRUE(RpHAnimHierarchyUpdateMatrices(hierarchy));
        // Halfway the pelvis is down by 0.05.
        const auto* pelvis =
            static_cast<const RpHAnimInterpFrame*>(RtAnimInterpolatorGetInterpFrame(hierarchy->currentAnim, 0));
        // 0.85 is a height of 0.9 less the 0.05. The tolerance is the wide one for compressed keys
        // and is used for both files.
        EXPECT_NEAR(pelvis->t.y, 0.85f, 2e-3f);
        // The hierarchy's interpolator still refers to this animation, so it must not be played
        // again until another one is set, as the next round does.
        RtAnimAnimationDestroy(wave);
    }
    RpClumpDestroy(clump);

    // Taken down in reverse order: first the engine's file systems, then the manager whose archive
    // they read from.
    RtFSManagerClose();
    QN::CFileSystemMgr::DestroyInstance();
}

// Bad descriptions are refused with the line named.
struct SBadAnimation {
    const char* text;
    // The complete message, which is compared for equality, so a change of wording in the parser
    // has to be made here too.
    const char* error;
};

// Just the parser runs in these tests, so no engine is started.
class BadAnimationDescription : public testing::TestWithParam<SBadAnimation> {};

TEST_P(BadAnimationDescription, IsRefusedWithTheLineNamed) {
    CAnimationDescription animation;
    std::string error;
    EXPECT_FALSE(QNTools::ParseAnimationDescription(GetParam().text, animation, error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadAnimationDescription,
    testing::Values(
        SBadAnimation{"", "an animation needs a duration and a node"},
        SBadAnimation{"duration 1\nwobble\n", "line 2: unknown directive \"wobble\""},
        SBadAnimation{"duration 0\n", "line 1: duration needs one number above 0"},
        SBadAnimation{"duration 1\nduration 2\n", "line 2: the duration is given twice"},
        SBadAnimation{"node 1\n", "line 1: the duration comes before the first node"},
        SBadAnimation{"duration 1\nscheme packed\n", "line 2: unknown scheme \"packed\""},
        SBadAnimation{"duration 1\nkey 0\n", "line 2: a key before the first node"},
        SBadAnimation{"duration 1\nnode -3\n", "line 2: node needs a bone id (0 or more)"},
        SBadAnimation{"duration 1\nnode 4\nkey 0\nkey 1\nnode 4\n", "line 5: node 4 is given twice"},
        SBadAnimation{"duration 1\nnode 4\nkey 0.5\n", "line 3: a node's first key is at 0"},
        SBadAnimation{"duration 1\nnode 4\nkey 0\nkey 0.6\nkey 0.5\n", "line 5: keys go in time order"},
        SBadAnimation{"duration 1\nnode 4\nkey 0\nkey 1.5\n", "line 4: a key after the duration"},
        SBadAnimation{"duration 1\nnode 4\nkey 0 rotate 0 0 0 30\n",
                      "line 3: rotate needs an axis (not 0 0 0) and degrees"},
        SBadAnimation{"duration 1\nnode 4\nkey 0 position 1 nan 0\n", "line 3: position needs three numbers"},
        SBadAnimation{"duration 1\n# one key\nnode 4\nkey 0\n", "line 3: node 4 needs at least two keys"},
        SBadAnimation{"duration 1\nnode 4\nkey 0\nkey 0.5\nnode 5\n", "line 2: node 4 needs its last key at the duration"},
        SBadAnimation{"duration 1\nnode 4 spin\n", "line 2: unknown word \"spin\""}));

struct SBadModel {
    const char* text;
    const char* error;
};

// Built on AssetAnimation because a description that passes the parser goes on to WriteModel,
// which needs the engine.
class BadBoneDescription : public AssetAnimation, public testing::WithParamInterface<SBadModel> {};

TEST_P(BadBoneDescription, IsRefusedAndNamed) {
    QNTools::CModelDescription model;
    std::string error;
    // Some faults may show only when the model is built. The parser then succeeds, and WriteModel
    // has to give no bytes. Either way the message ends up in `error` and is compared in full.
    if (QNTools::ParseModelDescription(GetParam().text, model, error))
        EXPECT_TRUE(QNTools::WriteModel(model, error).empty());
    EXPECT_EQ(error, GetParam().error);
}

// A bone id below 0 and one left out give the same message. The last case names the frame and no
// line, because a bone below Root could still follow on a later line, so the fault is certain only
// once the description has been read to its end.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadBoneDescription,
    testing::Values(
        SBadModel{"frame Root bone 1\nframe Arm parent Root bone 1\n", "line 2: bone 1 is given twice"},
        SBadModel{"frame Root bone -1\n", "line 1: bone needs an id (0 or more)"},
        SBadModel{"frame Root bone\n", "line 1: bone needs an id (0 or more)"},
        SBadModel{"frame Root hierarchy\nmaterial M\ngeometry G\nbox G M 1 1 1\natomic Root G\n",
                  "frame \"Root\": a hierarchy needs a bone at or below it"}));

}  // namespace
