/*
 * Checks that models written by the asset tool load into the objects their text descriptions call
 * for. Descriptions are parsed and turned into clump bytes, in process or by running the tool,
 * then read back through a RenderWare stream. Both the parsed description and the loaded clump are
 * reduced to sorted facts, which are compared without regard to order. The fixture starts the
 * engine and installs a texture callback before each test body. Other tests cover repeatable
 * output, rejected descriptions, damaged bytes and loading from a mounted archive.
 */
#include "core/FileSystemMgr.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/core/RwTexture.h"
#include "render/ext/EngineFileSystem.h"
#include "render/world/fs/RtFSManager.h"
#include "render/world/morph/RpMorph.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/userdata/RpUserData.h"
#include "support/TempDir.h"
#include "tools/assetc/AssetEngine.h"
#include "tools/assetc/ModelBuilder.h"
#include "tools/assetc/ModelDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTools::CModelDescription;

std::vector<fs::path> ModelSources() {
    std::vector<fs::path> sources;
    for (const fs::directory_entry& entry : fs::directory_iterator(QN_TEST_MODEL_SOURCES))
        if (entry.path().extension() == ".txt")
            sources.push_back(entry.path());
    // A directory iterator gives no fixed order, so sorting keeps the sequence of models the same
    // on each run.
    std::sort(sources.begin(), sources.end());
    return sources;
}

CModelDescription Parsed(const fs::path& source) {
    CModelDescription model;
    std::string error;
    // The fatal ASSERT macros can't be used in a function that returns a value, so a failed parse
    // is recorded here and the caller carries on with whatever model holds.
    EXPECT_TRUE(QNTools::ParseModelDescription(QNTest::ReadFile(source), model, error)) << source << ": " << error;
    return model;
}

// Finding the chunk leaves the stream at its contents and fills in length for the reader. The
// stream stays open; whoever opened it closes it.
RpClump* ReadClump(RwStream* stream) {
    uint32_t length = 0;
    return RwStreamFindChunk(stream, RpChunkClump, &length, nullptr) ? RpClumpStreamRead(stream, length) : nullptr;
}

// The stream reads straight from the string's buffer, so bytes has to live until the return. A
// temporary passed as the argument does, since it lasts to the end of the calling expression.
RpClump* ReadClump(const std::string& bytes) {
    RwMemory memory = {reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), uint32_t(bytes.size())};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    RpClump* clump = ReadClump(stream);
    RwStreamClose(stream, nullptr);
    return clump;
}

// Fetches the pending error code, with zero meaning none. The damage test calls it after each read
// so that one copy's error is not taken for the next one's.
uint32_t TakeError() {
    RwError error;
    RwErrorGet(&error);
    return error.errorCode;
}

// The clump's frames, each followed by its children.
std::vector<RwFrame*> Frames(RpClump* clump) {
    std::vector<RwFrame*> frames;
    // A lambda can't refer to itself by name, so it receives itself as a parameter. A root with
    // children A and B, where A has a child C, comes out as root, A, C, B.
    auto add = [&frames](RwFrame* frame, auto& self) -> void {
        frames.push_back(frame);
        for (RwFrame* child = frame->child; child; child = child->next)
            self(child, self);
    };
    if (RwFrame* root = RpClumpGetFrame(clump))
        add(root, add);
    return frames;
}

// Gathers what one of the clump's ForAll functions visits, for atomics, lights and cameras alike.
// The lambda captures nothing, so it converts to the plain callback pointer, and the vector
// travels through data. It returns the member because a null result would stop the walk early.
template <typename T>
std::vector<T*> Members(RpClump* clump, RpClump* (*forAll)(RpClump*, T* (*)(T*, void*), void*)) {
    std::vector<T*> members;
    forAll(clump, [](T* member, void* data) { return static_cast<std::vector<T*>*>(data)->push_back(member), member; },
           &members);
    return members;
}

