/*
 * Tests that model objects written to a memory stream read back as they were, and that damaged
 * data is refused without leaving objects behind. Plugins attached while the engine starts count
 * objects made and destroyed in g_alive, and AllGone checks that the counts are back at zero.
 * Tests either write a Scene or a Triangle and read the bytes again, or put chunks together by
 * hand with ClumpChunk, AtomicChunk and their helpers to reach input the writers would not give. A
 * failed read leaves an error pending, which tests collect with TakeError.
 */
#include "ModelBytes.h"
#include "TestEngine.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpMaterialList.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RwCamera.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwTexture.h"
#include "render/world/morph/RpMorph.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpAtomicPlugins.h"
#include "render/world/objects/RpChunkWriters.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/objects/RpPluginDataChunks.h"
#include "render/world/objects/RpPluginStreams.h"
#include "render/core/RwPipeline.h"
#include "render/world/objects/RwTextureStream.h"
#include "render/world/userdata/RpUserData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using WorldTest::Chunk;
using WorldTest::ReadClump;
using WorldTest::TakeError;
using WorldTest::Word;
using WorldTest::Written;

// One id serves every registry and also the rights callbacks, so a right-to-render sub-chunk that
// names it leads to RecordRights.
constexpr uint32_t CounterId = 0x7F1;

// Objects made minus objects destroyed, per kind.
std::map<char, int> g_alive;

// The callbacks are not told which kind of object they get, so each kind has its own instance of
// the template, with its letter as the key in g_alive.
template <char Kind>
void* Construct(void* object, int32_t, int32_t) {
    ++g_alive[Kind];
    return object;
}

template <char Kind>
void* Destruct(void* object, int32_t, int32_t) {
    --g_alive[Kind];
    return object;
}

template <char Kind>
void* Copied(void* destination, const void*, int32_t, int32_t) {
    ++g_alive[Kind];
    return destination;
}

// Rights callbacks the reads invoked: the object and its extra data.
struct RightsCall {
    void* object;
    uint32_t extraData;
};
std::vector<RightsCall> g_rights;

RwBool RecordRights(void* object, int32_t, int32_t, uint32_t extraData) {
    g_rights.push_back({object, extraData});
    return 1;
}

// Runs while the engine starts and stops at the first failure. Registrations answer a number that
// is negative on failure, hence the comparisons with zero. The rights callbacks for atomics and
// materials are set after CounterId has been registered with those kinds.
RwBool AttachModelPlugins() {
    return RpObjectModulesAttach() && RpMorphPluginAttach() && RpUserDataPluginAttach() &&
           RpAtomicRegisterPlugin(4, CounterId, Construct<'a'>, Destruct<'a'>, nullptr) >= 0 &&
           ClumpRegisterPlugin(4, CounterId, Construct<'c'>, Destruct<'c'>, nullptr) >= 0 &&
           LightRegisterPlugin(4, CounterId, Construct<'l'>, Destruct<'l'>, nullptr) >= 0 &&
           MaterialRegisterPlugin(4, CounterId, Construct<'m'>, Destruct<'m'>, nullptr) >= 0 &&
           RpGeometryRegisterPlugin(4, CounterId, Construct<'g'>, Destruct<'g'>, Copied<'g'>) >= 0 &&
           RwFrameRegisterPlugin(4, CounterId, Construct<'f'>, Destruct<'f'>, Copied<'f'>) >= 0 &&
           RwCameraRegisterPlugin(4, CounterId, Construct<'k'>, Destruct<'k'>, nullptr) >= 0 &&
           AtomicSetStreamRightsCallBack(CounterId, RecordRights) >= 0 &&
           RpRegistrySetStreamRightsCallBack(const_cast<RwPluginRegistry*>(MaterialGetRegistry()), CounterId,
                                             RecordRights) >= 0 &&
           RpMeshPluginAttach();
}

// Textures the read callback makes; names starting "missing" have no file.
RwTexture* ReadTexture(const char* name, const char*) {
    if (std::strncmp(name, "missing", 7) == 0)
        return nullptr;
    RwTexture* texture = RwTextureCreate(nullptr);
    RwTextureSetName(texture, name);
    return texture;
}

// Tests for zero rather than for a positive count, so an object destroyed twice is noticed as well
// as one left over. A kind with no entry had no objects at all.
bool AllGone() {
    for (const auto& [kind, count] : g_alive)
        if (count != 0)
            return false;
    return true;
}