// Materials without a texture are skipped, and two materials sharing a texture name give one
// entry, matching how DescribedAtomics gathers its names.
std::set<std::string> TextureNames(const RpGeometry* geometry) {
    std::set<std::string> names;
    for (int32_t i = 0; i < geometry->matList.numMaterials; ++i)
        if (const RwTexture* texture = geometry->matList.materials[i]->texture)
            names.insert(texture->name);
    return names;
}

// What the description says an atomic looks like: flags, vertices, triangles, morph targets, records, textures.
using AtomicFacts = std::tuple<uint32_t, int32_t, int32_t, int32_t, int32_t, std::set<std::string>>;

std::vector<AtomicFacts> DescribedAtomics(const CModelDescription& model) {
    std::vector<AtomicFacts> facts;
    for (const CModelDescription::Atomic& atomic : model.atomics) {
        const CModelDescription::Geometry& geometry = model.geometries[size_t(atomic.geometry)];
        std::set<std::string> textures;
        // Names are taken from the materials the triangles use, so a material that is declared but
        // on no triangle of this geometry is not expected in the read geometry's list.
        for (const CModelDescription::Triangle& triangle : geometry.triangles)
            if (!model.materials[size_t(triangle.material)].texture.empty())
                textures.insert(model.materials[size_t(triangle.material)].texture);
        // The base shape is itself a morph target, hence the added one: two entries in
        // targetOffsets mean three targets. The field order must match ReadAtomics, as the tuples
        // are compared position by position.
        facts.emplace_back(atomic.flags, int32_t(geometry.vertices.size()), int32_t(geometry.triangles.size()),
                           int32_t(geometry.targetOffsets.size()) + 1, int32_t(geometry.morphs.size()), textures);
    }
    std::sort(facts.begin(), facts.end());
    return facts;
}

std::vector<AtomicFacts> ReadAtomics(RpClump* clump) {
    std::vector<AtomicFacts> facts;
    for (RpAtomic* atomic : Members<RpAtomic>(clump, RpClumpForAllAtomics)) {
        RpGeometry* geometry = atomic->geometry;
        facts.emplace_back(atomic->object.object.flags, geometry->numVertices, geometry->numTriangles,
                           geometry->numMorphTargets, RpMorphGeometryGetData(geometry)->numInterpolations,
                           TextureNames(geometry));
    }
    // Sorted like the described side, so the order of atomics in the clump doesn't matter, while
    // two identical atomics still count as two.
    std::sort(facts.begin(), facts.end());
    return facts;
}

// Each described frame has a read frame at its position with its properties
// (a child may share its parent's position, so any frame there may carry them).
void ExpectFrames(const CModelDescription& model, RpClump* clump) {
    const std::vector<RwFrame*> frames = Frames(clump);
    ASSERT_EQ(frames.size(), model.frames.size());
    for (const CModelDescription::Frame& described : model.frames) {
        std::vector<RwFrame*> here;
        std::copy_if(frames.begin(), frames.end(), std::back_inserter(here), [&](RwFrame* frame) {
            const RwV3d& pos = frame->modelling.pos;
            // Positions may differ by less than 1e-5 on each axis.
            return std::abs(pos.x - described.position[0]) < 1e-5f && std::abs(pos.y - described.position[1]) < 1e-5f &&
                   std::abs(pos.z - described.position[2]) < 1e-5f;
        });
        ASSERT_FALSE(here.empty()) << described.name;
        for (const std::string& property : described.properties) {
            // The key keeps its equals sign: "effect=SimpleObject" gives the key "effect=", the
            // lookup returns "SimpleObject", and joining them must restore the whole property.
            const std::string key = property.substr(0, property.find('=') + 1);
            const bool carried = std::any_of(here.begin(), here.end(), [&](RwFrame* frame) {
                const char* value = RpUserDataFrameFindProperty(frame, key.c_str());
                return value != nullptr && key + value == property;
            });
            EXPECT_TRUE(carried) << described.name << " " << property;
        }
    }
}

// A failed ASSERT in ExpectFrames leaves that function alone, so the atomics, lights and cameras
// are still compared afterwards.
void ExpectDescribed(const CModelDescription& model, RpClump* clump) {
    ExpectFrames(model, clump);
    EXPECT_EQ(ReadAtomics(clump), DescribedAtomics(model));
    // Multisets ignore order but keep repeats, so two equal lights must be read back as two. The
    // radii, like the far planes below, are compared exactly, with no tolerance.
    std::multiset<std::pair<int32_t, float>> describedLights, readLights;
    for (const CModelDescription::Light& light : model.lights)
        describedLights.emplace(light.kind, light.radius);
    for (RpLight* light : Members<RpLight>(clump, RpClumpForAllLights))
        readLights.emplace(light->object.object.subType, light->radius);
    EXPECT_EQ(readLights, describedLights);
    std::multiset<float> describedFar, readFar;
    for (const CModelDescription::Camera& camera : model.cameras)
        describedFar.insert(camera.farPlane);
    for (RwCamera* camera : Members<RwCamera>(clump, RpClumpForAllCameras)) {
        readFar.insert(camera->farPlane);
        EXPECT_NE(RwCameraGetFrame(camera), nullptr);
    }
    EXPECT_EQ(readFar, describedFar);
}

// The sample textures are not images yet: every name reads as an empty texture of that name.
RwTexture* NamedTexture(const char* name, const char*) {
    // No raster is attached; the name is all that the texture comparisons look at.
    RwTexture* texture = RwTextureCreate(nullptr);
    if (texture)
        RwTextureSetName(texture, name);
    return texture;
}

// The engine member is built before SetUp and destroyed after the test body, so clumps must be
// destroyed inside the test.
class AssetModel : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Started());
        RwTextureSetReadCallBack(NamedTexture);
    }

    // An empty string means the write failed. That is recorded but doesn't stop the test, so
    // callers may go on with empty bytes.
    static std::string Written(const fs::path& source) {
        std::string error;
        const std::string bytes = QNTools::WriteModel(Parsed(source), error);
        EXPECT_FALSE(bytes.empty()) << source << ": " << error;
        return bytes;
    }

    QNTools::CAssetEngine engine;
};

TEST_F(AssetModel, EverySampleModelReadsBackIntoTheObjectsItDescribes) {
    const std::vector<fs::path> sources = ModelSources();
    // Without a minimum, an empty source directory would let the loop below pass without checking
    // anything.
    ASSERT_GE(sources.size(), 2u);
    for (const fs::path& source : sources) {
        SCOPED_TRACE(source.filename().string());
        RpClump* clump = ReadClump(Written(source));
        ASSERT_NE(clump, nullptr);
        ExpectDescribed(Parsed(source), clump);
        RpClumpDestroy(clump);
    }
}