class ModelStream : public testing::Test {
protected:
    void SetUp() override {
        // Emptied before the engine starts, so that nothing counted in an earlier test reaches
        // this one.
        g_alive.clear();
        g_rights.clear();
        ASSERT_TRUE(engine.Start(AttachModelPlugins));
        // Textures named in a stream come from ReadTexture, so no image files are needed.
        RwTextureSetReadCallBack(ReadTexture);
    }

    // A triangle with one textured material, prelit, with normals and one UV set.
    static RpGeometry* Triangle(const char* textureName) {
        RpGeometry* geometry =
            RpGeometryCreate(3, 1, rpGEOMETRYPOSITIONS | rpGEOMETRYTEXTURED | rpGEOMETRYPRELIT | rpGEOMETRYNORMALS);
        const RwV3d positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        for (int i = 0; i < 3; ++i) {
            geometry->morphTarget[0].verts[i] = positions[i];
            geometry->morphTarget[0].normals[i] = RwV3d{0, 0, 1};
            // Red and u differ per vertex (0, 10, 20 and 0, 1, 2), so a reader that mixed up the
            // vertices would be noticed.
            geometry->preLitLum[i] = RwRGBA{uint8_t(10 * i), 20, 30, 255};
            geometry->texCoords[0][i] = RwTexCoords{float(i), 0.5f};
        }
        geometry->morphTarget[0].boundingSphere = RwSphere{{0.5f, 0.5f, 0}, 1.0f};
        geometry->triangles[0] = RpTriangle{{0, 1, 2}, 0};
        RpMaterial* material = MaterialCreate();
        material->color = RwRGBA{200, 100, 50, 255};
        if (textureName) {
            RwTexture* texture = RwTextureCreate(nullptr);
            RwTextureSetName(texture, textureName);
            texture->filterAddressing = 0x1102;
            MaterialSetTexture(material, texture);
            // Drops the creator's reference; the material keeps its own, so the texture lives as
            // long as the material does. The material is handed to the geometry in the same way
            // below.
            RwTextureDestroy(texture);
        }
        RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[0], material);
        RpMaterialDestroy(material);
        // Comes after the triangles and materials are set, because unlocking builds the mesh set
        // from them.
        RpGeometryUnlock(geometry);
        return geometry;
    }

    // Root and child frames; two atomics sharing a geometry (the second
    // without the render flag), a light and a camera on the child.
    static RpClump* Scene(const char* textureName = "crate") {
        RpClump* clump = RpClumpCreate();
        RwFrame* root = RwFrameCreate();
        RwFrame* child = RwFrameCreate();
        const RwV3d offset{1, 2, 3};
        RwFrameTranslate(child, &offset, 0);
        RwFrameAddChild(root, child);
        RpClumpSetFrame(clump, root);
        RpGeometry* geometry = Triangle(textureName);
        for (int i = 0; i < 2; ++i) {
            RpAtomic* atomic = AtomicCreate();
            AtomicSetGeometry(atomic, geometry, 0);
            RpAtomicSetFrame(atomic, i == 0 ? root : child);
            atomic->object.object.flags = i == 0 ? 0x05 : 0x01;
            RpClumpAddAtomic(clump, atomic);
        }
        // Each atomic holds its own reference, so the geometry goes when the second of them does.
        RpGeometryDestroy(geometry);
        RpLight* light = LightCreate(rpLIGHTPOINT);
        light->radius = 7;
        const RwRGBAReal colour{0.5f, 0.5f, 0.5f, 1};
        // Three equal components make the light grey, which the round trip checks through a
        // private flag.
        RpLightSetColor(light, &colour);
        RwObjectSetFrame(&light->object, child);
        RpClumpAddLight(clump, light);
        RwCamera* camera = RwCameraCreate();
        RwCameraSetFarClipPlane(camera, 500);
        RwCameraSetFrame(camera, child);
        RpClumpAddCamera(clump, camera);
        const char* properties[] = {"effect=SimpleObject"};
        RpUserDataListAddStrings(RpUserDataFrameGetList(root), RpUserPropertiesName, properties, 1);
        return clump;
    }

    static std::string ClumpBytes(const RpClump* clump) {
        return Written([clump](RwStream* stream) { return RpClumpStreamWrite(clump, stream) != nullptr; });
    }

    // Collects the atomics in the order of the clump's list; the callback returns its atomic
    // because a null would end the walk.
    static std::vector<RpAtomic*> Atomics(RpClump* clump) {
        std::vector<RpAtomic*> atomics;
        RpClumpForAllAtomics(clump,
                             [](RpAtomic* atomic, void* data) {
                                 static_cast<std::vector<RpAtomic*>*>(data)->push_back(atomic);
                                 return atomic;
                             },
                             &atomics);
        return atomics;
    }

    WorldTest::TestEngine engine;
};