TEST_F(AssetModel, TwoRunsOfTheToolWriteTheSameBytesAsTheEngineInProcess) {
    QNTest::TempDir dir;
    const fs::path source = fs::path(QN_TEST_MODEL_SOURCES) / "Lantern.txt";
    for (const char* name : {"first.dff", "second.dff"}) {
        // The quotes keep paths with spaces in one piece for the shell.
        const std::string command =
            std::string("\"") + QN_TEST_ASSETC + "\" \"" + source.string() + "\" \"" + (dir.Path() / name).string() + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    const std::string first = QNTest::ReadFile(dir.Path() / "first.dff");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(QNTest::ReadFile(dir.Path() / "second.dff"), first);
    // The in-process writer must agree with the separate runs too, so output can't depend on
    // process state such as addresses.
    EXPECT_EQ(Written(source), first);
    // No partial file may be left beside the finished output.
    EXPECT_FALSE(fs::exists(dir.Path() / "first.dff.part"));
}

TEST_F(AssetModel, ABadDescriptionWritesNoFile) {
    QNTest::TempDir dir;
    // The atomic names a geometry that is never declared, so the description can't be resolved.
    const fs::path source = dir.WriteFile("Bad.txt", "frame Root\natomic Root Missing\n");
    const fs::path output = dir.Path() / "bad.dff";
    const std::string command =
        std::string("\"") + QN_TEST_ASSETC + "\" \"" + source.string() + "\" \"" + output.string() + "\" 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(AssetModel, TruncatedOrCorruptedCopiesFailWithAReadError) {
    const std::string bytes = Written(fs::path(QN_TEST_MODEL_SOURCES) / "Lantern.txt");
    // Lengths run 0, 11, 22 and so on, starting with empty input and stopping short of the full
    // size, so each copy really is cut.
    for (size_t size = 0; size < bytes.size(); size += 11) {
        EXPECT_EQ(ReadClump(bytes.substr(0, size)), nullptr) << size;
        EXPECT_NE(TakeError(), 0u) << size;
    }
    // Flipped bytes may still read; whatever reads is destroyed whole (the leak checker watches).
    for (size_t at = 0; at < bytes.size(); at += 5) {
        std::string corrupted = bytes;
        // XOR with a nonzero value changes the byte whatever it was; 0x00 becomes 0x5A, for
        // example.
        corrupted[at] = char(corrupted[at] ^ 0x5A);
        if (RpClump* clump = ReadClump(corrupted))
            RpClumpDestroy(clump);
        TakeError();
    }
}

// The game tree's data archive, mounted as the game mounts it, read through the engine's file system.
TEST_F(AssetModel, TheGameReadsTheCrateFromItsDataArchive) {
    // Order matters from here on: the archive is mounted first, then the RenderWare file system
    // manager is opened, and the engine's file system is registered before it becomes the default
    // that opening a stream by file name goes through.
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
    files->EnableDataPrefixStripping();
    files->AddArchive((std::string(QN_TEST_GAME_DIR) + "/base/data.qna").c_str(), false);
    ASSERT_TRUE(RtFSManagerOpen(RTFSMAN_UNLIMITED_NUM_FS));
    RtFileSystem* fileSystem = QNRw::CreateEngineFileSystem();
    ASSERT_NE(fileSystem, nullptr);
    ASSERT_TRUE(RtFSManagerRegister(fileSystem));
    RtFSManagerSetDefaultFileSystem(fileSystem);

    RwStream* stream = RwStreamOpen(RwStreamKindFileName, RwStreamAccessRead, "Data\\Graphics\\Models\\Crate.dff");
    ASSERT_NE(stream, nullptr);
    RpClump* clump = ReadClump(stream);
    RwStreamClose(stream, nullptr);
    ASSERT_NE(clump, nullptr);
    // The property is looked up on the root frame itself, which is stricter than ExpectFrames,
    // where any frame at the same position will do.
    EXPECT_STREQ(RpUserDataFrameFindProperty(RpClumpGetFrame(clump), "effect="), "SimpleObject");
    ExpectDescribed(Parsed(fs::path(QN_TEST_MODEL_SOURCES) / "Crate.txt"), clump);
    const std::vector<RpAtomic*> atomics = Members<RpAtomic>(clump, RpClumpForAllAtomics);
    ASSERT_EQ(atomics.size(), 1u);
    const RpGeometry* box = atomics[0]->geometry;
    ASSERT_EQ(box->matList.numMaterials, 1);
    ASSERT_NE(box->matList.materials[0]->texture, nullptr);
    EXPECT_STREQ(box->matList.materials[0]->texture->name, "crate");
    EXPECT_NE(box->mesh, nullptr);
    RpClumpDestroy(clump);

    // Taken down in the reverse order of setup, after the clump is gone: the RenderWare manager
    // closes before the file manager that was created ahead of it.
    RtFSManagerClose();
    QN::CFileSystemMgr::DestroyInstance();
}

}  // namespace