TEST_F(ModelStream, AWrittenClumpReadsBackIntoTheObjectsItDescribed) {
    RpClump* source = Scene();
    const std::string bytes = ClumpBytes(source);
    ASSERT_FALSE(bytes.empty());
    // Writing must not change the clump: a second pass gives the same bytes.
    EXPECT_EQ(ClumpBytes(source), bytes);
    RpClumpDestroy(source);

    RpClump* clump = ReadClump(bytes);
    ASSERT_NE(clump, nullptr);
    RwFrame* root = RpClumpGetFrame(clump);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->child, nullptr);
    EXPECT_EQ(root->child->modelling.pos.z, 3.0f);
    EXPECT_STREQ(RpUserDataFrameFindProperty(root, "effect="), "SimpleObject");

    const std::vector<RpAtomic*> atomics = Atomics(clump);
    ASSERT_EQ(atomics.size(), 2u);
    // The geometry is stored once and shared again after reading. A count of exactly 2 also shows
    // that the reader kept no reference for itself.
    EXPECT_EQ(atomics[0]->geometry, atomics[1]->geometry);
    EXPECT_EQ(atomics[0]->geometry->refCount, 2);
    // The list order of the source survives the round trip.
    EXPECT_EQ(RpAtomicGetFrame(atomics[0]), root->child);
    // This is the atomic Scene added second, on the child frame and without the render flag.
    EXPECT_EQ(atomics[0]->object.object.flags, 0x01);
    EXPECT_EQ(RpAtomicGetFrame(atomics[1]), root);
    EXPECT_EQ(atomics[1]->object.object.flags, 0x05);

    const RpGeometry* geometry = atomics[0]->geometry;
    EXPECT_EQ(geometry->numVertices, 3);
    EXPECT_EQ(geometry->morphTarget[0].verts[1].x, 1.0f);
    EXPECT_EQ(geometry->morphTarget[0].normals[2].z, 1.0f);
    EXPECT_EQ(geometry->preLitLum[2].red, 20);
    EXPECT_EQ(geometry->texCoords[0][2].u, 2.0f);
    ASSERT_EQ(geometry->matList.numMaterials, 1);
    const RpMaterial* material = geometry->matList.materials[0];
    EXPECT_EQ(material->color.green, 100);
    ASSERT_NE(material->texture, nullptr);
    EXPECT_STREQ(material->texture->name, "crate");
    EXPECT_EQ(material->texture->filterAddressing, 0x1102u);

    int lights = 0;
    RpClumpForAllLights(clump,
                        [](RpLight* light, void* data) {
                            ++*static_cast<int*>(data);
                            EXPECT_EQ(light->radius, 7.0f);
                            EXPECT_EQ(light->object.object.subType, rpLIGHTPOINT);
                            EXPECT_TRUE(light->object.object.privateFlags & RpLightPrivateGrey);
                            return light;
                        },
                        &lights);
    EXPECT_EQ(lights, 1);
    int cameras = 0;
    RpClumpForAllCameras(clump,
                         [](RwCamera* camera, void* data) {
                             ++*static_cast<int*>(data);
                             EXPECT_EQ(camera->farPlane, 500.0f);
                             EXPECT_NE(RwCameraGetFrame(camera), nullptr);
                             return camera;
                         },
                         &cameras);
    EXPECT_EQ(cameras, 1);
    RpClumpDestroy(clump);
    // Destroying the clump has to take its frames, atomics, geometry, material, light and camera
    // along.
    EXPECT_TRUE(AllGone());
}

TEST_F(ModelStream, EveryTruncatedOrCorruptedCopyFailsAndLeavesNothingBehind) {
    RpClump* source = Scene();
    const std::string bytes = ClumpBytes(source);
    RpClumpDestroy(source);
    // Makes sure the counts start at zero, so that a failure below belongs to the copy being read.
    ASSERT_TRUE(AllGone());
    // Steps of 7 cut at every offset within a four-byte word, in headers as well as in data. The
    // full length is left out, as that copy would read.
    for (size_t size = 0; size < bytes.size(); size += 7) {
        EXPECT_EQ(ReadClump(bytes.substr(0, size)), nullptr) << size;
        EXPECT_TRUE(AllGone()) << size;
        // Collected in each round, so that the error of one copy is not still pending for the
        // next.
        TakeError();
    }
    // Flipped bytes may still read; whatever reads is destroyed whole.
    for (size_t at = 0; at < bytes.size(); at += 3) {
        std::string corrupted = bytes;
        // The mask is not zero, so the byte really changes; four of its bits flip.
        corrupted[at] = char(corrupted[at] ^ 0xA5);
        if (RpClump* clump = ReadClump(corrupted))
            RpClumpDestroy(clump);
        EXPECT_TRUE(AllGone()) << at;
        TakeError();
    }
}

// A frame list of identity frames with the given parent indices (-1: a root).
std::string FrameListChunk(const std::vector<int32_t>& parents) {
    // The struct holds the frame count and then 14 words per frame, 56 bytes; the extensions
    // follow the struct, one for each frame in the same order.
    std::string records = Word(uint32_t(parents.size()));
    std::string extensions;
    for (int32_t parent : parents) {
        // Nine words of rotation, with 0x3f800000 being 1.0f on the diagonal, three of position,
        // the parent index and a zero. Parent -1 is stored as 0xFFFFFFFF.
        records += Word(0x3f800000) + Word(0) + Word(0) + Word(0) + Word(0x3f800000) + Word(0) + Word(0) + Word(0) +
                   Word(0x3f800000) + Word(0) + Word(0) + Word(0) + Word(uint32_t(parent)) + Word(0);
        extensions += Chunk(RwChunkExtension, "");
    }
    return Chunk(RwChunkFrameList, Chunk(RwChunkStruct, records) + extensions);
}

// The clump chunk around the given members, with one frame and no geometry list entries.
std::string ClumpChunk(int32_t atomics, const std::string& geometryList, const std::string& members,
                       const std::string& extension = "", int32_t lights = 0, int32_t cameras = 0,
                       const std::vector<int32_t>& frameParents = {-1}) {
    // The three counts are written as given and not derived from the members, so that a case can
    // announce more objects than it holds.
    return Chunk(RpChunkClump, Chunk(RwChunkStruct, Word(uint32_t(atomics)) + Word(uint32_t(lights)) +
                                                        Word(uint32_t(cameras))) +
                                   FrameListChunk(frameParents) + Chunk(RwChunkGeometryList, geometryList) +
                                   members + Chunk(RwChunkExtension, extension));
}

std::string AtomicChunk(int32_t frame, int32_t geometry, const std::string& ownGeometry = "",
                        const std::string& extension = "") {
    // The struct is four words: frame index, geometry index, flags and a zero. An atomic's own
    // geometry stands between the struct and the extension, and is needed when the geometry list
    // is empty.
    return Chunk(RwChunkAtomic, Chunk(RwChunkStruct, Word(uint32_t(frame)) + Word(uint32_t(geometry)) + Word(5) +
                                                         Word(0)) +
                                    ownGeometry + Chunk(RwChunkExtension, extension));
}

TEST_F(ModelStream, AnAtomicWithoutAGeometryListOwnsItsGeometry) {
    RpGeometry* geometry = Triangle(nullptr);
    // The writer puts the chunk header in as well, so these bytes can go into the atomic as they
    // are.
    const std::string geometryBytes =
        Written([geometry](RwStream* stream) { return RpGeometryStreamWrite(geometry, stream) != nullptr; });
    RpGeometryDestroy(geometry);
    // A foreign chunk between the list and the atomic is skipped.
    const std::string bytes = ClumpChunk(1, Chunk(RwChunkStruct, Word(0)),
                                         Chunk(0x7F00, "abcd") + AtomicChunk(0, 0, geometryBytes));
    RpClump* clump = ReadClump(bytes);
    ASSERT_NE(clump, nullptr);
    const std::vector<RpAtomic*> atomics = Atomics(clump);
    ASSERT_EQ(atomics.size(), 1u);
    ASSERT_NE(atomics[0]->geometry, nullptr);
    // With no list to share from, the atomic is the sole owner.
    EXPECT_EQ(atomics[0]->geometry->refCount, 1);
    EXPECT_EQ(RpAtomicGetFrame(atomics[0]), RpClumpGetFrame(clump));
    RpClumpDestroy(clump);
    EXPECT_TRUE(AllGone());
}

// A geometry list of one empty geometry: one morph target without arrays, no materials.
std::string TriangleList() {
    // Four zero words of bounding sphere, then two that say neither positions nor normals follow.
    const std::string target = Word(0) + Word(0) + Word(0) + Word(0) + Word(0) + Word(0);
    const std::string geometry =
        Chunk(RpChunkGeometry, Chunk(RwChunkStruct, Word(rpGEOMETRYPOSITIONS) + Word(0) + Word(0) + Word(1) + target) +
                                   Chunk(RpChunkMaterialList, Chunk(RwChunkStruct, Word(0))) +
                                   Chunk(RwChunkExtension, ""));
    // The count's struct takes 16 bytes, 12 of header and 4 of data; a caller that wants the
    // geometry chunk alone cuts those off.
    return Chunk(RwChunkStruct, Word(1)) + geometry;
}

// The frame index has a struct of its own in front of the light chunk, since the light's 24-byte
// record does not contain it. CameraMember follows the same pattern with a record of 32 bytes.
std::string LightMember(int32_t frame) {
    return Chunk(RwChunkStruct, Word(uint32_t(frame))) +
           Chunk(RwChunkLight, Chunk(RwChunkStruct, std::string(24, '\0')) + Chunk(RwChunkExtension, ""));
}

std::string CameraMember(int32_t frame) {
    return Chunk(RwChunkStruct, Word(uint32_t(frame))) +
           Chunk(RwChunkCamera, Chunk(RwChunkStruct, std::string(32, '\0')) + Chunk(RwChunkExtension, ""));
}

struct BadClump {
    const char* name;
    std::string bytes;
    // The error expected of most cases; a row names another where the stream itself fails first.
    uint32_t error = RwErrStreamRead;
};

class ModelStreamRejects : public ModelStream, public testing::WithParamInterface<BadClump> {};

// Besides a null result, the read must report the right error and destroy whatever it had made
// before it reached the bad part.
TEST_P(ModelStreamRejects, WithAReadErrorAndNothingLeft) {
    EXPECT_EQ(ReadClump(GetParam().bytes), nullptr);
    const WorldTest::PendingError error = TakeError();
    EXPECT_EQ(error.code, GetParam().error);
    EXPECT_TRUE(AllGone());
}

// The body of a geometry list that announces no geometries; an atomic beside it has to bring its
// own.
const std::string EmptyList = Chunk(RwChunkStruct, Word(0));

// With one frame or one geometry, index 0 is the only valid one, so 1 and -1 test both sides. The
// first two rows have no geometry either, yet expect a read error and not the end of the stream:
// the frame index is refused before the geometry is looked for. The last row announces 100 bytes
// of data in an extension that ends right after the sub-chunk's header.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelStreamRejects,
    testing::Values(BadClump{"FrameIndexOutsideTheList", ClumpChunk(1, EmptyList, AtomicChunk(1, 0))},
                    BadClump{"NegativeFrameIndex", ClumpChunk(1, EmptyList, AtomicChunk(-1, 0))},
                    BadClump{"GeometryIndexOutsideTheList", ClumpChunk(1, TriangleList(), AtomicChunk(0, 1))},
                    BadClump{"NegativeGeometryIndex", ClumpChunk(1, TriangleList(), AtomicChunk(0, -1))},
                    BadClump{"LightFrameIndexOutsideTheList",
                             ClumpChunk(0, EmptyList, LightMember(1), "", 1)},
                    BadClump{"CameraFrameIndexOutsideTheList",
                             ClumpChunk(0, EmptyList, CameraMember(-1), "", 0, 1)},
                    // The first root's hierarchy goes first; the child in it is not looked at again.
                    BadClump{"ASecondRootAfterAChild", ClumpChunk(0, EmptyList, "", "", 0, 0, {-1, 0, -1})},
                    BadClump{"MoreAtomicsThanBytes", ClumpChunk(0x10000, EmptyList, "")},
                    BadClump{"NegativeAtomicCount", ClumpChunk(-1, EmptyList, "")},
                    BadClump{"GeometriesTheListCannotHold", ClumpChunk(0, Chunk(RwChunkStruct, Word(1000)), "")},
                    // The stream's own error comes first.
                    BadClump{"AtomicWithoutItsGeometry", ClumpChunk(1, EmptyList, AtomicChunk(0, 0)),
                             RwErrEndOfStream},
                    BadClump{"SubChunkBeyondTheExtension",
                             ClumpChunk(0, EmptyList, "", Word(0x7F2) + Word(100) + Word(0))}),
    [](const testing::TestParamInfo<BadClump>& info) { return std::string(info.param.name); });

TEST_F(ModelStream, AnUnknownSubChunkIsSkippedAndALongStructReadsItsRecord) {
    RpLight* light = LightCreate(rpLIGHTAMBIENT);
    light->radius = 3;
    std::string bytes = Written([light](RwStream* stream) { return RpLightStreamWrite(light, stream) != nullptr; });
    LightDestroy(light);
    // Struct of 24 bytes grown to 28, and an unknown sub-chunk in the extension.
    std::string body = bytes.substr(12);
    // The 12 bytes skipped are the struct's own header; the next 24 are the light's record.
    const std::string record = body.substr(12, 24);
    // The four extra bytes have to be stepped over, or the extension's header would be read from
    // the wrong place.
    body = Chunk(RwChunkStruct, record + "more") +
           Chunk(RwChunkExtension, Chunk(0x7F3, "data") + Chunk(RpPluginIdUserData, Word(0)));
    RpLight* read = WorldTest::ReadFrom<RpLight>(body, RpLightStreamRead);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->radius, 3.0f);
    EXPECT_EQ(read->object.object.subType, rpLIGHTAMBIENT);
    LightDestroy(read);
}

TEST_F(ModelStream, AMaterialWhoseTextureIsMissingReadsUntextured) {
    // The name begins with "missing", so ReadTexture answers null. That must not fail the
    // material, which keeps its colour.
    RpGeometry* geometry = Triangle("missing_wood");
    const std::string bytes = Written([geometry](RwStream* stream) {
        return RpMaterialStreamWrite(geometry->matList.materials[0], stream) != nullptr;
    });
    RpGeometryDestroy(geometry);
    // The reader expects the chunk's header to have been consumed already, so the first 12 bytes
    // are cut off.
    RpMaterial* material = WorldTest::ReadFrom<RpMaterial>(bytes.substr(12), RpMaterialStreamRead);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->texture, nullptr);
    EXPECT_EQ(material->color.red, 200);
    RpMaterialDestroy(material);
    EXPECT_TRUE(AllGone());
}

// Starts as true, so finding it false shows that the callback ran and saw the setting turned off.
RwBool g_mipsDuringRead = 1;

RwTexture* ReadRecordingMips(const char* name, const char* mask) {
    g_mipsDuringRead = RwTextureGetReadMipLevels();
    return ReadTexture(name, mask);
}

std::string TextureChunkBody(uint32_t word, const char* name, const std::string& extension) {
    auto text = [](const char* s) {
        std::string body(s);
        // Pads with zeros to a multiple of four, leaving room for at least one: "stone" grows from
        // 5 to 8 bytes, and an empty name takes 4.
        body.resize((body.size() + 4) & ~size_t(3), '\0');
        return Chunk(RwChunkString, body);
    };
    return Chunk(RwChunkStruct, Word(word)) + text(name) + text("") + Chunk(RwChunkExtension, extension);
}

TEST_F(ModelStream, FilterModeTwoReadsWithoutMipLevelsAndRestoresTheSettings) {
    RwTextureSetReadCallBack(ReadRecordingMips);
    RwTextureSetReadMipLevels(1);
    RwTextureSetGenerateMipLevels(1);
    // In 0x0102 the low byte is filter mode 2, with addressing 1 in u and 0 in v. Both mip
    // settings are on before the read, must be off during it and on again afterwards.
    RwTexture* texture = WorldTest::ReadFrom<RwTexture>(TextureChunkBody(0x0102, "stone", ""), RwTextureStreamRead);
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(g_mipsDuringRead);
    EXPECT_TRUE(RwTextureGetReadMipLevels());
    EXPECT_TRUE(RwTextureGetGenerateMipLevels());
    // Addressing in v taken from u.
    EXPECT_EQ(texture->filterAddressing, 0x1102u);
    RwTextureDestroy(texture);
}

TEST_F(ModelStream, ATextureAlreadyLoadedKeepsItsFilteringAndSkipsTheExtension) {
    RwTexDictionary* dictionary = RwTexDictionaryCreate();
    // Makes the dictionary the one searched by name, so that "stone" is found there instead of
    // being loaded.
    RwTexDictionarySetCurrent(dictionary);
    RwTexture* loaded = RwTextureCreate(nullptr);
    RwTextureSetName(loaded, "stone");
    // Differs from the 0x0101 in the chunk, so an overwrite would be seen.
    loaded->filterAddressing = 0x2206;
    RwTexDictionaryAddTexture(dictionary, loaded);
    // A user-data sub-chunk that would fail to read: it must not be read at all.
    const std::string extension = Chunk(RpPluginIdUserData, Word(99));
    RwTexture* texture =
        WorldTest::ReadFrom<RwTexture>(TextureChunkBody(0x0101, "stone", extension), RwTextureStreamRead);
    EXPECT_EQ(texture, loaded);
    EXPECT_EQ(loaded->filterAddressing, 0x2206u);
    // Gives back the reference the read handed out; the dictionary still has its texture.
    RwTextureDestroy(texture);
    // Reset before the dictionary is destroyed, so that the current one does not point to freed
    // memory.
    RwTexDictionarySetCurrent(nullptr);
    RwTexDictionaryDestroy(dictionary);
}

TEST_F(ModelStream, ATypeThreeMatrixIsWrittenOrthonormalAndReadsBackAsTypeThree) {
    RwMatrix matrix;
    RwMatrixSetIdentity(&matrix);
    // A right vector of length 2 contradicts the rotation flags set below. The writer trusts the
    // flags enough to store a rotation but has to bring the vector to length 1 first, which is why
    // 1.0 is read back.
    matrix.right = RwV3d{2, 0, 0};
    matrix.pos = RwV3d{4, 5, 6};
    matrix.flags = RwMatrixFlagRotation;
    const std::string bytes =
        Written([&matrix](RwStream* stream) { return RwMatrixStreamWrite(&matrix, stream) != nullptr; });
    // Asserted first, because substr below throws when the string is shorter than its start.
    ASSERT_EQ(bytes.size(), 12 + RwMatrixStreamGetSize(&matrix));
    // The type word comes last: 12 bytes of chunk header, 12 of struct header and 48 of floats put
    // it at offset 72.
    EXPECT_EQ(bytes.substr(72), Word(3));
    RwMatrix read;
    ASSERT_EQ(WorldTest::ReadFrom<RwMatrix>(bytes.substr(12),
                                            [&read](RwStream* stream) { return RwMatrixStreamRead(stream, &read); }),
              &read);
    EXPECT_EQ(read.flags & RwMatrixFlagRotation, RwMatrixFlagRotation);
    EXPECT_FLOAT_EQ(read.right.x, 1.0f);
    EXPECT_EQ(read.pos.y, 5.0f);
}

struct RightsCase {
    const char* name;
    std::string subChunk;  // the right-to-render sub-chunk's data
    bool invoked;
    // Compared only when the callback is expected to run.
    uint32_t extraData;
};

class RightToRender : public ModelStream, public testing::WithParamInterface<RightsCase> {};

// The atomic's extension: the right-to-render sub-chunk, then a foreign one that must still be reached.
TEST_P(RightToRender, NamesThePlugInWhoseRightsAreInvokedAfterTheExtension) {
    // The tail checks that the data before it is consumed to its exact length, whatever that is;
    // otherwise its header would be misread and the clump would fail.
    const std::string extension = Chunk(0x1F, GetParam().subChunk) + Chunk(0x7F4, "tail");
    // The list is empty, so the atomic carries its own geometry: the chunk from TriangleList
    // without the 16 bytes of the count's struct.
    const std::string bytes = ClumpChunk(1, EmptyList, AtomicChunk(0, 0, TriangleList().substr(16), extension));
    RpClump* clump = ReadClump(bytes);
    ASSERT_NE(clump, nullptr);
    const std::vector<RpAtomic*> atomics = Atomics(clump);
    ASSERT_EQ(atomics.size(), 1u);
    if (GetParam().invoked) {
        // Exactly one call, made with the atomic that ends up in the clump.
        ASSERT_EQ(g_rights.size(), 1u);
        EXPECT_EQ(g_rights[0].object, atomics[0]);
        EXPECT_EQ(g_rights[0].extraData, GetParam().extraData);
    } else {
        EXPECT_TRUE(g_rights.empty());
    }
    RpClumpDestroy(clump);
    EXPECT_TRUE(AllGone());
}

// Four bytes give the id with extra data 0, and eight give both. Data of any other size tried
// here, 0 or 12 bytes, is passed over without a call, as is an id that has no callback; in each
// case the clump still reads.
INSTANTIATE_TEST_SUITE_P(
    Cases, RightToRender,
    testing::Values(RightsCase{"IdAndExtraData", Word(CounterId) + Word(77), true, 77},
                    RightsCase{"IdAlone", Word(CounterId), true, 0},
                    RightsCase{"TwelveBytesAreSkippedWhole", Word(CounterId) + Word(77) + Word(5), false, 0},
                    RightsCase{"AnIdWithoutRightsCallback", Word(0x7F9) + Word(1), false, 0},
                    RightsCase{"Empty", "", false, 0}),
    [](const testing::TestParamInfo<RightsCase>& info) { return std::string(info.param.name); });

TEST_F(ModelStream, AMaterialWithAPipelinePlugInWritesItsRightsAndReadsThemBack) {
    RpGeometry* geometry = Triangle(nullptr);
    RpMaterial* material = geometry->matList.materials[0];
    RwPipeline pipeline{};
    pipeline.pluginId = CounterId;
    pipeline.reserved = 9;
    material->pipeline = &pipeline;
    const std::string bytes =
        Written([material](RwStream* stream) { return RpMaterialStreamWrite(material, stream) != nullptr; });
    // The pipeline is a local variable that the material does not own, so it is detached before
    // the geometry takes the material down with it.
    material->pipeline = nullptr;
    RpGeometryDestroy(geometry);
    // The start of the sub-chunk's header: its type, then a length of 8 for the id and the extra
    // data.
    EXPECT_NE(bytes.find(Word(0x1F) + Word(8)), std::string::npos);
    RpMaterial* read = WorldTest::ReadFrom<RpMaterial>(bytes.substr(12), RpMaterialStreamRead);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(g_rights.size(), 1u);
    EXPECT_EQ(g_rights[0].object, read);
    // The pipeline's reserved word travels as the extra data.
    EXPECT_EQ(g_rights[0].extraData, 9u);
    RpMaterialDestroy(read);

    // Without a pipeline no sub-chunk is written and nothing is invoked.
    g_rights.clear();
    RpGeometry* plain = Triangle(nullptr);
    const std::string plainBytes = Written(
        [plain](RwStream* stream) { return RpMaterialStreamWrite(plain->matList.materials[0], stream) != nullptr; });
    RpGeometryDestroy(plain);
    EXPECT_EQ(plainBytes.find(Word(0x1F) + Word(8)), std::string::npos);
    RpMaterial* again = WorldTest::ReadFrom<RpMaterial>(plainBytes.substr(12), RpMaterialStreamRead);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(g_rights.empty());
    RpMaterialDestroy(again);
    EXPECT_TRUE(AllGone());
}

// The geometry's mesh set travels in its extension and is what the reader keeps.
TEST_F(ModelStream, AGeometryCarriesItsMeshSetAndReadsItBack) {
    RpGeometry* geometry = Triangle("crate");
    const std::string bytes =
        Written([geometry](RwStream* stream) { return RpGeometryStreamWrite(geometry, stream) != nullptr; });
    RpGeometryDestroy(geometry);
    // The position of the mesh sub-chunk's header; its length follows after 4 bytes and its data
    // after 12.
    const size_t at = bytes.find(Word(RpPluginIdMeshHeader));
    ASSERT_NE(at, std::string::npos);
    // Flags, mesh count and index count, then the mesh: three indices of material 0.
    EXPECT_EQ(bytes.substr(at + 4, 4), Word(12 + 8 + 12));
    auto read = [](const std::string& chunk) {
        return WorldTest::ReadFrom<RpGeometry>(chunk, [](RwStream* stream) -> RpGeometry* {
            uint32_t length = 0;
            return RwStreamFindChunk(stream, RpChunkGeometry, &length, nullptr) ? RpGeometryStreamRead(stream, length)
                                                                                : nullptr;
        });
    };
    RpGeometry* back = read(bytes);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->mesh, nullptr);
    ASSERT_EQ(back->mesh->numMeshes, 1);
    const RpMesh* mesh = RpMeshHeaderGetMeshes(back->mesh);
    EXPECT_EQ(mesh->numIndices, 3u);
    // The stream holds an index, which the reader has turned into the pointer from the geometry's
    // own material list.
    EXPECT_EQ(mesh->material, back->matList.materials[0]);
    EXPECT_EQ(mesh->indices[2], 2);
    RpGeometryDestroy(back);

    // A mesh naming a material the list lacks fails the geometry and leaves nothing behind.
    std::string bad = bytes;
    // Past the sub-chunk header, the three header words and the mesh's index count, 28 bytes in
    // all, lies the material index. The list has one material, so 5 is outside it. The lengths
    // stay as they were, so the index alone causes the failure.
    bad.replace(at + 12 + 12 + 4, 4, Word(5));
    EXPECT_EQ(read(bad), nullptr);
    TakeError();
    EXPECT_TRUE(AllGone());
}

}  // namespace
