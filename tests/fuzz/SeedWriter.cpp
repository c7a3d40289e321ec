// Writes the seed corpora of the harnesses with the project's own writers:
//   qn_fuzz_seeds <corpus folder>   (one sub-folder per harness)
// Seeds that have no writer of their own (ID lists, scripts) are the sample data's forms.
#include "Main/DataFolderLanguage.h"
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/Maps/CampaignInfo.h"
#include "Main/Maps/MapInfo.h"
#include "Main/Replay/GUIReplaySystem.h"
#include "Main/Replay/ReplayEvents.h"
#include "Main/Replay/ReplayFiles.h"
#include "Main/Replay/ReplayForm.h"
#include "Main/Replay/ReplayHandler.h"
#include "Main/SaveGames/SaveGameInfo.h"
#include "Main/SaveGames/SaveParts.h"
#include "RpCollisionFuzzModel.h"
#include "RwD3D9FuzzEngine.h"
#include "RwImageFuzzFiles.h"
#include "RwMeshFuzzWorld.h"
#include "StandardWidgetsSeed.h"
#include "ai/Army.h"
#include "ai/EntityDynamic.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "ai/Village.h"
#include "core/BinarySerializer.h"
#include "core/BinarySerializerTestTypes.h"
#include "core/Formatter.h"
#include "core/InputEvent.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/TextFunctions.h"
#include "core/XmlSerializer.h"
#include "core/XmlTestClasses.h"
#include "gui/engine/Engine.h"
#include "gui/engine/ProjectWidget.h"
#include "gui/game/ManagerRecord.h"
#include "gui/game/MiniMapCanvas.h"
#include "gui/game/MiniMapSignals.h"
#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/workers/WorkerBattleBehavior.h"
#include "logic/behaviours/workers/WorkerBattleBehaviorProps.h"
#include "logic/behaviours/workers/WorkerBehavior.h"
#include "logic/behaviours/workers/WorkerBehaviorProps.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MapProps.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/PlayerExploration.h"
#include "logic/engine/PlayerFeedback.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AnimationBehaviorExProps.h"
#include "logic/entities/BehaviorAnimationEx.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadeExecutionBehavior.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/EvasionEvents.h"
#include "logic/entities/buildings/BridgeEntity.h"
#include "logic/entities/buildings/BridgeProperties.h"
#include "logic/entities/buildings/NeutralBridgeBehavior.h"
#include "logic/entities/nature/CampBehavior.h"
#include "logic/game/GameLogicSaveFiles.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/WeatherHandler.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "net/NetFuzzSeeds.h"
#include "net/SessionFuzzSeeds.h"
#include "net/vexlink/LobbyData.h"
#include "platform/devices/d3dx9/ShaderAssembler.h"
#include "platform/devices/d3d9/shader/PixelShaderTokens.h"
#include "render/world/matfx/MatFXD3D9Shaders.h"
#include "platform/devices/mss/WavCodec.h"
#include "platform/devices/pellix/FrameStream.h"
#include "platform/devices/pellix/PellixWire.h"
#include "platform/devices/pellix/ReconnectWire.h"
#include "render/core/RpGeometry.h"
#include "render/core/RpMeshBuild.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9NativeData.h"
#include "render/core/d3d9/RwD3D9NativeRaster.h"
#include "render/core/d3d9/RwD3D9NativeTexture.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "render/ext/tools/CameraSettings.h"
#include "render/ext/tools/RwCameraHandler.h"
#include "render/world/PluginAttach.h"
#include "render/world/anim/Puppet.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/collision/RpCollisionBuild.h"
#include "render/world/collision/RpCollisionStream.h"
#include "render/world/hanim/RpHAnimKeyBuilder.h"
#include "render/world/hanim/RtCompressedKey.h"
#include "render/world/images/RtBMPImage.h"
#include "render/world/images/RtPNGImage.h"
#include "render/world/morph/RpMorph.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/toolkit2d/FontMetricsFiles.h"
#include "render/world/userdata/RpUserData.h"
#include "render/world/uvanim/RpUVAnim.h"
#include "script/LuaGlobalsWriter.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "script/ScriptTriggerSystem.h"
#include "support/FeedbackFuzzData.h"
#include "support/FuzzSupport.h"
#include "support/SmallMapFolder.h"
#include "support/SmallWorldSave.h"
#include "tests/logic/world/StandInBehaviors.h"
#include "tools/assetc/AssetEngine.h"
#include "tools/assetc/FontStep.h"
#include "tools/assetc/ModelBuilder.h"
#include "tools/assetc/ModelDescription.h"
#include "tools/assetc/UVAnimStep.h"
#include "tools/qna/QnaWriter.h"
#include "tools/qntexture/DdsWriter.h"
#include "tools/videoclips/ClipWriter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Set by main before the first seed function runs. Seed writes below it, and the shader and effect
// seeds also find their sources from it, at "../../data", so the corpus folder has to sit two
// levels below the folder that holds "data".
fs::path g_corpus;

// Writes one corpus file at <corpus>/<harness>/<name>, making the folder on demand. An existing
// file is replaced, so two seeds of one harness need different names or the later one wins; that
// is why many callers build a prefix or a suffix into the name.
void Seed(const char* harness, const std::string& name, const std::string& bytes) {
    const fs::path folder = g_corpus / harness;
    fs::create_directories(folder);
    // The stream is a temporary, so the file is flushed and closed when the statement ends. Binary
    // mode keeps line feeds and zero bytes as they are.
    std::ofstream(folder / name, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                            static_cast<std::streamsize>(bytes.size()));
}

// Writes four archives, the two packing choices each with and without protection. The entries are
// a short file, one of 300 equal letters that gives the packer something to shrink, an empty file
// and a folder, so the empty cases are in every archive.
void QnaSeeds() {
    const std::vector<QnaTool::SInputEntry> entries = {
        {"config\\language.xml", false, "<root><Language>en</Language></root>", 0},
        {"text\\en\\ingame\\mainmenu.xml", false, std::string(300, 'a') + "menu", 0},
        {"empty.txt", false, "", 0},
        {"emptyfolder", true, "", 0},
    };
    for (const auto packing : {QnaTool::Packing::StoreAll, QnaTool::Packing::PackAll}) {
        for (const bool protect : {false, true}) {
            QnaTool::SPackOptions options;
            options.packing = packing;
            options.protect = protect;
            const std::vector<uint8_t> bytes = QnaTool::BuildArchive(entries, options);
            Seed("QnaArchive",
                 std::string(packing == QnaTool::Packing::PackAll ? "packed" : "stored") +
                     (protect ? "-protected" : "") + ".qna",
                 std::string(bytes.begin(), bytes.end()));
        }
    }
}

// Writes 24 streams: two layouts, three modes and four kinds of root. Each begins with a selector
// byte that repeats the choice for the harness, followed by two segments from one serializer.
void BinaryStreamSeeds() {
    using namespace SerializerTest;
    for (uint32_t layout = 0; layout < 2; ++layout) {
        for (uint32_t mode = 0; mode < 3; ++mode) {
            for (uint32_t kind = 0; kind < 4; ++kind) {
                QN::TReleasePtr<QN::CBinarySerializer> serializer(QN::CBinarySerializer::Create(layout, mode));
                QN::CMemoryStream stream;
                // The shifts bind tighter than the ors: layout is bit 0, mode bits 1 and 2, kind
                // from bit 3. Layout 1, mode 2 and kind 3 give 1 + 4 + 24 = 29.
                const uint8_t selector = static_cast<uint8_t>(layout | mode << 1 | kind << 3);
                stream.Write(&selector, 1);
                // Two segments each: the filled root, then an emptier one.
                for (int segment = 0; segment < 2; ++segment) {
                    // The objects are new for each segment while the serializer and the stream
                    // carry on, so the second segment is written with whatever the serializer
                    // remembers of the first.
                    Record record;
                    CLeaf leaf;
                    leaf.value = 6;
                    leaf.text = "shared";
                    HolderList holders;
                    // The first segment points twice at one leaf, which makes the reference mode
                    // show in the bytes; the second has a null pointer in its place.
                    PointerPair pair{&leaf, segment == 0 ? &leaf : nullptr};
                    CNode node;
                    CNode below;
                    switch (kind) {
                    case 0:
                        if (segment == 0) {
                            FillRecord(record);
                        }
                        serializer->SerializeStruct(&stream, &record, RecordTable(), 0);
                        break;
                    case 1:
                        // The bound is 3 in the first segment and 0 in the second, so the second
                        // writes empty lists. Of the three holders just the middle one, with i =
                        // 1, points at the leaf; the others hold null.
                        for (int32_t i = 0; i < 3 - segment * 3; ++i) {
                            holders.holders.push_back({i, i % 2 ? &leaf : nullptr});
                            holders.pointers.push_back(&leaf);
                        }
                        serializer->SerializeStruct(&stream, &holders, HolderListTable(), 0);
                        break;
                    case 2:
                        serializer->SerializeStruct(&stream, &pair, PointerPairTable(), 0);
                        break;
                    default:
                        node.id = 1;
                        below.id = 2;
                        node.child = segment == 0 ? &below : nullptr;
                        below.child = &leaf;
                        serializer->Serialize(&stream, &node);
                        // The children are locals of this round. Cutting the links before the
                        // scope ends leaves neither node holding a pointer to another local when
                        // it is destroyed.
                        node.child = nullptr;
                        below.child = nullptr;
                        break;
                    }
                }
                char name[64];
                std::snprintf(name, sizeof name, "layout%u-mode%u-root%u.bin", layout, mode, kind);
                Seed("BinaryStream", name, QnFuzz::Contents(stream));
            }
        }
    }
}

// One chunk with a block inside a block, a value of each written type, and raw data. Each end call
// repeats the id, version and name of its begin, and the inner block closes before the outer one.
// The program bytes appended at the end are given with their length, 11, because the first of them
// is zero and would end an ordinary literal.
void BlockFormatSeeds() {
    QN::CMemoryStream stream;
    QN::TReleasePtr<QN::CBinaryFormatter> formatter(
        QN::CBinaryFormatter::CreateForID(&stream, QN::IFormatter::BinaryFormatterId));
    formatter->BeginChunk();
    formatter->WriteBlockBegin({0x0B10C001, 2, "FuzzOuter"});
    formatter->WriteUInt32(7);
    formatter->WriteInt32(-7);
    formatter->WriteFloat32(0.5f);
    formatter->WriteBool(true);
    formatter->WriteString("Ashgrove");
    formatter->WriteText("heap text");
    // A null text beside a filled one, so the seed holds both forms a text can take.
    formatter->WriteText(nullptr);
    formatter->WriteBlockBegin({0x0B10C002, 1, "FuzzInner"});
    const uint8_t raw[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    formatter->WriteData(raw, sizeof raw);
    formatter->WriteBlockEnd({0x0B10C002, 1, "FuzzInner"});
    formatter->WriteBlockEnd({0x0B10C001, 2, "FuzzOuter"});
    formatter->EndChunk();
    // The program bytes at the end drive the second read: header, begin, numbers, texts.
    std::string bytes = QnFuzz::Contents(stream) + std::string("\x00\x01\x05\x06\x07\x08\x09\x03\x0a\x04\x02", 11);
    Seed("BlockFormat", "chunk.bin", bytes);
}

// Returns the whole file, or an empty string if it cannot be opened, since the iterator over a
// failed stream is already at its end. Callers that do not test for this then write an empty seed.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The options writer takes a path and not a stream, so the tree goes through a file in the scratch
// folder and is read back. It holds strings, numbers, nested paths and one list without entries.
void OptionsSeeds() {
    GDB::CList root;
    root.SetStringByPath("Config\\Display\\Resolution", "800x600x32");
    root.SetValueByPath("Config\\Display\\ShadowMapSize", 1024.0f);
    root.SetValueByPath("Config\\Sound\\MusicVolume", 0.75f);
    root.SetStringByPath("Script\\LastMap", "Maps\\Ashgrove");
    root.AddList("Empty");
    const fs::path path = QnFuzz::ScratchFolder() / "GDB.bin";
    GDB::SaveFile(root, path.c_str());
    Seed("OptionsFile", "GDB.bin", ReadFile(path));
}

// Serializes the same root in either form. A new serializer for each call keeps object numbers of
// one text out of the next.
std::string XmlOf(QNTest::CTestRoot& root, bool uniqueIds) {
    QN::TReleasePtr<QN::CXmlSerializer> serializer(QN::CXmlSerializer::Create(uniqueIds));
    QN::CMemoryStream stream;
    serializer->Serialize(&stream, &root);
    return QnFuzz::Contents(stream);
}

// Seeds the XML harnesses from two sources: an object tree written by the project's serializer,
// and files and literals given as text. Several texts go to more than one harness, because the
// plain reader takes any XML while the others expect a certain shape.
void XmlSeeds(const fs::path& data) {
    QNTest::CTestRoot root;
    root.count = 3;
    // The title has an ampersand and angle brackets, the note has quotes and a line break, so the
    // written text must contain escapes.
    root.title = "Ashgrove & <Mill>";
    root.note = QN::StrDup("a \"note\"\r\n");
    root.point = {4, 0.5f};
    root.numbers = {1, 2, 3};
    root.points = {{1, 1.5f}, {2, 2.5f}};
    auto* item = new QNTest::CTestItem();
    item->value = 9;
    item->name = QN::StrDup("item");
    // One item is reachable by four ways: first, second, the items list and the links list. That
    // makes the numbered and the inline form of the text differ.
    root.first = item;
    root.second = item;  // shared: written once by number
    root.items = {item};
    root.links = {{item, 5}};
    root.child = new QNTest::CTestRoot();
    root.child->count = 1;
    // Both forms of the same tree go to the object harness and to the plain reader, under equal
    // names in two folders.
    for (const bool uniqueIds : {false, true}) {
        const std::string text = XmlOf(root, uniqueIds);
        Seed("XmlObject", uniqueIds ? "numbered.xml" : "inline.xml", text);
        Seed("XmlReader", uniqueIds ? "numbered.xml" : "inline.xml", text);
    }
    Seed("XmlReader", "language.xml", ReadFile(data / "config" / "language.xml"));
    for (const char* name : {"MainMenu.xml", "NetworkBasics.xml"}) {
        Seed("TextTable", name, ReadFile(data / "text" / "en" / "InGame" / name));
        Seed("XmlReader", std::string("text-") + name, ReadFile(data / "text" / "en" / "InGame" / name));
    }
    // Farm occurs twice, so the seed includes the case of a repeated ID.
    Seed("IDList", "ids.xml",
         "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<root>\r\n<ID>Farm</ID>\r\n<ID>Mill</ID>\r\n"
         "<ID>Farm</ID>\r\n<ID>Well</ID>\r\n</root>\r\n");
    Seed("IDList", "sounds.xml", ReadFile(data / "config" / "Sounds.xml"));
    Seed("AmbientSoundProps", "sample.xml", ReadFile(data / "config" / "AmbientSounds.xml"));
    // The grouped form of an ID list, where members carry a value besides their ID, and with
    // groups of different sizes.
    Seed("IDList", "groups.xml",
         "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<root>\r\n<Group id=\"Wood\">\r\n"
         "<Member id=\"Farm\" value=\"Low\"/>\r\n<Member id=\"Mill\" value=\"High\"/>\r\n</Group>\r\n"
         "<Group id=\"Stone\">\r\n<Member id=\"Tower\" value=\"High\"/>\r\n</Group>\r\n</root>\r\n");
    // Written from the class with one field changed, next to the sample file, so the harness
    // starts from both a generated and a hand-kept text.
    ECore::CLanguageConfig config;
    config.soundtrackLanguage = "de";
    QN::TReleasePtr<QN::CXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
    QN::CMemoryStream stream;
    serializer->SerializeStruct(&stream, &config, ECore::CLanguageConfig::GetFieldTable(), "root");
    Seed("LanguageFile", "written.xml", QnFuzz::Contents(stream));
    Seed("LanguageFile", "sample.xml", ReadFile(data / "config" / "language.xml"));
}

// The globals text is used twice: as a script of its own, and run in a fresh state whose globals
// are then written as a saved Lua state.
void ScriptSeeds(const fs::path& data) {
    const std::string sample = ReadFile(data / "script" / "XMainMenu.lua");
    Seed("ScriptText", "XMainMenu.lua", sample);
    // Shared can be reached as a global and through Table.a and Table.b, and Table.self leads back
    // to Table. A writer of globals has to handle a repeated table, a cycle, nesting and functions
    // here.
    const std::string globals =
        "Count = 3\nName = \"Ashgrove\"\nFlag = true\nShared = { 1, 2, x = \"y\" }\n"
        "Table = { a = Shared, b = Shared, nested = { deep = { 1.5 } } }\nTable.self = Table\n"
        "function Twice(v) return v * 2 end\nTable.f = function(a, b) return a .. b end\n";
    Seed("ScriptText", "globals.lua", globals);
    Seed("ScriptText", "stubs.lua", "pcall(print, 'x') error('e') dofile('a') X = loadfile('b') require('c')\n"
                                     "local t = {} for i = 1, 100 do t[i] = string.rep('ab', i) end\n");
    // The script must run before the writer is called, since the writer takes what it finds in the
    // state, and the state must stay open until the writer is done.
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    EScr::RunString(L, globals.c_str(), "globals");
    EScr::CLuaGlobalsWriter writer;
    writer.WriteGlobals(L);
    Seed("LuaStateFile", "LuaState.bin", QnFuzz::Contents(writer));
    EScr::CloseLuaState(L);
}

}  // namespace

// Texture reads: flags, name and mask (lengths in pairs of bytes), then an image header and bytes.
std::string TextureReadInput(uint8_t flags, const std::string& name, const std::string& mask, uint8_t width,
                             uint8_t height, uint8_t depthSelector) {
    // Builds an input in the order the texture read harness takes it apart: flags, two texts,
    // three header bytes, then image data.
    std::string bytes(1, char(flags));
    for (const std::string* text : {&name, &mask}) {
        // The reader doubles this byte, so a text needs an even length of at most 510: "wall" is
        // stored as 2, the 40 letter name as 20. An odd length would shift everything behind it by
        // one byte.
        bytes += char(text->size() / 2);
        bytes += *text;
    }
    // The harness adds one to each side, so 7 means 8 pixels and 63 means 64. Selectors 0, 1 and 2
    // stand for depths 4, 8 and 32.
    bytes += {char(width), char(height), char(depthSelector)};
    // 37 is odd, so its first 64 multiples are 64 different byte values. Palette and pixels beyond
    // these bytes read as zero in the harness.
    for (int i = 0; i < 64; ++i)
        bytes += char(i * 37);
    return bytes;
}

// Covers a plain read, a read with a mask, mip levels from files (flags 1), mip levels both read
// and generated (flags 3), and a 40 letter name. The picture sizes are one less than the real
// ones, so "generated" is 64 by 16 at depth 4.
void TextureReadSeeds() {
    Seed("RwTextureRead", "plain", TextureReadInput(0, "wall", "", 7, 7, 2));
    Seed("RwTextureRead", "masked", TextureReadInput(0, "wall", "mask", 15, 3, 2));
    Seed("RwTextureRead", "mips", TextureReadInput(1, "rock", "", 31, 31, 1));
    Seed("RwTextureRead", "generated", TextureReadInput(3, "tree", "", 63, 15, 0));
    Seed("RwTextureRead", "longname", TextureReadInput(0, std::string(40, 'n'), "", 1, 1, 2));
}

void FontFileSeeds() {
    using namespace FontMetricsFiles;
    // All five seeds of this function share one cell texture, so they differ just in their metrics
    // text.
    const Texture cells = CellTexture(32, 8, {{6, 9}, {}, {5, 5, 5}});
    // The character codes run from 65 past 255 to 300, so one of them does not fit a byte.
    Seed("FontFile", "metrics1",
         FuzzInput(Metrics1("font", 6, {{65, 0, 0, 10, 16}, {200, 10, 0, 18, 16}, {300, 0, 16, 8, 32}}), cells));
    Seed("FontFile", "metrics1mask", FuzzInput(Metrics1("font mfont", 6, {{0x41, 0, 0, 10, 16}}), cells));
    // The literal is split after the second escape because a hex escape takes as many hex digits
    // as follow it: joined, the letters C and D would become part of the escape. The bytes C3 A9
    // are one character in UTF-8.
    Seed("FontFile", "metrics2", FuzzInput(Metrics2({{"cells", 5, "AB\xC3\xA9" "CD"}, {"cells", 4, "efghi"}}), cells));
    // One outline of straight lines and one with a curve and a closed path; the second is keyed by
    // a character of three UTF-8 bytes.
    Seed("FontFile", "metrics3",
         FuzzInput(Metrics3("outline", {{"A", {"moveto 0 0", "lineto 0.5 1", "lineto 1 0"}, 1.2f},
                                        {"\xE2\x82\xAC", {"moveto 0 0", "curveto 0 1 1 1 1 0", "closepath"}, 1.0f}}),
                   cells));
}

// The sample outline font as the game tree holds it, behind a blank texture.
void SampleFontSeeds(const fs::path& data) {
    // Four zero bytes a pixel, 1024 in all. The outline sample needs no picture of its own, but
    // the fuzz input has a place for one.
    FontMetricsFiles::Texture blank;
    blank.width = 16;
    blank.height = 16;
    blank.pixels.assign(16 * 16 * 4, 0);
    Seed("FontFile", "sampleoutline",
         FontMetricsFiles::FuzzInput(ReadFile(data / "menu" / "fonts" / "outline.met"), blank));
}

// A saved part behind the byte that picks it in EngineSavePartsFuzz.
void SavedPartSeed(const std::string& name, char part, QN::IObject& object) {
    QN::CMemoryStream stream;
    // The serializer is made anew for each part, so no part refers to objects written in an
    // earlier one.
    QN::TReleasePtr<QN::CBinarySerializer> writer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceCopies));
    writer->Serialize(&stream, &object);
    // The leading byte is 0 for triggers, 1 for exploration, 2 for feedback and 3 for map
    // properties. These numbers are a contract with the harness: changing one here sends the part
    // to another reader.
    Seed("EngineSaveParts", name, std::string(1, part) + QnFuzz::Contents(stream));
}

// Builds four parts of a saved game straight from their classes, without a world around them, and
// gives each some content so that its lists are not empty.
void EngineSavePartsSeeds() {
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    EScr::RunString(L, "function Act(a) return a end", "seed");
    // The trigger system belongs to this Lua state. It is saved while the state is open and
    // destroyed before the state closes.
    EScr::CScriptTriggerSystem* system = EScr::CScriptTriggerSystem::CreateInstance(L);
    // Two requests: one names a condition and passes arguments to both functions, the other has no
    // condition and empty argument lists. Act is defined in the state, Cond is not.
    EScr::RunString(L,
                    "Trigger.RequestTrigger(0x30000, 'Cond', 'Act', 1, {1}, {0, 'x'})\n"
                    "Trigger.RequestTrigger(0, nil, 'Act', 0, {}, {})",
                    "seed");
    SavedPartSeed("triggers", 0, *system);
    system->Destroy();
    EScr::CloseLuaState(L);

    EGL::CPlayerExplorationHandler exploration(2, 40, 24);
    exploration.SetShareExploration(3, true);
    // The circle list and the explored field are separate. The circles are set first, drawn into
    // the field, and the field is published before saving, so the saved part holds circles and
    // field that belong together.
    exploration.circles = {{5, 5, 3}, {30, 20, 6}};
    exploration.DrawCircles(exploration.circles, 0, 2);
    exploration.Publish();
    SavedPartSeed("exploration", 1, exploration);

    // Each list gets one entry and a message is set, so a save with all of them filled is covered.
    EGL::CPlayerFeedbackHandler feedback(4);
    feedback.moods[2].push_back({2, 4, 0, 100});
    feedback.arrivals.push_back({0, 12});
    feedback.resources.push_back({5, {1.5f, 2.5f}, 40});
    feedback.SetGenericMessage(3, 90, 17);
    SavedPartSeed("feedback", 2, feedback);

    EGL::CMapProps props;
    props.numberOfPlayer = 4;
    SavedPartSeed("mapprops", 3, props);
}

// Every part of a small world's saved game behind the byte that picks it in WorldLoadFuzz.
// Player commands behind their sender byte, as PlayerCommandFuzz reads them:
// one object of the self-describing stream through a one-pointer table.
struct CSeedCommand {
    // Wraps a command so that it can be written as a structure with one pointer field. It does not
    // own the event; the pointer leads to an object of the caller that has to live until the write
    // is over.
    QN::CEvent* event = nullptr;
};

// Puts a sender byte in front of one serialized command. The field table is static and so is built
// once for all commands.
void CommandSeed(const char* name, int sender, QN::CEvent& event) {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Pointer("Event", QN_FIELD_OFFSET(CSeedCommand, event)),
        QN::CFieldInfo::End(),
    };
    QN::TReleasePtr<QN::CBinarySerializer> serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    // References are written inline here, unlike in the saved parts above, which use copies.
    QN::CMemoryStream stream;
    CSeedCommand command{&event};
    serializer->SerializeStruct(&stream, &command, table, 0);
    Seed("PlayerCommand", name, std::string(1, static_cast<char>(sender)) + QnFuzz::Contents(stream));
}

// One seed for each of five event classes, so that the classes' own fields all appear. In the
// events that name a player, the sender byte equals the player that acts: the donation goes from
// player 2 to player 1 and is sent by 2.
void PlayerCommandSeeds() {
    // The class does not fix the event's number; it is given on construction, and several commands
    // may share one class.
    EGL::CNetEventEntityAndPosArray patrol(0x11025);
    patrol.entityId = 1;
    patrol.positions = {{100.0f, 100.0f}, {300.0f, 200.0f}};
    CommandSeed("patrol", 1, patrol);
    GGL::CNetEventBuildingCreator place(0x11003);
    place.playerId = 1;
    place.entityType = 2;
    place.serfs = {1, 2};
    CommandSeed("place", 1, place);
    GGL::CNetEventPlayerResourceDonation donation(0x1103B);
    donation.playerId1 = 2;
    donation.playerId2 = 1;
    donation.resourceType = 5;
    donation.resourceAmount = 40;
    CommandSeed("donation", 2, donation);
    EGL::CNetEventIntegerAndPlayerID weather(0x11036);
    weather.playerId = 1;
    weather.value = 2;
    CommandSeed("weather", 1, weather);
    GGL::CNetEventTransaction trade(0x1101C);
    trade.marketId = 3;
    trade.sellResource = 1;
    trade.buyResource = 3;
    trade.buyAmount = 50.0f;
    CommandSeed("trade", 2, trade);
}

// The game logic's files behind the byte that picks them in GameLogicPartsFuzz:
// a weather cycle with a one-off, in the middle of a change, eight players
// with goods, names and a tribute, and the flags.
void GameLogicPartsSeeds() {
    // Statuses are made for players the engine logic has.
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create({});
    // The world stays alive while the statuses are made and written, and is released after the
    // last seed.
    world->NewMap(16, 16);
    GGL::CPlayerManager players;
    for (int player = 1; player <= 8; ++player) {
        GGL::CPlayerStatus& status = *players.CreatePlayerStatus(player);
        // Each player holds another kind of goods in another amount: player 1 has 10.5 of kind 2,
        // player 8 has 84 of kind 16. Mixed up players would show in the bytes.
        status.resources.Set(player * 2, 10.5f * static_cast<float>(player));
        status.playerNameStringRaw = "Player " + std::to_string(player);
    }
    GGL::CResourceRecord costs;
    costs.Set(1, 50.0f);
    // The tribute hangs on a status the loop above has made, so it has to come after that loop.
    players.GetPlayer(2)->AddTribute(7, costs, 0, 3, "Tribute_Key");
    GGL::CWeatherHandler weather;
    weather.AddElement(1, 10, true, 2, 1, 4);
    weather.AddElement(3, 6, true, 3, 2, 2);
    // The order gives the mixed state: the cycle runs for eleven turns, then a third element is
    // added, and one more turn lets the handler act on it before the save.
    for (int turn = 0; turn < 11; ++turn)
        weather.Tick();
    weather.AddElement(2, 5, false, 1, 3, 0);
    weather.Tick();
    // One call fills all three streams in the order weather, players, flags. The index of a stream
    // is also its selector byte, so the names and the call must keep the same order.
    QN::CMemoryStream streams[3];
    GGL::WriteGameLogicParts(weather, players, GGL::SGameLogicFlags{true, true}, {streams[0], streams[1], streams[2]});
    const char* const names[] = {"weather", "players", "flags"};
    for (int i = 0; i < 3; ++i)
        Seed("GameLogicParts", names[i], std::string(1, static_cast<char>(i)) + QnFuzz::Contents(streams[i]));
    EGL::IGLEGameLogic::Release(world);
}

// "ai.bin" of a manager with players 1 and 2, the first with goods targets
// and rebuild delays, of one without players, of one whose armies hold
// members, an anchor, waypoints with a callback and a target, and of one
// whose village has serf settings and agents in its three queues.
void FillVillage(GAI::CVillage& village) {
    // Sets every serf option by hand and then fills the queues with two constructions, one upgrade
    // and two pieces of research. The entries differ in position, priority and kind, so a swapped
    // or lost entry changes the bytes.
    GAI::CVillageComponentSerf& serfs = village.GetSerf();
    serfs.SetSerfLimit(5);
    serfs.SetResourceFocus(9);
    serfs.EnableConstructing(false);
    serfs.NextResourceKind();
    GAI::CVillageComponentExpansion& expansion = village.GetExpansion();
    expansion.SetRadiusLimit(20);
    expansion.AddConstruction(7, {6.0f, 9.0f}, 2);
    expansion.AddConstruction(8, {-1.0f, 0.0f}, 0);
    expansion.AddUpgrade(9, {4.0f, 4.0f}, 1);
    // One entry for each of the two kinds of research, with different progress values.
    expansion.AddResearch(GAI::CAgentResearch::KindUpgrade, 7, 0, 0.25f);
    expansion.AddResearch(GAI::CAgentResearch::KindResearch, 12, 3, 1.0f);
}

// Saves the one manager instance four times, once for each name. Each name but "empty" gets
// players 1 and 2; "armies" and "villages" then add to them, while "players" stays at that.
void AiFileSeeds() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create({});
    world->NewMap(16, 16);
    GAI::CManager& manager = GAI::CManager::GetInstance();
    for (const std::string name : {"empty", "players", "armies", "villages"}) {
        // Each round starts with its own Create call, so that what one round set up is not meant
        // to reach the next file.
        manager.Create();
        if (name != "empty") {
            GAI::CPlayer* first = manager.CreatePlayer({1, {3.0f, 4.0f}});
            first->GetResources().SetTarget(0, 500);
            first->GetRebuild().SetDelay(2.0f, 5.0f);
            manager.CreatePlayer({2, {10.0f, 8.0f}});
        }
        if (name == "armies") {
            // The records are made by id alone. No entity with these ids is created in this world;
            // the formation needs just the records.
            for (uint32_t id : {101u, 102u, 103u}) {
                GAI::CEntityDynamic* leader = manager.CreateDynamicEntityRecord(id, 1);
                leader->SetArmySlot(0);
                manager.FindPlayer(1)->GetArmy(0).GetFormation().AddMember(*leader);
            }
            GAI::CArmyFighting& army = manager.FindPlayer(1)->GetArmy(0);
            army.Update();
            army.SetAlwaysAggressive();
            army.GetAnchor().GetPosition().SetPosition({6.0f, 7.0f});
            army.GetAnchor().SetRodeLength(12.0f);
            army.GetAnchor().SetAnchored(true);
            // The waypoints go to player 2 and army slot 3, the fight to player 1 and slot 0, so
            // the file has filled armies at different places and not just at the start.
            GAI::CFormationComponentWaypoints& waypoints = manager.FindPlayer(2)->GetArmy(3).GetFormation().GetWaypoints();
            for (float x : {2.0f, 9.0f, 14.0f}) {
                GAI::CDeployment waypoint(GAI::CDeployment::ModeSnap);
                waypoint.SetPosition({x, 5.0f});
                waypoints.Add(waypoint);
            }
            waypoints.SetCallback("OnWaypoint");
            manager.FindPlayer(2)->GetArmy(3).GetFormation().GetConcentration().SetRadius(30.0f);
        }
        if (name == "villages")
            FillVillage(manager.FindPlayer(1)->GetVillage());
        QN::CMemoryStream stream;
        manager.Save(stream);
        Seed("AiFile", name.c_str(), QnFuzz::Contents(stream));
    }
    // The manager is freed before the world it was filled in, and after the last save.
    GAI::CManager::FreeInstance();
    EGL::IGLEGameLogic::Release(world);
}

void WorldLoadSeeds() {
    // The types are declared before the world is saved and live to the end of the function. If the
    // small world cannot be saved, no seeds are written for this harness.
    QnFuzz::CSmallWorldTypes types;
    const fs::path folder = QnFuzz::ScratchFolder() / "world";
    fs::create_directories(folder);
    if (!QnFuzz::SaveSmallWorld(types, folder.string()))
        return;
    // The loop index is both the place in the list of part names and the selector byte. That byte
    // counts towards the 4,096, so at most 4,095 bytes of a part are kept.
    for (int part = 0; part < QnFuzz::WorldPartCount; ++part) {
        std::ifstream file(folder / QnFuzz::WorldParts[part], std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // run.sh reads at most 4,096 bytes of an input: the large parts are seeded by their start.
        Seed("WorldLoad", QnFuzz::WorldParts[part], (std::string(1, static_cast<char>(part)) + bytes).substr(0, 4096));
    }
}

// Each named entity of the current world as one seed of the harness, in the saved games' format.
void SeedEntities(const char* harness, std::initializer_list<std::pair<const char*, uint32_t>> entities) {
    // One serializer writes all entities of a call, each into a stream of its own.
    QN::TReleasePtr<QN::CBinarySerializer> writer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    for (const auto& [name, id] : entities) {
        // The id is looked up in the world that exists now, so callers must seed before they
        // release it.
        QN::CMemoryStream stream;
        writer->Serialize(&stream, EGL::GetEntityByID(id));
        Seed(harness, name, QnFuzz::Contents(stream));
    }
}

// Walkers of the entity harness's type: one standing, one on its way.
void EntitySaveSeeds() {
    // The pattern of the entity seeds below: describe the types, create a world that points at
    // them, create entities, bring them into a state, save, release. The params hold a plain
    // pointer to the types, so the types are declared first and outlive the world.
    EGL::CGLEEntitiesProps types(nullptr, nullptr);
    auto props = std::make_unique<EGL::CGLEEntityProps>();
    props->entityClass = EGL::CMovingEntity::ClassId;
    props->maxHealth = 100;
    auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
    movement->behaviorClass = EGL::CStraightMovementBehavior::ClassId;
    movement->speed = 100.0f;
    props->AddBehaviorProps(std::move(movement));
    // The number given here is what the creator's type refers to. The properties are moved in, so
    // everything must be set on them before this line.
    types.SetProps(1, std::move(props));
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = &types;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    world->NewMap(16, 16);
    EGL::CGLEEntityCreator creator;
    // One creator serves for several entities. What is not changed between two calls carries over,
    // here the type and the player.
    creator.type = 1;
    creator.playerId = 1;
    creator.position = {500.0f, 500.0f};
    const uint32_t standing = world->CreateEntity(creator, true);
    creator.position = {700.0f, 600.0f};
    creator.orientation = 1.5f;
    const uint32_t walking = world->CreateEntity(creator, true);
    // The order to move comes first and one turn follows, so the second walker is saved on its way
    // and not just with a target. Nothing is ordered for the first.
    EGL::CEventPosition move(EGL::EventId::MoveToPosition, {1400.0f, 1200.0f});
    EGL::GetEntityByID(walking)->DispatchEvent(move);
    world->Tick(nullptr);
    SeedEntities("EntitySave", {{"standing.bin", standing}, {"walking.bin", walking}});
    EGL::IGLEGameLogic::Release(world);
}

// Units of the evading-entity harness's type: one free, one waiting for the other.
void EvadingEntitySeeds() {
    EGL::CGLEEntitiesProps types(nullptr, nullptr);
    // Evading entities use the person properties with an entity class and a behaviour of their
    // own; the class id decides which object is created.
    auto props = std::make_unique<GGL::CGLDorvainProps>();
    props->entityClass = GGL::CEvadingEntity::ClassId;
    props->accessCategory = 1;
    auto evasion = std::make_unique<GGL::CEvadeExecutionBehaviorProps>();
    evasion->behaviorClass = GGL::CEvadeExecutionBehavior::ClassId;
    props->AddBehaviorProps(std::move(evasion));
    types.SetProps(1, std::move(props));
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = &types;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    world->NewMap(16, 16);
    EGL::CGLEEntityCreator creator;
    creator.type = 1;
    creator.playerId = 1;
    creator.position = {500.0f, 500.0f};
    const uint32_t first = world->CreateEntity(creator, true);
    // The two units stand 60 apart on one line.
    creator.position = {560.0f, 500.0f};
    const uint32_t second = world->CreateEntity(creator, true);
    // The event goes to the second unit and names the first, so the second is the one that waits
    // and its save holds the id of the other. No turn runs afterwards; the state is saved as the
    // event left it.
    EGL::CEvent1Entity aside(GGL::MovementEvents::StepAsideFor, first);
    EGL::GetEntityByID(second)->DispatchEvent(aside);
    SeedEntities("EvadingEntitySave", {{"made-way-for.bin", first}, {"waiting.bin", second}});
    EGL::IGLEGameLogic::Release(world);
}

// Buildings of the building harness's type: finished with a builder slot taken, and under construction.
void BuildingSeeds() {
    // One building type with a footprint of 600 by 600 around its centre. The approach point lies
    // 400 below the centre, which is 100 outside the footprint.
    EGL::CGLEEntitiesProps types(nullptr, nullptr);
    auto props = std::make_unique<GGL::CGLBuildingProps>();
    props->entityClass = GGL::CBuilding::ClassId;
    props->accessCategory = 3;
    props->maxHealth = 1000;
    props->terrainPos1 = {-300.0f, -300.0f};
    props->terrainPos2 = {300.0f, 300.0f};
    props->approachPos = {0.0f, -400.0f};
    types.SetProps(1, std::move(props));
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = &types;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    // The map is twice as long on each side as in the unit seeds, since two buildings stand on it
    // a thousand apart.
    world->NewMap(32, 32);
    EGL::CGLEEntityCreator creator;
    creator.type = 1;
    creator.playerId = 1;
    creator.position = {1000.0f, 1000.0f};
    const uint32_t finished = world->CreateEntity(creator, true);
    auto* building = dynamic_cast<GGL::CBuilding*>(EGL::GetEntityByID(finished));
    // The slot is filled directly with a number instead of sending a serf, so no serf entity has
    // to exist for a taken slot to appear in the save.
    building->slots.slots[0] = 7;
    building->GetApproachOffset();
    creator.position = {2000.0f, 2000.0f};
    // This flag is what sets the second building apart: it is created under construction. It is
    // set after the first building exists, because the creator is shared.
    creator.flags = 2;
    const uint32_t site = world->CreateEntity(creator, true);
    SeedEntities("BuildingSave", {{"finished.bin", finished}, {"site.bin", site}});
    EGL::IGLEGameLogic::Release(world);
}

// A camp with a camper, a neutral bridge with progress and a taken place, and
// a finished bridge, each after its kind's byte (0, 1, 2) as the harness reads them.
void BridgeCampSeeds() {
    // Registers four types: camp 1, neutral bridge 2, finished bridge 3 and a unit 4. The first
    // three are numbered so that a type is its kind plus one.
    EGL::CGLEEntitiesProps types(nullptr, nullptr);
    auto camp = std::make_unique<EGL::CGLEEntityProps>();
    camp->accessCategory = 5;
    auto campBehavior = std::make_unique<GGL::CCampBehaviorProperties>();
    campBehavior->behaviorClass = GGL::CCampBehavior::ClassId;
    campBehavior->slot = {{-200.0f, 0.0f}, {200.0f, 0.0f}};
    camp->AddBehaviorProps(std::move(campBehavior));
    types.SetProps(1, std::move(camp));
    auto neutral = std::make_unique<EGL::CGLEEntityProps>();
    neutral->accessCategory = 5;
    auto neutralBehavior = std::make_unique<GGL::CNeutralBridgeBehaviorProperties>();
    neutralBehavior->behaviorClass = GGL::CNeutralBridgeBehavior::ClassId;
    // Two places on the same side of the bridge, 200 apart; one of them is taken below.
    neutralBehavior->constructionInfo.builderSlots = {{{-100.0f, -500.0f}, 0.0f}, {{100.0f, -500.0f}, 0.0f}};
    neutral->AddBehaviorProps(std::move(neutralBehavior));
    types.SetProps(2, std::move(neutral));
    auto bridge = std::make_unique<GGL::CBridgeProperties>();
    bridge->entityClass = GGL::CBridgeEntity::ClassId;
    bridge->accessCategory = 3;
    bridge->maxHealth = 1000;
    bridge->bridgeArea.push_back({{-100.0f, -300.0f}, {100.0f, 300.0f}});
    types.SetProps(3, std::move(bridge));
    auto unit = std::make_unique<EGL::CGLEEntityProps>();
    unit->accessCategory = 1;
    types.SetProps(4, std::move(unit));
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = &types;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    world->NewMap(32, 32);
    EGL::CGLEEntityCreator creator;
    creator.playerId = 1;
    creator.type = 4;
    creator.position = {1500.0f, 1500.0f};
    // The unit comes first because the camp and the neutral bridge are both given its id
    // afterwards.
    const uint32_t unitId = world->CreateEntity(creator, true);
    uint32_t made[3] = {};
    for (uint32_t kind = 0; kind < 3; ++kind) {
        creator.type = kind + 1;
        // The three objects stand in a row at x = 1000, 1500 and 2000; the unit is 500 further up,
        // next to the middle one.
        creator.position = {1000.0f + 500.0f * static_cast<float>(kind), 1000.0f};
        made[kind] = world->CreateEntity(creator, true);
    }
    GGL::CEventEntityIndex occupy(GGL::CampEvents::Occupy, unitId, 1);
    EGL::GetEntityByID(made[0])->DispatchEvent(occupy);
    // The behaviour is not found through the entity but asked for: the event is dispatched, and
    // the behaviour that answers leaves its pointer in it. GetValue therefore has meaning just
    // after the dispatch.
    EGL::CEventGetValue<GGL::CNeutralBridgeBehavior*, 1150290935> ask(0x13027);
    EGL::GetEntityByID(made[1])->DispatchEvent(ask);
    ask.GetValue()->AttachBuilder(unitId, 1, GGL::CNeutralBridgeBehavior::ShoreB);
    // A quarter of progress leaves the neutral bridge unfinished, so it is saved in between with a
    // builder attached.
    GGL::CEventBridgeProgress step(0x13026, 3, 0.25f);
    EGL::GetEntityByID(made[1])->DispatchEvent(step);
    QN::TReleasePtr<QN::CBinarySerializer> writer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    const char* names[3] = {"camp.bin", "neutral-bridge.bin", "bridge.bin"};
    // The byte in front is the kind, 0 to 2, not the type number, which is one higher.
    for (uint32_t kind = 0; kind < 3; ++kind) {
        QN::CMemoryStream stream;
        writer->Serialize(&stream, EGL::GetEntityByID(made[kind]));
        Seed("BridgeCampSave", names[kind], std::string(1, static_cast<char>(kind)) + QnFuzz::Contents(stream));
    }
    EGL::IGLEGameLogic::Release(world);
}

// Person units: one waiting and blessed with a head, one with the animation
// behaviour suspended in a category animation.
void DorvainSeeds() {
    // Two persons of one type in different states. Each gets a task and then an event, and a
    // single turn runs for both before they are saved.
    EGL::CGLEEntitiesProps types(nullptr, nullptr);
    auto props = std::make_unique<GGL::CGLDorvainProps>();
    props->entityClass = GGL::CDorvain::ClassId;
    props->accessCategory = 1;
    auto anim = std::make_unique<GGL::CGLAnimationBehaviorExProps>();
    anim->behaviorClass = GGL::CGLBehaviorAnimationEx::ClassId;
    props->AddBehaviorProps(std::move(anim));
    types.SetProps(1, std::move(props));
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = &types;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    world->NewMap(16, 16);
    // This creator adds a head index to the usual fields. It is set once, so both persons get head
    // 2.
    GGL::CGLDorvainCreator creator;
    creator.type = 1;
    creator.playerId = 1;
    creator.position = {500.0f, 500.0f};
    creator.headIndex = 2;
    const uint32_t waiting = world->CreateEntity(creator, true);
    // The time is counted in thousandths: 2500 is two and a half units, more than the one turn run
    // below is meant to use up.
    EGL::CGLETaskArgsThousandths wait;
    wait.taskType = 7;
    wait.thousandths = 2500;
    EGL::GetEntityByID(waiting)->ExecuteTask(wait);
    QN::CEvent bless(0x13015);
    EGL::GetEntityByID(waiting)->DispatchEvent(bless);
    creator.position = {800.0f, 500.0f};
    const uint32_t animated = world->CreateEntity(creator, true);
    EGL::CGLETaskArgsAnimation play;
    play.taskType = 3;
    play.category = 2;
    EGL::GetEntityByID(animated)->ExecuteTask(play);
    // The suspension goes to a person that already has its animation task, so the save holds an
    // animation together with its interruption. The other order would suspend a behaviour that has
    // nothing to play.
    EGL::CEventAnimation suspend(0x2001D, 4, 0, true);
    EGL::GetEntityByID(animated)->DispatchEvent(suspend);
    world->Tick(nullptr);
    SeedEntities("DorvainSave", {{"waiting.bin", waiting}, {"suspended.bin", animated}});
    EGL::IGLEGameLogic::Release(world);
}

// Sites of the construction-site harness's types: just placed, and with a serf at a slot after steps.
void ConstructionSiteSeeds() {
    // Three types that depend on each other: a serf, a building, and the site that stands in for
    // the building while it grows. The building's construction info names type 3, which has to be
    // the number the site's properties are registered under.
    EGL::CGLEEntitiesProps types(nullptr, nullptr);
    auto serf = std::make_unique<GGL::CGLDorvainProps>();
    serf->entityClass = GGL::CEvadingEntity::ClassId;
    serf->accessCategory = 1;
    types.SetProps(1, std::move(serf));
    auto props = std::make_unique<GGL::CGLBuildingProps>();
    props->entityClass = GGL::CBuilding::ClassId;
    props->accessCategory = 3;
    props->maxHealth = 1000;
    props->terrainPos1 = {-300.0f, -300.0f};
    props->terrainPos2 = {300.0f, 300.0f};
    props->constructionInfo.builderSlots = {{{-400.0f, 0.0f}, 0.0f}, {{400.0f, 0.0f}, 0.0f}};
    props->constructionInfo.time = 3;
    props->constructionInfo.constructionSite = 3;
    types.SetProps(2, std::move(props));
    auto siteProps = std::make_unique<GGL::CGLBuildingProps>();
    siteProps->entityClass = GGL::CConstructionSite::ClassId;
    siteProps->accessCategory = 3;
    siteProps->maxHealth = 100;
    types.SetProps(3, std::move(siteProps));
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = &types;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    world->NewMap(32, 32);
    // Type 2 is asked for, but the ids are used as those of sites: the cast below looks for a
    // construction site under the second one.
    const uint32_t placed = GGL::CreateBuildingEntity({1000.0f, 1000.0f}, 0.0f, 2, 1);
    const uint32_t working = GGL::CreateBuildingEntity({2000.0f, 2000.0f}, 0.0f, 2, 1);
    EGL::CGLEEntityCreator creator;
    creator.type = 1;
    creator.playerId = 1;
    creator.position = {2000.0f, 1500.0f};
    const uint32_t serfId = world->CreateEntity(creator, true);
    // The serf is assigned, then reported as arrived, and then the steps are made; the steps come
    // last so that they find a serf at its slot. If the id does not lead to a site, the entity is
    // still seeded, without work done.
    if (auto* site = dynamic_cast<GGL::CConstructionSite*>(EGL::GetEntityByID(working))) {
        site->AssignSerfToSlot(serfId, 0);
        site->SerfArrivedAtSlot(serfId, 0);
        site->ConstructionStep();
        site->ConstructionStep();
    }
    SeedEntities("ConstructionSiteSave", {{"placed.bin", placed}, {"working.bin", working}});
    EGL::IGLEGameLogic::Release(world);
}

// Native textures written by the driver over a recording device, with a pattern in every level.
// Workers of the worker harness's type: one joining, one eating after overtime work.
void WorkerSeeds() {
    // Creates two equal workers and then writes their fields directly, which reaches states that
    // would take many turns of play. No turn runs afterwards, so the values are saved as set.
    EGL::CGLEEntitiesProps types(nullptr, nullptr);
    auto props = std::make_unique<GGL::CGLDorvainProps>();
    props->entityClass = GGL::CDorvain::ClassId;
    props->accessCategory = 1;
    auto behavior = std::make_unique<GGL::CWorkerBehaviorProps>();
    behavior->behaviorClass = GGL::CWorkerBehavior::ClassId;
    props->AddBehaviorProps(std::move(behavior));
    types.SetProps(1, std::move(props));
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = &types;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    world->NewMap(16, 16);
    EGL::CGLEEntityCreator creator;
    creator.type = 1;
    creator.playerId = 1;
    creator.position = {500.0f, 500.0f};
    const uint32_t joining = world->CreateEntity(creator, true);
    creator.position = {800.0f, 500.0f};
    const uint32_t eating = world->CreateEntity(creator, true);
    // Where the worker behaviour sits in an entity's list is not assumed. The first four places
    // are tried, and the cast gives null for a behaviour of another class or an empty place.
    for (size_t i = 0; i < 4; ++i) {
        auto* worker = dynamic_cast<GGL::CWorkerBehavior*>(EGL::GetEntityByID(joining)->GetBehavior(i));
        if (worker) {
            worker->motivation = 1.5f;
            worker->workTimeRemaining = 80;
        }
        worker = dynamic_cast<GGL::CWorkerBehavior*>(EGL::GetEntityByID(eating)->GetBehavior(i));
        if (worker) {
            worker->motivation = 0.8f;
            // A negative remainder stands for work past the planned time. The other worker has 80
            // left, so both signs are in the corpus.
            worker->workTimeRemaining = -5;
            worker->targetWorkTime = 40;
            worker->cycleIndex = 1;
            worker->timesNoFood = 2;
            worker->carriedResourceAmount = 1.5f;
        }
    }
    SeedEntities("WorkerSave", {{"joining.bin", joining}, {"eating.bin", eating}});
    EGL::IGLEGameLogic::Release(world);
}

// Fighters of the battle harness's types: one waiting between hits after a
// hit, one civilian that fixed its territory centre and waits to go home.
void BattleSeeds() {
    // Two types, one with the battle behaviour and one with the civilian's variant. One entity of
    // each is made and its fields are set by hand, as no fight is run here.
    EGL::CGLEEntitiesProps types(nullptr, nullptr);
    auto fighter = std::make_unique<GGL::CGLDorvainProps>();
    fighter->entityClass = GGL::CDorvain::ClassId;
    fighter->accessCategory = 1;
    auto battle = std::make_unique<GGL::CBattleBehaviorProps>();
    battle->behaviorClass = GGL::CBattleBehavior::ClassId;
    fighter->AddBehaviorProps(std::move(battle));
    types.SetProps(1, std::move(fighter));
    auto civilian = std::make_unique<GGL::CGLDorvainProps>();
    civilian->entityClass = GGL::CDorvain::ClassId;
    civilian->accessCategory = 1;
    auto defence = std::make_unique<GGL::CWorkerBattleBehaviorProps>();
    defence->behaviorClass = GGL::CWorkerBattleBehavior::ClassId;
    civilian->AddBehaviorProps(std::move(defence));
    types.SetProps(2, std::move(civilian));
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = &types;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    world->NewMap(16, 16);
    EGL::CGLEEntityCreator creator;
    creator.type = 1;
    creator.playerId = 1;
    creator.position = {500.0f, 500.0f};
    const uint32_t waiting = world->CreateEntity(creator, true);
    creator.type = 2;
    creator.position = {800.0f, 500.0f};
    const uint32_t defending = world->CreateEntity(creator, true);
    // One loop looks through both entities at once; for each of them a place matters just if the
    // cast to its own behaviour class succeeds.
    for (size_t i = 0; i < 4; ++i) {
        if (auto* b = dynamic_cast<GGL::CBattleBehavior*>(EGL::GetEntityByID(waiting)->GetBehavior(i))) {
            b->SetCommand(GGL::CBattleBehavior::CommandAggressive);
            b->battleStatus = GGL::CBattleBehavior::StatusHitting;
            // Time is left on the wait and the turn numbers of the last attack and the last hit
            // differ, so the save shows a fighter in the middle of an exchange.
            b->milliSecondsToWait = 700;
            b->latestAttackTurn = 3;
            b->latestHitTurn = 2;
            b->helping = true;
        }
        if (auto* w = dynamic_cast<GGL::CWorkerBattleBehavior*>(EGL::GetEntityByID(defending)->GetBehavior(i))) {
            w->territoryCenter = {300.0f, 400.0f};
            w->msToPlayHitAnimation = 300;
            w->hitPlayed = true;
        }
    }
    SeedEntities("BattleSave", {{"waiting.bin", waiting}, {"defending.bin", defending}});
    EGL::IGLEGameLogic::Release(world);
}

// Takes over the raster: it goes into the texture, and destroying the texture at the end is its
// one release here. A null raster, from a format the driver refuses, is skipped without a seed.
void NativeTextureSeed(const char* name, RwRaster* raster) {
    if (!raster)
        return;
    const int32_t levels = RwRasterGetNumLevels(raster);
    // The levels are locked one at a time. The stride is read after the lock, because a locked
    // raster describes the level and not the whole picture.
    for (int32_t level = 0; level < levels; ++level) {
        if (uint8_t* pixels = RwRasterLock(raster, uint8_t(level), rwRASTERLOCKWRITE)) {
            // Fills one row of the level. Adding the level number makes the rows of different
            // levels differ, so a mixed up level order changes the bytes.
            for (int32_t at = 0; at < raster->stride; ++at)
                pixels[at] = uint8_t(at * 13 + level);
            RwRasterUnlock(raster);
        }
    }
    RwTexture* texture = RwTextureCreate(raster);
    RwTextureSetName(texture, name);
    RwTextureSetMaskName(texture, "mask");
    texture->filterAddressing = 0x1102;
    // The name and the mask must be set before this, since they are written with the raster.
    const std::vector<uint8_t> bytes = RwFuzz::WrittenBy(RwD3D9NativeTextureWrite, texture);
    Seed("RwNativeTexture", name, std::string(bytes.begin(), bytes.end()));
    RwTextureDestroy(texture);
}

void NativeTextureSeeds() {
    if (!RwFuzz::StartD3D9Engine()) {
        std::fprintf(stderr, "no engine for the native texture seeds\n");
        return;
    }
    const int32_t texture = rwRASTERTYPETEXTURE;
    // A 16 by 16 raster with mip levels goes down to 1 by 1 in five steps: 16, 8, 4, 2, 1. The
    // others cover 16 bits, both palette sizes and a picture that is not square.
    NativeTextureSeed("mipped8888", RwRasterCreate(16, 16, 32, texture | rwRASTERFORMAT8888 | rwRASTERFORMATMIPMAP));
    NativeTextureSeed("plain565", RwRasterCreate(8, 4, 16, texture | rwRASTERFORMAT565));
    NativeTextureSeed("palette8", RwRasterCreate(8, 8, 8, texture | rwRASTERFORMAT888 | rwRASTERFORMATPAL8));
    NativeTextureSeed("palette4", RwRasterCreate(4, 4, 4, texture | rwRASTERFORMATPAL4));
    // The compressed formats are asked for by their Direct3D format, through a call of the driver,
    // and not by a raster format flag. One has mip levels and one does not.
    NativeTextureSeed("dxt1", RwD3D9RasterCreateWithFormat(16, 16, D3D9::D3DFMT_DXT1, texture | rwRASTERFORMATMIPMAP));
    NativeTextureSeed("dxt5", RwD3D9RasterCreateWithFormat(8, 8, D3D9::D3DFMT_DXT5, texture));
}

// Mesh headers built from a small grid, written for owners with and without indices.
RpMeshHeader* GridHeader(uint32_t flags) {
    // Builds a grid of 3 by 3 cells over 4 by 4 vertices: 18 triangles with the indices 0 to 15.
    // Returns null if the header cannot be built.
    RpBuildMesh* list = MeshBuildListCreate(0);
    const RpMaterialList* materials = RwFuzz::MeshOwner::Materials();
    for (uint16_t y = 0; y < 3; ++y)
        for (uint16_t x = 0; x < 3; ++x) {
            // The row is worth four vertices. The last cell, x = 2 and y = 2, has v = 10 and gives
            // the triangles 10, 14, 11 and 11, 14, 15.
            const uint16_t v = uint16_t(y * 4 + x);
            // Materials alternate by column, so the first and third columns share material 0 and
            // the middle one has material 1. That makes two meshes, of 12 and 6 triangles.
            RpMaterial* material = materials->materials[x % 2];
            MeshBuildListAddTriangle(list, material, v, uint16_t(v + 4), uint16_t(v + 1), x % 2, 0, 0, 0);
            MeshBuildListAddTriangle(list, material, uint16_t(v + 1), uint16_t(v + 4), uint16_t(v + 5), x % 2, 0, 0, 0);
        }
    // The list is released here just when building fails; after a success it is no longer this
    // function's to free.
    RpMeshHeader* header = RpMeshHeaderBuild(list, flags);
    if (!header)
        EngineD3D9ReleaseBuffer(list);
    return header;
}

// Runs a writer over a growing memory stream and returns what it wrote. The result is empty if the
// writer reports failure, which some callers do not tell apart from having nothing to write.
std::string Written(const std::function<bool(RwStream*)>& write) {
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, nullptr);
    const bool written = write(stream);
    RwMemory memory = {nullptr, 0};
    // Closing the stream hands the buffer over through the structure. Until then there is nothing
    // to copy, and afterwards the buffer is this function's to free.
    RwStreamClose(stream, &memory);
    std::string bytes;
    if (written && memory.start)
        bytes.assign(reinterpret_cast<const char*>(memory.start), memory.length);
    RwFree(memory.start);
    return bytes;
}

// The callback that fills instance data for the grid: 16 vertices of 16 bytes, 256 in all. The
// vertex count has to cover the indices 0 to 15 that GridHeader uses.
RwBool SeedVertices(void*, RwD3D9InstanceData* data, RwBool) {
    data->totalVertices = 16;
    RwD3D9VertexStream& stream = data->streams[0];
    stream.stride = 16;
    stream.pooled = 1;
    // The buffer may be shared with others, so the call returns an offset besides the buffer, and
    // the lock below has to start at that offset.
    if (!RwD3D9CreateVertexBuffer(16, 256, &stream.vertexBuffer, &stream.offset))
        return 0;
    void* locked = nullptr;
    if (stream.vertexBuffer->Lock(stream.offset, 256, &locked, 0) != D3D9::D3D_OK)
        return 0;
    // The bytes count up from 0 to 255. They make no sensible positions, but a moved or missing
    // byte is easy to see.
    for (int i = 0; i < 256; ++i)
        static_cast<uint8_t*>(locked)[i] = uint8_t(i);
    stream.vertexBuffer->Unlock();
    // Three floats take bytes 0 to 11 and the colour bytes 12 to 15, which adds up to the stride
    // of 16. The end marker closes the list, which has no count.
    const D3D9::D3DVERTEXELEMENT9 elements[] = {{0, 0, D3D9::D3DDECLTYPE_FLOAT3, 0, D3D9::D3DDECLUSAGE_POSITION, 0},
                                                {0, 12, D3D9::D3DDECLTYPE_D3DCOLOR, 0, D3D9::D3DDECLUSAGE_COLOR, 0},
                                                D3D9::D3DDECL_END()};
    return RwD3D9CreateVertexDeclarationCached(elements, &data->vertexDeclaration);
}

// For each of two header forms, lists and strips, writes two mesh header seeds and three native
// data seeds, ten files in all. The same header serves for all five, so it is freed last.
void MeshSeeds() {
    if (!RwFuzz::StartD3D9Engine()) {
        std::fprintf(stderr, "no engine for the mesh seeds\n");
        return;
    }
    RwFuzz::InstallMeshWorld();
    for (uint32_t flags : {0u, 1u}) {
        RpMeshHeader* header = GridHeader(flags);
        for (bool native : {false, true}) {
            // The same header is written once with its indices and once for a native owner, whose
            // indices do not travel. The selector byte in front repeats that choice in bit 0 and
            // asks for 513 vertices, far above the 15 that the grid refers to.
            RwFuzz::MeshOwner owner;
            owner.native = native;
            const RpMeshOwner view = owner.View();
            const std::string bytes = Written([&](RwStream* stream) {
                return RpMeshHeaderStreamWrite(header, &view, stream, view.materials) != nullptr;
            });
            // Selector bit 1: the owner has 513 vertices.
            Seed("RwMeshHeader", std::string(flags ? "strips" : "lists") + (native ? "-native" : ""),
                 std::string(1, char((native ? 1 : 0) | 2)) + bytes);
        }
        RwFuzz::MeshOwner owner;
        // The header and the vertex callback together give the instance data that the native
        // writer needs.
        RwD3D9CreateInstanceData(&owner, nullptr, RpObjectKindAtomic, &owner.instanceData, header, SeedVertices, 1);
        const RpMeshOwner view = owner.View();
        const std::string bytes =
            Written([&](RwStream* stream) { return RwD3D9NativeDataWrite(stream, &view) != nullptr; });
        // The chunk is the same for the three selectors: 0 reads it for a geometry with one morph
        // target, 1 for one with two, 2 for a world sector.
        for (char selector : {'\0', '\1', '\2'})
            Seed("RwNativeData", std::string(flags ? "strips-" : "lists-") + char('0' + selector),
                 std::string(1, selector) + bytes);
        RpMeshHeaderFree(header);
    }
}

// A map's or campaign's information as the map lists read it, behind the byte that picks it.
// A recorded game and GUI replay, and a saved game's information and sound data.
void ReplaySeeds() {
    // Records the same short game twice over, once through the replay handler and once with a
    // keyed writer, each with a game header and with a GUI header. The information and the sound
    // data of a saved game follow, under the selector bytes 2 and 3.
    GK3VTools::CMapData map;
    map.mapName = "Greenvale";
    map.mapType = 0;
    map.guid = "0f3c9a2e-greenvale";
    GK3VTools::CMapDataHeader game(map);
    // The clock given to the GUI recording stands still at zero, so the seeds do not change from
    // run to run.
    GK3VTools::CGUIReplaySystem gui([] { return 0.0; });
    gui.SetScreenSize(1024, 768);
    const struct {
        const char* name;
        char kind;
        ECore::IReplayStreamExtension* header;
    } replays[] = {{"game.rpl", '\0', &game}, {"gui.grp", '\1', &gui}};
    for (const auto& replay : replays) {
        ECore::CReplayHandler handler;
        // The recording must be started before any event is posted, as the header comes first in
        // the stream.
        handler.StartRecording(replay.header);
        handler.SetTurn(0);
        // The same game in the keyed form of earlier builds.
        QN::TReleasePtr<QN::CBinarySerializer> keyedSerializer(QN::CBinarySerializer::Create(
            0, ECore::ReferenceModeOf(ECore::EReplayForm::Keyed)));
        QN::CMemoryStream keyed;
        // The header and the events behind it go through one serializer, so the events are written
        // with what it already knows from the header.
        replay.header->WriteHeader(&keyed, keyedSerializer.get());
        ECore::CReplayWriter keyedWriter(&keyed, keyedSerializer.get());
        // Sends an event to both recordings, which keeps their contents equal.
        const auto post = [&](const QN::CEvent& event) {
            handler.PostEvent(event);
            keyedWriter.Write(event);
        };
        post(ECore::CECoreEventInteger(ECore::CECoreEventInteger::TurnMarkerId, 0));
        for (int turn = 0; turn < 12; ++turn) {
            // Among twelve turns, turns 0 and 10 get a number event with 1000 and 1010; turns 1,
            // 4, 7 and 10 get a mouse event at x = 101, 104, 107 and 110. Turn 10 has both, other
            // turns have none.
            if (turn % 10 == 0)
                post(EGL::CEventValueInt(0x50002, 1000 + turn));
            if (turn % 3 == 1)
                post(QN::CMouseEvent(0x10001, 1, 1, 100 + turn, 200, 0));
            // The handler is told of a new turn by a call. The keyed writer knows no turns, so its
            // marker is written by hand, with the number of the turn that begins.
            handler.BeginTurn();
            keyedWriter.Write(ECore::CECoreEventInteger(ECore::CECoreEventInteger::TurnMarkerId, turn + 1));
        }
        Seed("Replay", replay.name, std::string(1, replay.kind) + QnFuzz::Contents(handler.GetRecording()));
        Seed("Replay", std::string("keyed-") + replay.name, std::string(1, replay.kind) + QnFuzz::Contents(keyed));
    }
    QN::TReleasePtr<QN::CBinarySerializer> serializer(QN::CBinarySerializer::Create(0, 2));
    GK3VTools::CSaveGameInfo info;
    info.mapData = map;
    info.additionalInfo = "note";
    QN::CMemoryStream infoStream;
    serializer->SerializeStruct(&infoStream, &info, GK3VTools::CSaveGameInfo::GetFieldTable(), 0);
    Seed("Replay", "mapdata.bin", std::string(1, '\2') + QnFuzz::Contents(infoStream));
    GK3VTools::CSoundData sound;
    sound.music = "Music\\Theme.mp3";
    sound.volume = 80;
    QN::CMemoryStream soundStream;
    serializer->SerializeStruct(&soundStream, &sound, GK3VTools::CSoundData::GetFieldTable(), 0);
    Seed("Replay", "sounddata.bin", std::string(1, '\3') + QnFuzz::Contents(soundStream));
}

// Writes a map's information behind the byte 0 and a campaign's behind the byte 1, both as XML
// under the same root name.
void MapInfoSeeds() {
    QN::TReleasePtr<QN::IXmlSerializer> writer(QN::CXmlSerializer::Create(false));
    GK3VTools::CMapInfo info;
    info.name = "Greenvale";
    info.sizeX = 128;
    info.sizeY = 128;
    info.mpFlag = true;
    info.mpPlayerCount = 8;
    info.keys = {1, 2};
    info.guid = "0f3c9a2e-greenvale";
    QN::CMemoryStream map;
    writer->SerializeStruct(&map, &info, GK3VTools::CMapInfo::GetFieldTable(), "root");
    Seed("MapInfo", "info.xml", std::string(1, '\0') + QnFuzz::Contents(map));
    GK3VTools::CCampaignInfo campaign;
    campaign.desc = 3;
    campaign.name = "Saga";
    // The second map has a negative number where the first has a positive one, so both signs
    // occur.
    campaign.maps = {{1, 2, "Chapter1"}, {2, -1, "Chapter2"}};
    QN::CMemoryStream text;
    writer->SerializeStruct(&text, &campaign, GK3VTools::CCampaignInfo::GetFieldTable(), "root");
    Seed("MapInfo", "campaigninfo.xml", std::string(1, '\1') + QnFuzz::Contents(text));
}

// Every file of the small map folder, and two hostile map data: cut short
// inside an entity, and an entity given by a number no record has.
void MapFolderSeeds() {
    // The place of a file in this list is its selector byte, and the first one is the map data
    // that the damaged seeds below are made from.
    const auto files = QnFuzz::SmallMapFolderFiles();
    for (size_t i = 0; i < files.size(); ++i)
        Seed("MapFolder", files[i].first, (std::string(1, static_cast<char>(i)) + files[i].second).substr(0, 4096));
    const std::string mapData = files[0].second;
    // The search starts in the middle of the text, so the cut falls after a good number of
    // complete entries. If nothing is found there, the whole text is used.
    Seed("MapFolder", "cut-in-an-entity.xml",
         std::string(1, '\0') + mapData.substr(0, mapData.find("<Position>", mapData.size() / 2)));
    // The entity is just a reference by number, and no object with the number 7 is written
    // anywhere in the text.
    Seed("MapFolder", "entity-by-a-missing-number.xml",
         std::string(1, '\0') + "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n<Entities>\n"
                                "<Entity QNUniqueID=\"00000007\" />\n</Entities>\n</root>\n");
}

// Packed maps: archives holding a map's "Info.xml", stored and packed, and one without it.
void PackedMapSeeds() {
    // The same two texts go into a stored and a packed archive; the third archive leaves out the
    // information file, which a reader looking for it will not find.
    const std::string info = QnFuzz::SmallMapInfoXml();
    const std::string mapData = QnFuzz::SmallMapDataXml(2);
    for (const auto packing : {QnaTool::Packing::StoreAll, QnaTool::Packing::PackAll}) {
        QnaTool::SPackOptions options;
        options.packing = packing;
        const std::vector<uint8_t> bytes = QnaTool::BuildArchive(
            {{"maps\\externalmap\\info.xml", false, info, 0}, {"maps\\externalmap\\mapdata.xml", false, mapData, 0}},
            options);
        Seed("PackedMap", packing == QnaTool::Packing::PackAll ? "packed.q7x" : "stored.q7x",
             std::string(bytes.begin(), bytes.end()));
    }
    // Default options are used here, as the missing file matters and not the packing.
    const std::vector<uint8_t> bytes =
        QnaTool::BuildArchive({{"maps\\externalmap\\mapdata.xml", false, mapData, 0}}, QnaTool::SPackOptions());
    Seed("PackedMap", "no-info.q7x", std::string(bytes.begin(), bytes.end()));
}

// A campaign folder: its "CampaignInfo.xml" (byte 0) and its map's "Info.xml" (byte 1).
void CampaignFolderSeeds() {
    // The campaign lists two maps, "Small" and "Other". The information of one map is seeded
    // beside it, so the harness starts from both files of the folder.
    QN::TReleasePtr<QN::IXmlSerializer> writer(QN::CXmlSerializer::Create(false));
    GK3VTools::CCampaignInfo campaign;
    campaign.desc = 1;
    campaign.name = "Saga";
    campaign.maps = {{1, 2, "Small"}, {2, -1, "Other"}};
    QN::CMemoryStream text;
    writer->SerializeStruct(&text, &campaign, GK3VTools::CCampaignInfo::GetFieldTable(), "root");
    Seed("CampaignFolder", "campaigninfo.xml", std::string(1, '\0') + QnFuzz::Contents(text));
    Seed("CampaignFolder", "info.xml", std::string(1, '\1') + QnFuzz::SmallMapInfoXml());
}

// Files of the sample data read by harnesses of their own.
void SampleDataSeeds(const fs::path& data) {
    const struct {
        const char* harness;
        const char* file;
    } files[] = {
        {"AmbientSounds", "config/AmbientSounds.xml"},
        {"ExperienceTables", "config/ExperienceSword.xml"}, {"ExperienceTables", "config/ExperienceCannon.xml"},
    };
    // A file that is missing or empty gives no seed, as the read then returns nothing. The seed
    // keeps its file name without the folder, which tells the two experience tables apart. No
    // selector byte is needed here, so the text starts at once.
    for (const auto& [harness, file] : files) {
        std::ifstream in(data / file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!bytes.empty())
            Seed(harness, fs::path(file).filename().string(), bytes.substr(0, 4096));
    }
}

// The display's configuration files, behind the byte that chooses their reader.
void DisplayConfigSeeds(const fs::path& data) {
    const char* files[] = {"config/Display.xml", "config/Models.xml", "config/BuildingEffects.xml"};
    // The counter is the selector byte as well as the index into the list, so the order of the
    // list has to match the order of the harness's readers.
    for (char reader = 0; reader < 3; ++reader) {
        std::ifstream in(data / files[static_cast<int>(reader)], std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!bytes.empty())
            Seed("DisplayConfig", fs::path(files[static_cast<int>(reader)]).filename().string(),
                 std::string(1, reader) + bytes.substr(0, 4096));
    }
    // A colour with one of its parts and a strength above one: values a careful file would not
    // have.
    Seed("DisplayConfig", "colors.xml",
         std::string(1, '\0') + "<root><PlayerColor><R>1</R></PlayerColor><ShadowStrength>2</ShadowStrength></root>");
    // The first entry's value is larger than 16 bits can hold, and the second entry has no value
    // at all.
    Seed("DisplayConfig", "values.xml",
         std::string(1, '\1') + "<root><Model id=\"XD_Far\" value=\"70000\"/><Model id=\"PB_Tower1\"/></root>");
}

// "Gui.xml" of the game GUI: the sample file, one field, and a damaged one.
void GuiPropertiesSeeds(const fs::path& data) {
    // The damaged text has one complete field and then ends without closing the root.
    Seed("GuiProperties", "Gui.xml", ReadFile(data / "config" / "Gui.xml"));
    Seed("GuiProperties", "OneField.xml", "<root><ShortMessageHistoryTime>45</ShortMessageHistoryTime></root>");
    Seed("GuiProperties", "Damaged.xml", "<root><ShortMessageDisplayTime>5</ShortMessageDisplayTime>");
}

// Screen projects: the sample ones, and a tree of containers and widgets
// made in code and written by the XML object writer.
void ScreenProjectSeeds(const fs::path& data) {
    for (const char* name : {"MainMenu.xml", "Ingame.xml"})
        Seed("ScreenProject", name, ReadFile(data / "menu" / "projects" / name));
    // Widgets are made and named below, which needs the engine; it is created first and destroyed
    // after the last widget has gone.
    EGUIX::CEngine::Create(nullptr, nullptr, "Data", "en");
    {
        // The project is a local in a block of its own, so that it and its children are destroyed
        // before the engine.
        EGUIX::CProjectWidget project;
        project.SetName("Project");
        project.SetRectangle(EGUIX::CProjectWidget::FullScreen);
        // Containers and widgets are created with new and given to their parent by AddChild;
        // nothing here deletes them, as they go with the project.
        auto* screen = new EGUIX::CContainerWidget();
        screen->SetName("Screen");
        project.AddChild(screen);
        auto* panel = new EGUIX::CContainerWidget();
        panel->SetName("Panel");
        panel->SetPositionAndSize(100, 100, 400, 300);
        screen->AddChild(panel);
        // The three widgets stand at x = 20, 140 and 260, each 100 wide, with gaps of 20 inside
        // the panel of 400. The middle one alone has the higher priority and the forced mouse
        // handling.
        for (int i = 0; i < 3; ++i) {
            auto* widget = new EGUIX::CBaseWidget();
            widget->SetName(("Widget" + std::to_string(i)).c_str());
            widget->SetPositionAndSize(20.0f + 120.0f * i, 20, 100, 40);
            widget->SetZPriority(static_cast<float>(i % 2));
            widget->SetForceToHandleMouseEvents(i == 1);
            panel->AddChild(widget);
        }
        // A second child of the project that is not shown, so the file also has a hidden branch.
        auto* hidden = new EGUIX::CContainerWidget();
        hidden->SetName("Hidden");
        hidden->SetShown(false);
        project.AddChild(hidden);
        // The current root is given by the id of the screen, which is why the screen is added
        // first.
        project.SetCurrentRootWidget(screen->GetID());
        QN::TReleasePtr<QN::CXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
        QN::CMemoryStream stream;
        serializer->Serialize(&stream, &project);
        Seed("ScreenProject", "written.xml", QnFuzz::Contents(stream));
    }
    Seed("ScreenProject", "standard.xml", QnFuzz::StandardWidgetsProject());
    EGUIX::CEngine::Destroy();
}

// GUI fonts and textures: a font of the sample glyphs drawn by the asset
// tool with its texture, a plain image, and texts with markup, each piece
// after its two length bytes.
void GuiResourceSeeds(const fs::path& data) {
    // The asset tool draws the font from a text of glyphs. If that text is missing or cannot be
    // parsed, no seeds are written for this harness.
    QNTools::CPixelGlyphs glyphs;
    std::string error;
    if (!QNTools::ParsePixelGlyphs(ReadFile(data / "menu" / "fonts" / "src" / "PixelGlyphs.txt"), glyphs, error))
        return;
    std::string met, bmp;
    // The tool returns several files as pairs of name and content; the metrics and the picture are
    // picked by name, and both stay empty if the tool fails.
    for (const QNTools::CFontFile& file : QNTools::WriteBitmapFont(glyphs, "fuzz", error)) {
        if (file.first == "fuzz.met")
            met = file.second;
        else if (file.first == "fuzz.bmp")
            bmp = file.second;
    }
    // Puts a length of two bytes in front, low byte first: 300 becomes 2C 01. The harness finds
    // the pieces by these lengths, so a piece has to be shorter than 65,536 bytes.
    const auto sized = [](const std::string& bytes) {
        return std::string{char(bytes.size() & 0xFF), char((bytes.size() >> 8) & 0xFF)} + bytes;
    };
    // The last escape and the letter e are in separate literals, since e is a hex digit and would
    // be read as part of the escape.
    Seed("GuiResource", "font", sized(met) + sized(bmp) + "Gr\xC3\xBC\xC3\x9F" "e @cr @color:255,0,0 rot @ra 42");
    // An empty metrics piece still has its two length bytes, so the picture is found at the right
    // place.
    Seed("GuiResource", "textonly", sized("") + sized(bmp) + "word word word");
    // The metrics are written by hand: they name a picture that is not the one supplied and give a
    // glyph of 999 by 999.
    Seed("GuiResource", "wrongfont", sized("METRICS1\nnone.bmp\n2\n65 0 0 999 999\n") + sized(bmp) + "A");
}

// Texts with markup: a control byte (bit 0 wide font, bit 1 scaled, the rest the right edge) and the text.
void GuiTextSeeds() {
    Seed("GuiText", "plain", std::string("\x01") + "two  words\tand\na line");
    // 0x2B has bits 0 and 1 set and leaves 10 for the right edge, so this text is wide, scaled and
    // meets an edge early.
    Seed("GuiText", "wrapped", std::string("\x2B") + "a few words that wrap at the edge of the area");
    // Commands with arguments, without arguments, an unknown one and a doubled sign, in one line.
    Seed("GuiText", "markup", std::string("\x03") + "@color:1,2,3 a @customcolor:1 b @bs @@c @zz @cr d @ra e");
    Seed("GuiText", "centre", std::string("\x42") + "x @center y z");
    // Characters of two and three UTF-8 bytes, and at the end a first byte whose second byte is
    // missing.
    Seed("GuiText", "latin", std::string("\x01") + "\xC3\x84pfel \xC3\xB6 \xE2\x82\xAC \xC3(");
    // The control byte is zero, so it has to be made with a count; a literal would be empty. With
    // 500 words of five bytes the text is 2,500 bytes long.
    std::string many(1, '\x00');
    for (int i = 0; i < 500; ++i)
        many += "word ";
    Seed("GuiText", "manywords", many);
}

// Music and speech as the stream reader takes them: short tones from our WAV
// writer, PCM and IMA ADPCM, mono and stereo.
void StreamDecoderSeeds() {
    const struct {
        const char* name;
        uint32_t channels;
        Mss::WavFormat format;
    } kinds[] = {{"pcm-mono.wav", 1, Mss::WavPcm},
                 {"adpcm-mono.wav", 1, Mss::WavImaAdpcm},
                 {"adpcm-stereo.wav", 2, Mss::WavImaAdpcm}};
    for (const auto& kind : kinds) {
        Mss::CPcmSound sound;
        sound.channels = kind.channels;
        sound.rate = 22050;
        // At 22,050 samples a second, 2,205 are a tenth of a second. In stereo the loop runs twice
        // as far and fills both channels in turn, so neighbouring channels differ by one step of
        // the wave. The height of 8,000 stays well inside 16 bits.
        for (uint32_t i = 0; i < 2205 * kind.channels; ++i)
            sound.samples.push_back(static_cast<int16_t>(std::lround(8000.0 * std::sin(i * 0.09))));
        std::vector<uint8_t> image;
        // A format the encoder refuses gives no seed instead of an empty one.
        if (Mss::EncodeWav(sound, kind.format, image))
            Seed("StreamDecoder", kind.name, std::string(image.begin(), image.end()));
    }
}

// The small sample videos (the full-screen one is left out: its size slows every run).
void VideoFileSeeds() {
    // The clip writer needs a path, so the clips go through a folder of their own under the
    // system's temporary folder, which is removed at the end.
    const fs::path scratch = fs::temp_directory_path() / "qn-video-seeds";
    fs::create_directories(scratch);
    for (const QnVideoClips::CClip& clip : QnVideoClips::Clips) {
        // The name is tested first, so the large clip is not even written.
        if (std::string(clip.file) == "Intro.vid" || !QnVideoClips::WriteClip(clip, (scratch / clip.file).string()))
            continue;
        std::ifstream in(scratch / clip.file, std::ios::binary);
        Seed("VideoFile", clip.file, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    fs::remove_all(scratch);
}

// The sample subtitle texts and link file, and a few marker forms.
void SubTitleCuesSeeds(const fs::path& data) {
    // Two of the files have the same name in different language folders, so the names of the seeds
    // are given beside them; taken from the path, the second would replace the first.
    const std::pair<const char*, const char*> files[] = {{"config/SubTitles.xml", "links.xml"},
                                                         {"text/en/InGame/Videos.xml", "videos-en.xml"},
                                                         {"text/de/InGame/Videos.xml", "videos-de.xml"}};
    for (const auto& [file, name] : files) {
        std::ifstream in(data / file, std::ios::binary);
        Seed("SubTitleCues", name, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    // The marker with both numbers, with none, with a lone colon, and with one number and a comma
    // that nothing follows.
    Seed("SubTitleCues", "markers.txt", "two words @cut:0,2000 third\n@cr @cut:2500,1000 @cut @cut: @cut:5, after");
}

// Token streams of a few generated shaders (the generator's golden texts).
void VertexShaderSeeds() {
    const fs::path folder = g_corpus / ".." / ".." / "data" / "render" / "core" / "d3d9" / "shaders";
    for (const char* name : {"fog_linear", "two_bones_unlit_vs11", "skinned_effect11", "effect8_point_bone"}) {
        // A file that cannot be opened gives an empty text. It still goes to the assembler, and a
        // text that does not assemble is left out of the corpus.
        std::ifstream in(folder / (std::string(name) + ".vsh"), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        D3DX9::ID3DXBuffer* code = nullptr;
        if (D3DX9::D3DXAssembleShader(text.data(), D3D9::UINT(text.size()), nullptr, nullptr, 0, &code, nullptr) !=
            D3D9::D3D_OK)
            continue;
        // The bytes are copied into the seed before the code buffer is released.
        Seed("VertexShaderTokens", std::string(name) + ".bin",
             std::string(static_cast<const char*>(code->GetBufferPointer()), code->GetBufferSize()));
        code->Release();
    }
}

// Copies the tokens as they lie in memory, in the machine's byte order, which is how a shader is
// handed to Direct3D.
std::string Words(const std::vector<D3D9::DWORD>& words) {
    return std::string(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(D3D9::DWORD));
}

// The six pixel shaders of the material effects, and two of ours that reach
// the modifiers, co-issue and the 2.0 operations.
void PixelShaderSeeds() {
    // The shaders are numbered from 0 in the engine and from 1 in the file names. The token count
    // comes from the engine too, because the pointer alone does not tell where a shader ends.
    for (int32_t i = 0; i < 6; ++i) {
        const uint32_t* words = RpMatFXD3D9ShaderTokens(i);
        Seed("PixelShaderTokens", "matfx" + std::to_string(i + 1) + ".bin",
             Words(std::vector<D3D9::DWORD>(words, words + RpMatFXD3D9ShaderTokenCount(i))));
    }
    using namespace D3D9;
    using Kind = ShaderRegisterKind;
    // Operands shared by the two shaders below: a texture register, an input, a constant and a
    // temporary.
    const DWORD t0 = ShaderSourceWord(kPixelShaderTexture, 0, kShaderNoSwizzle, false, false, 0);
    const DWORD v0 = ShaderSourceWord(Kind::Input, 0, kShaderNoSwizzle, false, false, 0);
    const DWORD c1 = ShaderSourceWord(Kind::Constant, 1, kShaderAlphaReplicate, true, false, 0);
    const DWORD r0 = ShaderSourceWord(Kind::Temp, 0, kShaderNoSwizzle, false, false, 0);
    // The number in each instruction word counts the words that follow it: 1 for Tex, 3 for Mul
    // with a destination and two sources. The Mul writes colour and the Add writes alpha of the
    // same register, which is what lets the Add be marked as issued together with it.
    Seed("PixelShaderTokens", "coissue11.bin",
         Words({kPixelShaderVersion11, ShaderInstructionWord(ShaderOp::Tex, 1),
                ShaderDestinationWord(kPixelShaderTexture, 0, kShaderMaskAll), ShaderInstructionWord(ShaderOp::Mul, 3),
                ShaderDestinationWord(Kind::Temp, 0, kShaderMaskRgb) | kShaderSaturate | ShaderResultShift(1), t0,
                v0 | kShaderSourceBias | kShaderSourceTimesTwo, ShaderInstructionWord(ShaderOp::Add, 3) | kShaderCoIssue,
                ShaderDestinationWord(Kind::Temp, 0, kShaderMaskAlpha), t0 | kShaderSourceComplement, c1, kShaderEnd}));
    // The second instruction reads the temporary that the first one wrote, together with a
    // constant.
    Seed("PixelShaderTokens", "rcp20.bin",
         Words({kPixelShaderVersion20, ShaderInstructionWord(ShaderOp::Rcp, 2), ShaderDestinationWord(Kind::Temp, 0, 0xF),
                v0, ShaderInstructionWord(ShaderOp::Max, 3), ShaderDestinationWord(Kind::Temp, 0, 0xF), r0, c1,
                kShaderEnd}));
}

// The effect tests' fixture, and small effects that reach the compiler's
// limits and its errors.
void D3DXEffectSeeds() {
    const fs::path folder = g_corpus / ".." / ".." / "data" / "platform" / "devices" / "d3dx9";
    for (const char* name : {"Fixture.fx", "Lighting.fxh"}) {
        std::ifstream in(folder / name, std::ios::binary);
        // A fixture that is missing gives an empty text and no seed.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!text.empty())
            Seed("D3DXEffect", name, text);
    }
    // An include as the only other line, so the seed leads straight to the way the compiler opens
    // files.
    Seed("D3DXEffect", "SelfInclude.fx", "float A;\n#include \"Self.fxh\"\n");
    // One text with a shared matrix, an array, a texture, an annotation, indexed states, a
    // combined value and a number in exponent form.
    Seed("D3DXEffect", "Shared.fx",
         "shared float4x4 View : VIEW;\nfloat4 Bones[58] : Bones;\ntexture Tex;\n"
         "technique T < string Option = \"-NoPixelShader\"; > { pass P { ViewTransform = <View>;\n"
         "Texture[0] = <Tex>; ColorOp[0] = MODULATE; ColorArg2[0] = DIFFUSE | ALPHAREPLICATE;\n"
         "LightType[0] = DIRECTIONAL; LightEnable[0] = TRUE; MaterialPower = 4; FogStart = 1e-3; } }\n");
    // The quote opens and the text ends without another one.
    Seed("D3DXEffect", "UnterminatedString.fx", "string Name = \"open;\n");
}

// "Manager.bin" of the game GUI: empty, a leader with soldiers, and more than the 24 a selection may hold.
void GuiManagerSaveSeeds() {
    // Writes one record through its field table. Each call has its own serializer, so the three
    // files do not depend on each other.
    const auto seed = [](const char* name, const GGUI::SManagerRecord& record) {
        QN::TReleasePtr<QN::CBinarySerializer> serializer(
            QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
        QN::CMemoryStream stream;
        serializer->SerializeStruct(&stream, &record, GGUI::SManagerRecord::GetFieldTable(), 0);
        Seed("GuiManagerSave", name, QnFuzz::Contents(stream));
    };
    GGUI::SManagerRecord empty;
    seed("Empty", empty);
    GGUI::SManagerRecord leader;
    leader.populationLimitReached = true;
    leader.farmLimitReached = 3;
    leader.hqState = 1;
    leader.lastLogicTurn = 1200;
    // Four entries whose ids are out of order and whose flags are mixed, so the order in the file
    // can be told from a sorted one.
    leader.selection.entries = {{5, false}, {1, false}, {4, true}, {3, true}};
    seed("LeaderWithSoldiers", leader);
    GGUI::SManagerRecord many;
    // Thirty entries and one more with the id 77 make 31, which is 7 above the 24 a selection
    // holds.
    for (uint32_t id = 1; id <= 30; ++id)
        many.selection.entries.push_back({id, false});
    many.selection.entries.push_back({77, false});
    seed("ThirtyAndOneGone", many);
}

// "MiniMap.bin": no entries, a pulse and a marker, and one entry of an unknown mode.
void MiniMapSaveSeeds() {
    // The signals need a canvas to be constructed. This one draws nothing and gives null for its
    // textures, since here the signals are just filled and saved.
    class CNoCanvas final : public GGUI::IMiniMapCanvas {
    public:
        float GetNearScreenZ() override { return 0.0f; }
        RwTexture* ReadTexture(const char*) override { return nullptr; }
        RwTexture* CreateTexture(int32_t, int32_t) override { return nullptr; }
        void WriteTexture(RwTexture*, const uint32_t*, int32_t, int32_t) override {}
        void ReleaseTexture(RwTexture*) override {}
        void DrawTriangles(RwTexture*, RwIm2DVertex*, int32_t, const uint16_t*, int32_t) override {}
        void DrawLines(RwIm2DVertex*, int32_t) override {}
        void DrawText(const char*, float, float) override {}
    } canvas;
    const auto seed = [](const char* name, const GGUI::CMiniMapSignals& signals) {
        QN::CMemoryStream stream;
        signals.Save(stream);
        Seed("MiniMapSave", name, QnFuzz::Contents(stream));
    };
    GGUI::CMiniMapSignals signals(canvas);
    // The same object is saved empty first and again after the entries are added, so the order of
    // these lines decides what the files hold.
    seed("Empty", signals);
    signals.AddPulse(0.25f, 0.75f, 2, 0.0f);
    signals.AddMarker(0.5f, 0.125f, 4, 0.0f);
    seed("PulseAndMarker", signals);
    GGUI::CMiniMapSignals odd(canvas);
    odd.AddPulse(0.5f, 0.5f, 0, 0.0f);
    odd.AddPulse(0.1f, 0.9f, 1, 0.0f);
    // The list is handed out read-only, so the mode is changed through a cast. The first pulse
    // keeps its own mode, and a reader meets a good entry before the odd one.
    const_cast<GGUI::CMiniMapSignalPulse&>(*odd.GetPulses()[1]).mode = 7;
    seed("UnknownMode", odd);
}

// The feedback's data: the game's state files and sound rules, and saves of
// a fresh feedback manager and of one in battle with feedback played.
void FeedbackDataSeeds(const fs::path& data) {
    // The byte names the reader of each folder: 0 for the states, 1 for the sound rules. The saves
    // further down use 2.
    const std::pair<const char*, char> readers[] = {{"FeedbackStates", '\0'}, {"FeedbackEventSoundData", '\1'}};
    for (const auto& [folder, reader] : readers) {
        for (const auto& file : fs::directory_iterator(data / "config" / folder)) {
            const std::string bytes = ReadFile(file.path());
            if (reader == '\1' && bytes.find("classname") == std::string::npos)
                continue;  // the empty lists are all alike
            Seed("FeedbackData", file.path().filename().string(), std::string(1, reader) + bytes);
        }
    }
    // The manager is a reference to the one the harness uses and keeps its state between calls, so
    // the fresh save has to be made before anything is queued.
    GGUI::CFeedbackManager& manager = QnFuzz::FeedbackFuzzManager();
    const auto save = [&manager](const char* name) {
        QN::CMemoryStream stream;
        manager.SaveTo(stream);
        Seed("FeedbackData", name, std::string(1, '\2') + QnFuzz::Contents(stream));
    };
    save("Fresh.bin");
    // The argument is the time, which rises from call to call. Feedback queued between two updates
    // is met by the later one; the last entry is queued after the last update, so the second save
    // still has it waiting.
    manager.Update(1.0f);
    manager.QueueFeedback({13, 0, 0, 0});
    manager.Update(2.0f);
    for (int i = 0; i < 3; ++i)
        manager.QueueFeedback({2, 7, 100 + i, 3});
    manager.Update(3.0f);
    manager.QueueFeedback({2, 8, 200, 4});
    save("Battle.bin");
}

// "Camera.bin" of a fresh handler and of one moved, synchronised and handed over.
void CameraSaveSeeds() {
    const fs::path folder = fs::temp_directory_path() / "qn-camera-seeds";
    fs::create_directories(folder);
    // The handler chooses the file name itself and is given just the folder. Each save replaces
    // the last one, so the file is read back at once; a failed save writes no seed.
    const auto save = [&folder](const char* name, ERwTools::CRwCameraHandler& handler) {
        if (!handler.Save(folder.string().c_str()))
            return;
        std::ifstream file(folder / "Camera.bin", std::ios::binary);
        Seed("CameraSave", name, std::string(std::istreambuf_iterator<char>(file), {}));
    };
    ERwTools::CRwCameraHandler fresh;
    save("Fresh", fresh);
    ERwTools::CRwCameraHandler moved;
    // Position, angle and zoom are set directly first, then come the values tied to game time, and
    // at the end the control mode, so that the save holds all of them.
    moved.ScrollSetLookAt(3000.0f, 4000.0f, false);
    moved.RotSetAngle(30.0f);
    moved.ScrollUpdateZMode(3);
    moved.ScrollGameTimeSynced(5, 10.0f, 20.0f);
    moved.ScrollGameTimeSynced(6, 30.0f, 40.0f);
    moved.RotGameTimeSynced(11, -60.0f);
    moved.SetControlMode(2);
    save("Moved", moved);
    ERwTools::CRwCameraHandler flying;
    flying.ScrollSetLookAt(500.0f, 600.0f, false);
    // The flight is initialised before its parts are added. The parts begin at different times, 0,
    // 5 and 10, so several of them are still to come when the handler is saved.
    flying.InitCameraFlight();
    flying.FlyToLookAt(0, 2500.0f, 2600.0f, 2.0f);
    flying.FlyToLookAt(10, 100.0f, 200.0f, 3.0f);
    flying.ZoomSetAngleFlight(0, 30.0f, 1.5f);
    flying.ZoomSetDistanceFlight(0, 4000.0f, 1.5f);
    flying.RotFlight(5, 90.0f, 4.0f);
    flying.SetControlMode(1);
    save("Flight", flying);

    const fs::path settingsFile = folder / "CameraSettings.xml";
    // The same way through a file as above, but this class takes the path of the file and not that
    // of the folder.
    const auto saveSettings = [&settingsFile](const char* name, ERwTools::CCameraSettings& settings) {
        if (!settings.Save(settingsFile.string().c_str()))
            return;
        std::ifstream file(settingsFile, std::ios::binary);
        Seed("CameraSettings", name, std::string(std::istreambuf_iterator<char>(file), {}));
    };
    ERwTools::CCameraSettings initial;
    saveSettings("Fresh", initial);
    ERwTools::CCameraSettings changed;
    // All values are replaced at once, in the order of the structure's members.
    changed.Values() = {35, 50.5f, {10.0f, -800.0f, 1500.0f}, 90, false, 200.0f, 6000.0f};
    saveSettings("Changed", changed);
    fs::remove_all(folder);
}

// The network's event packets and configuration files (shared with tests/net).
void NetworkSeeds() {
    // The list serves several harnesses, so the name of the folder comes with each seed.
    for (const NetTest::SFuzzSeed& seed : NetTest::NetworkFuzzSeeds())
        Seed(seed.harness.c_str(), seed.name, seed.bytes);
}

// The network library's frames of each kind and its discovery datagrams.
void PellixWireSeeds() {
    using PellixWire::Frame;
    using PellixWire::Kind;
    const auto seed = [](const char* name, const std::vector<uint8_t>& bytes) {
        Seed("PellixWire", name, std::string(bytes.begin(), bytes.end()));
    };
    // Seven bytes of content, used by the plain and the packed data frames alike.
    const uint8_t payload[] = {0x64, 0, 0, 0, 1, 2, 3};
    seed("welcome", PellixWire::Write(Frame{Kind::Welcome, 1}));
    seed("peer-added", PellixWire::Write(Frame{Kind::PeerAdded, 2, 0x0300007F}));
    seed("peer-removed", PellixWire::Write(Frame{Kind::PeerRemoved, 2}));
    seed("data", PellixWire::Write(Frame{Kind::Data, 1, 0xEFFFFFDD, 10100, 201, payload, sizeof(payload)}));
    // No content at all: a null pointer with the length 0, sent the other way round between the
    // two numbers at the front.
    seed("data-empty", PellixWire::Write(Frame{Kind::Data, 0xEFFFFFCC, 2, 10100, 100, nullptr, 0}));
    // One packer is kept for both rounds and the same frame is packed twice. The second result can
    // lean on what the first one left in the packer, so the two seeds cover its first and its
    // later use.
    PellixWire::CFrameStream stream;
    std::vector<uint8_t> packed;
    for (const char* name : {"data-packed", "data-packed-again"}) {
        const std::vector<uint8_t> frame = PellixWire::Write(Frame{Kind::Data, 1, 0xEFFFFFDD, 10100, 201, payload, sizeof(payload)});
        if (stream.Pack(frame.data(), uint32_t(frame.size()), packed))
            seed(name, packed);
    }
    seed("ping", PellixWire::Write(Frame{Kind::Ping, 123456}));
    seed("pong", PellixWire::Write(Frame{Kind::Pong, 123456}));
    PellixWire::Discovery query;
    query.name = "Q7Broadcast";
    seed("discovery-query", PellixWire::WriteDiscovery(query));
    // The announcement begins as a copy of the query, so both carry the same name, and adds the
    // port and the text.
    PellixWire::Discovery announcement = query;
    announcement.kind = PellixWire::DiscoveryKind::Announcement;
    announcement.gamePort = 7073;
    announcement.text = "Greenvale - 2 of 4";
    seed("discovery-announcement", PellixWire::WriteDiscovery(announcement));
}

// The reconnect module's lists of clients: none, one, and a full session's.
void ReconnectWireSeeds() {
    // Makes a client with the address 127.0.0.last; the two middle numbers keep the value the
    // structure starts with.
    const auto peer = [](uint32_t address, uint8_t last) {
        ReconnectWire::Peer p;
        p.address = address;
        p.ip[0] = 127;
        p.ip[3] = last;
        return p;
    };
    const auto seed = [](const char* name, const std::vector<ReconnectWire::Peer>& peers) {
        const std::vector<uint8_t> bytes = ReconnectWire::Write(peers);
        Seed("ReconnectWire", name, std::string(bytes.begin(), bytes.end()));
    };
    seed("empty", {});
    seed("one", {peer(1, 2)});
    // The numbers run from 1 to 7 and then jump to 9, so the list has a gap.
    seed("eight", {peer(1, 2), peer(2, 3), peer(3, 4), peer(4, 5), peer(5, 6), peer(6, 7), peer(7, 8), peer(9, 10)});
}

// The online lobby's data blocks: users' (one matching the harness's local
// checksum) and a ladder room's, and one byte short.
void LobbyDataBlockSeeds() {
    // The block is written in full every time and the length decides how much of it is seeded.
    // With 15 the last byte is missing, while the content equals that of the first seed.
    const auto seed = [](const char* name, int32_t a, int32_t b, int32_t c, int32_t d, size_t length) {
        uint8_t block[ENetworkVexlink::DataBlockSize];
        ENetworkVexlink::WriteUserDataBlock(a, b, c, d, block);
        Seed("LobbyDataBlock", name, std::string(reinterpret_cast<const char*>(block), length));
    };
    seed("user-compatible", 1, 0x1234ABCD, 1450, 1380, 16);
    seed("user-other-data", 0, 0x55AA55AA, 0, 0, 16);
    seed("room-ladder", 1, 2, 0x1234ABCD, 0, 16);
    seed("short", 1, 0x1234ABCD, 1450, 1380, 15);
}

// Room addresses as the lobby service sends them, and a few it should not.
void RoomAddressSeeds() {
    // The address is the content of the seed as well as its file name. The empty one needs a name
    // of its own, as a file cannot be called nothing. The others have too few parts, a part above
    // 255, an empty part and letters.
    for (const char* address : {"127.0.0.5", "10.1.2", "192.168.100.254", "", "256.1.2.3", "10..3.4", "host.example"})
        Seed("RoomAddress", address[0] ? address : "empty", address);
}

// Message-100 batches of session events at a host and a client (tests/fuzz/SessionEventsFuzz.cpp).
void SessionEventSeeds() {
    for (const NetTest::SFuzzSeed& seed : NetTest::SessionEventFuzzSeeds())
        Seed(seed.harness.c_str(), seed.name, seed.bytes);
}

// Attaches the plug-ins of the model seeds and stops at the first that fails. RenderWare takes
// plug-ins before the engine is opened, so main hands this function over as a hook instead of
// calling it.
RwBool AttachModelPlugins() {
    return RpObjectModulesAttach() && RpMorphPluginAttach() && RpUserDataPluginAttach() &&
           RpCollisionPluginAttach() && RtAnimInitialize() && RpHAnimPluginAttach() &&
           RtCompressedKeyFrameRegister() && RpSkinPluginAttach();
}

// A textured, prelit triangle with normals, two morph targets and two morph records.
RpGeometry* SeedTriangle() {
    // A geometry starts with one morph target, so adding one gives the two that the loop below
    // fills.
    RpGeometry* geometry =
        RpGeometryCreate(3, 1, rpGEOMETRYPOSITIONS | rpGEOMETRYTEXTURED | rpGEOMETRYPRELIT | rpGEOMETRYNORMALS);
    RpGeometryAddMorphTargets(geometry, 1);
    for (int target = 0; target < 2; ++target)
        for (int i = 0; i < 3; ++i) {
            // The comparisons give 0 or 1, so the corners are (0,0), (1,0) and (0,1); the target
            // number is the height, which puts the second target one unit above the first.
            geometry->morphTarget[target].verts[i] = RwV3d{float(i == 1), float(i == 2), float(target)};
            geometry->morphTarget[target].normals[i] = RwV3d{0, 0, 1};
        }
    for (int i = 0; i < 3; ++i) {
        geometry->preLitLum[i] = RwRGBA{200, 180, 160, 255};
        geometry->texCoords[0][i] = RwTexCoords{float(i == 1), float(i == 2)};
    }
    geometry->triangles[0] = RpTriangle{{0, 1, 2}, 0};
    RpMaterial* material = MaterialCreate();
    RwTexture* texture = RwTextureCreate(nullptr);
    RwTextureSetName(texture, "crate");
    MaterialSetTexture(material, texture);
    // The material keeps a reference of its own to the texture, so this one can be given up. The
    // material is let go in the same way once the triangle uses it.
    RwTextureDestroy(texture);
    RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[0], material);
    RpMaterialDestroy(material);
    // Unlocking comes after the triangle has its vertices and its material, because the meshes are
    // made from them at that point.
    RpGeometryUnlock(geometry);
    // Two records that follow each other in a circle: the first goes from target 0 to 1 in a time
    // of 1, the second from 1 to 0 in a time of 2. The field after the time is its reciprocal, 1
    // and 0.5.
    RpMorphGeometryCreateInterpolations(geometry, 2);
    RpMorphGeometryData* morph = RpMorphGeometryGetData(geometry);
    for (int i = 0; i < 2; ++i)
        morph->interpolations[i] = RpMorphInterpolation{0, int16_t(i), int16_t(1 - i), 1.0f + float(i),
                                                        1.0f / (1.0f + float(i)), &morph->interpolations[1 - i]};
    return geometry;
}

// Builds a clump on two frames, writes it and destroys it. Without light and camera it has one
// atomic, on the root; with them it has a second atomic, a light and a camera on the child frame.
void ClumpSeed(const char* name, bool withLightAndCamera) {
    RpClump* clump = RpClumpCreate();
    RwFrame* root = RwFrameCreate();
    RwFrame* child = RwFrameCreate();
    RwFrameAddChild(root, child);
    RpClumpSetFrame(clump, root);
    // The second string is null on purpose and is counted: the list is given two entries.
    const char* properties[] = {"effect=SimpleObject", nullptr};
    RpUserDataListAddStrings(RpUserDataFrameGetList(root), RpUserPropertiesName, properties, 2);
    RpGeometry* geometry = SeedTriangle();
    for (RwFrame* frame : {root, child}) {
        RpAtomic* atomic = AtomicCreate();
        AtomicSetGeometry(atomic, geometry, 0);
        RpAtomicSetFrame(atomic, frame);
        RpClumpAddAtomic(clump, atomic);
        if (!withLightAndCamera)
            break;
    }
    // The atomics hold the geometry by now, so the reference from its creation is given up after
    // the loop and not inside it.
    RpGeometryDestroy(geometry);
    if (withLightAndCamera) {
        RpLight* light = LightCreate(rpLIGHTPOINT);
        RwObjectSetFrame(&light->object, child);
        RpClumpAddLight(clump, light);
        RwCamera* camera = RwCameraCreate();
        RwCameraSetFrame(camera, child);
        RpClumpAddCamera(clump, camera);
    }
    // The bytes are taken before the clump is destroyed, which also ends the frames and everything
    // added to it.
    const std::string bytes =
        Written([clump](RwStream* stream) { return RpClumpStreamWrite(clump, stream) != nullptr; });
    RpClumpDestroy(clump);
    Seed("RpClump", name, bytes);
}

// The particle plug-ins join whatever the seeds attach before them.
RwBool (*g_attachBeforeParticles)() = nullptr;
RwBool AttachParticlePlugins() {
    // Runs the earlier hook first, if there is one, and stops at the first failure. The order in
    // which plug-ins are attached therefore stays: models, then particles.
    return (!g_attachBeforeParticles || g_attachBeforeParticles()) && RpPTankPluginAttach() && RpPrtStdPluginAttach() &&
           RpPrtAdvPluginAttach();
}
void ChainParticlePlugins() {
    // Keeps the hook that was set before and puts the particle one in its place, so main must set
    // the model hook first. This may run once: a second call would store AttachParticlePlugins as
    // its own predecessor, and it would then call itself without end.
    g_attachBeforeParticles = RwFuzz::ExtraAttach;
    RwFuzz::ExtraAttach = AttachParticlePlugins;
}

// Sample models as qnassetc writes them from their sources in the data
// folder, seeded as "<prefix><lower-case name>.dff".
void SampleModelSeeds(const fs::path& data, std::initializer_list<const char*> names, const std::string& prefix) {
    // Shared by the sets of sample models below. Each source is parsed and written like in the
    // asset tool; one that fails is reported with its error and left out, and the rest go on.
    for (const char* name : names) {
        QNTools::CModelDescription model;
        std::string error;
        const std::string text = ReadFile(data / "graphics" / "src" / "models" / (std::string(name) + ".txt"));
        const std::string bytes =
            QNTools::ParseModelDescription(text, model, error) ? QNTools::WriteModel(model, error) : "";
        if (bytes.empty()) {
            std::fprintf(stderr, "model seed %s: %s\n", name, error.c_str());
            continue;
        }
        std::string lower = name;
        // The cast to an unsigned type matters because tolower is not defined for negative values
        // other than EOF.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        Seed("RpClump", prefix + lower + ".dff", bytes);
    }
}

// The particle samples as qnassetc writes them: emitters with their tables and classes.
void ParticleModelSeeds(const fs::path& data) {
    // The prefix keeps these models apart from others in the same corpus folder.
    SampleModelSeeds(data, {"Smoke", "Sparks"}, "particles_");
    // Shapes, triggers, keys and frames of the advanced plug-in.
    SampleModelSeeds(data, {"Fountain", "Sparkle", "Comet"}, "particles_");
}

// The sample models as qnassetc writes them from their sources in the data folder.
void AssetModelSeeds(const fs::path& data) {
    // Without the prefix the crate would be written as "crate.dff", the name that ClumpSeeds gives
    // to its own model.
    SampleModelSeeds(data, {"Crate", "Lantern"}, "asset_");
}

// The jointed figure with its hierarchy, and its wave in both key schemes.
void PuppetSeeds() {
    // The clump is given the first frame as its root; the frames are not freed here, because they
    // go with the clump.
    const std::vector<RwFrame*> frames = Puppet::MakeFrames();
    RpClump* clump = RpClumpCreate();
    RpClumpSetFrame(clump, frames[0]);
    Seed("RpClump", "puppet.dff",
         Written([clump](RwStream* stream) { return RpClumpStreamWrite(clump, stream) != nullptr; }));
    RpClumpDestroy(clump);
    // Each name is paired with the function that builds its animation. Both functions get the same
    // keys and the same duration, so the two files show one movement in two forms.
    const std::pair<const char*, RtAnimAnimation* (*)(const RpHAnimSourceNodes&, float)> waves[] = {
        {"puppet_wave.anm", RpHAnimBuildStdAnimation}, {"puppet_wave_compressed.anm", RpHAnimBuildCompressedAnimation}};
    for (const auto& [name, build] : waves) {
        RtAnimAnimation* animation = build(Puppet::WaveKeys(), Puppet::WaveDuration);
        if (!animation)
            continue;
        const std::string bytes =
            Written([animation](RwStream* stream) { return RtAnimAnimationStreamWrite(animation, stream) != 0; });
        Seed("RtAnimAnimation", name, bytes);
        // The animation lengths read the same files' headers.
        Seed("Animations", name, bytes);
        RtAnimAnimationDestroy(animation);
    }
}

// DDS files of the texture tool's writer; PNG and BMP files of the engine's writers.
void ImageFileSeeds() {
    using namespace QNTexture;
    auto dds = [](const char* name, const std::vector<uint8_t>& bytes) {
        Seed("RtDDSTexture", name, std::string(bytes.begin(), bytes.end()));
    };
    // Five levels take a 16 by 16 picture down to 1 by 1. The second seed stops after two, so the
    // corpus has a chain that does not reach the end.
    dds("dxt1", WriteDds(Crate(16), DdsFormat::Dxt1, 5));
    dds("dxt1-alpha", WriteDds(Ring(8), DdsFormat::Dxt1, 2));
    dds("dxt5", WriteDds(Gradient(8, 8, 0xFF0000, 0xFF, true), DdsFormat::Dxt5, 4));
    dds("a8r8g8b8", WriteDds(Checks(8, 4, 2, 0x102030, 0xA0B0C0), DdsFormat::A8R8G8B8, 4));
    // Six by three is neither a power of two nor a multiple of four, and the packed rows of 16
    // bits end off a boundary of eight.
    dds("r5g6b5", WriteDds(Stripes(6, 3, 2, 0xFF00, 0xFF), DdsFormat::R5G6B5));
    dds("p8", WriteDds(Checks(4, 4, 1, 0xFF0000, 0xFF00), DdsFormat::P8));
    // All six faces are the same picture, so the seed tests the layout of the faces and not their
    // contents.
    const std::vector<Picture> faces(6, Noise(4, 4, 3));
    dds("cube", WriteDdsCube(faces, DdsFormat::A8R8G8B8));
    if (!RwFuzz::StartD3D9Engine()) {
        std::fprintf(stderr, "no engine for the image file seeds\n");
        return;
    }
    // From here on files are written to memory. The image writers take a file name and open it
    // through the engine's file system, and MemoryFile holds what the last of them wrote.
    RwFuzz::UseMemoryFile();
    for (int32_t depth : {4, 8, 32}) {
        RwImage* image = RwImageCreate(5, 3, depth);
        if (!image || !RwImageAllocatePixels(image))
            continue;
        // The loop runs over the stride, so bytes behind the pixels of a row are set as well. At
        // depth 4 the values stay below 16, inside the palette; at depth 8 they may reach 255.
        for (int32_t i = 0; i < image->stride * image->height; ++i)
            image->pixels[i] = uint8_t(depth == 32 ? i * 29 : i % (depth == 4 ? 16 : 256));
        // A 32-bit image has no palette, which the condition tests before the first entry is
        // touched. The alpha falls from 255 as the index rises, so transparent colours are written
        // too.
        for (int32_t i = 0; depth != 32 && i < (depth == 4 ? 16 : 256); ++i)
            image->palette[i] = RwRGBA{uint8_t(i * 3), uint8_t(i * 5), uint8_t(i * 7), uint8_t(255 - i)};
        const std::string name = "depth" + std::to_string(depth);
        if (RtPNGImageWrite(image, "seed.png"))
            Seed("RtPNGImage", name, std::string(RwFuzz::MemoryFile().begin(), RwFuzz::MemoryFile().end()));
        if (RtBMPImageWrite(image, "seed.bmp"))
            Seed("RtBMPImage", name, std::string(RwFuzz::MemoryFile().begin(), RwFuzz::MemoryFile().end()));
        RwImageDestroy(image);
    }
    // The memory file system is taken out again, so that later seeds do not write to it.
    RwSetFileSystemService(nullptr);
}

// The skinned Puppet as qnassetc writes it, without and with split data.
void SkinnedPuppetSeeds(const fs::path& data) {
    SampleModelSeeds(data, {"Puppet", "Puppet_Split"}, "skinned_");
}

// Model files behind the byte that picks their "Models.xml" entry (DisplayModelFuzz.cpp):
// samples and small models with decal atomics and a skinned body below a root frame.
void DisplayModelSeeds(const fs::path& data) {
    // The text is split where the kind of decal goes, so two seeds can share it: "doodad" and
    // "Road" are put between the two pieces.
    const std::string decal = "frame Root\nframe Ground parent Root\nproperty Ground decal=";
    const std::string decalRest = "\nmaterial M\ngeometry Body\nbox Body M 1 1 1\ngeometry Flat\nbox Flat M 3 3 0.01\n"
                                  "atomic Root Body\natomic Ground Flat\n";
    // Three bones in a chain, each placed relative to its parent: the pelvis at 0.9, the spine at
    // 1.05 and the chest at 1.3 above the root. One tube for each bone makes up the skinned body.
    const std::string skinned =
        "frame Root\nframe Pelvis parent Root position 0 0 0.9 bone 100 hierarchy\n"
        "frame Spine parent Pelvis position 0 0 0.15 bone 101\nframe Chest parent Spine position 0 0 0.25 bone 102\n"
        "material M\ngeometry Body normals uvsets 1\ntube Body M Pelvis 0 0 0.15 0.1\n"
        "tube Body M Spine 0 0 0.25 0.1\ntube Body M Chest 0 0 0.3 0.1\nskin Body Pelvis\natomic Root Body\n";
    const auto sample = [&data](const char* name) {
        return ReadFile(data / "graphics" / "src" / "models" / (std::string(name) + ".txt"));
    };
    // Some sources occur more than once with different settings, from 0x00 up to 0xFF for the
    // crate, since the same model can be read under other entries.
    const struct {
        const char* name;
        std::string source;
        uint8_t settings;
    } seeds[] = {
        {"crate.dff", sample("Crate"), 0x00},          {"crate_all.dff", sample("Crate"), 0xFF},
        {"crate_uv.dff", sample("Crate"), 0x01},       {"lantern.dff", sample("Lantern"), 0x24},
        {"puppet.dff", sample("Puppet"), 0x00},        {"puppet_kept.dff", sample("Puppet"), 0x08},
        {"smoke.dff", sample("Smoke"), 0x02},          {"doodad.dff", decal + "doodad" + decalRest, 0x10},
        {"road.dff", decal + "Road" + decalRest, 0x00}, {"skinned.dff", skinned, 0x00},
    };
    for (const auto& seed : seeds) {
        QNTools::CModelDescription model;
        std::string error;
        const std::string bytes =
            QNTools::ParseModelDescription(seed.source, model, error) ? QNTools::WriteModel(model, error) : "";
        if (bytes.empty()) {
            std::fprintf(stderr, "display model seed %s: %s\n", seed.name, error.c_str());
            continue;
        }
        // The settings byte is passed through char, and values above 127 keep their bits.
        Seed("DisplayModel", seed.name, std::string(1, char(seed.settings)) + bytes);
    }
}

// Models with every plug-in of theirs: frames with user properties, morph records, lights and cameras.
void ClumpSeeds() {
    if (!RwFuzz::StartD3D9Engine()) {
        std::fprintf(stderr, "clump seeds: no engine\n");
        return;
    }
    // Other seeds installed services of their own since the engine started.
    RpModelStreamsInstall();
    // The first has the root atomic alone and the second has everything ClumpSeed can add.
    ClumpSeed("crate.dff", false);
    ClumpSeed("scene.dff", true);
    PuppetSeeds();
}

// A clump of the collision grid with its tree.
void CollisionClumpSeed() {
    RpClump* clump = RpClumpCreate();
    RwFrame* root = RwFrameCreate();
    RpClumpSetFrame(clump, root);
    RpGeometry* geometry = RpCollisionFuzz::Grid();
    // The collision tree has to exist before the clump is written, as it travels with the
    // geometry.
    RpCollisionGeometryBuildData(geometry, 4);
    RpAtomic* atomic = AtomicCreate();
    AtomicSetGeometry(atomic, geometry, 0);
    RpAtomicSetFrame(atomic, root);
    RpClumpAddAtomic(clump, atomic);
    RpGeometryDestroy(geometry);
    const std::string bytes =
        Written([clump](RwStream* stream) { return RpClumpStreamWrite(clump, stream) != nullptr; });
    RpClumpDestroy(clump);
    Seed("RpClump", "grid-collision.dff", bytes);
}

// Writes the lowest byte first whatever the machine's own order: 0x00010000 becomes 00 00 01 00.
std::string LegacyWord(uint32_t value) {
    return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

std::string LegacyReal(float value) {
    // The bits of the number are copied, not its value: 4.0 is 0x40800000 and is written as 00 00
    // 80 40.
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return LegacyWord(word);
}

// Collision extensions over the harness's grid: trees of the current form
// with and without splits, and the legacy form (split 0 on x: a split on y
// and a leaf; the leaves depth first; the map).
void CollisionSeeds() {
    // The grid and the offset of the collision data come from the harness's own model, so the
    // written extension fits the geometry it will be read into.
    RpGeometry* geometry = RpCollisionFuzz::Grid();
    const int32_t offset = RpCollisionFuzz::GeometryOffset();
    // Takes the extension of the geometry as it is at the time of the call, which is why each
    // build below is followed by one.
    const auto extension = [geometry, offset] {
        return Written([geometry, offset](RwStream* stream) {
            return RpCollisionStreamWrite(stream, 0, geometry, offset, 8) != nullptr;
        });
    };
    RpCollisionGeometryBuildData(geometry, 4);
    Seed("RpCollision", "tree", extension());
    // The same geometry is built again with a larger limit, at which the tree is no longer split.
    RpCollisionGeometryBuildData(geometry, 255);
    Seed("RpCollision", "one-leaf", extension());
    RpGeometryDestroy(geometry);
    // Three leaves need two splits, which are the next two lines. 64 is the number of entries in
    // the map at the end.
    std::string legacy = LegacyWord(3) + LegacyWord(64);
    legacy += LegacyWord(0x000200) + LegacyWord(0x00010000) + LegacyReal(4) + LegacyReal(4);
    legacy += LegacyWord(0x040000) + LegacyWord(0) + LegacyReal(4) + LegacyReal(4);
    // A leaf keeps its count in the upper half and its first entry in the lower half: 16 from 0,
    // 16 from 16 and 32 from 32. Together they cover the 64 entries without a gap.
    legacy += LegacyWord(16u << 16) + LegacyWord(16u << 16 | 16) + LegacyWord(32u << 16 | 32);
    for (uint32_t i = 0; i < 64; ++i)
        legacy += LegacyWord(i);
    Seed("RpCollision", "legacy", legacy);
    // One split and two leaves, the first of which claims 240 entries although the header says 64.
    // No map follows.
    Seed("RpCollision", "legacy-oversized-leaf",
         LegacyWord(2) + LegacyWord(64) + LegacyWord(0) + LegacyWord(0) + LegacyReal(4) + LegacyReal(4) +
             LegacyWord(240u << 16) + LegacyWord(16u << 16));
}

// The sample ".uva" dictionaries and the models with material effects, as
// qnassetc writes them, on an engine of its own with every plug-in attached
// (run after the seeds' engine has gone).
void UVAnimSeeds(const fs::path& data) {
    // This engine is separate from the one the other seeds run on and ends with the function. If
    // it does not start, none of these seeds are written.
    QNTools::CAssetEngine engine;
    if (!engine.Started())
        return;
    const fs::path sources = data / "graphics" / "src";
    for (const auto& entry : fs::directory_iterator(sources / "uvanimations")) {
        QNTools::CUVAnimDescription animations;
        std::string error;
        const std::string bytes = QNTools::ParseUVAnimDescription(ReadFile(entry.path()), animations, error)
                                      ? QNTools::WriteUVAnimDictionary(animations, error)
                                      : "";
        if (bytes.empty()) {
            std::fprintf(stderr, "UV animation seed %s: %s\n", entry.path().c_str(), error.c_str());
            continue;
        }
        std::string lower = entry.path().stem().string();
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        Seed("RtDictUVAnim", lower + ".uva", bytes);
        // Then the model's animated material, as its clump writes it.
        QNTools::CModelDescription model;
        const fs::path modelSource = sources / "models" / entry.path().filename();
        // The model is optional: it has the same file name as the animation, in another folder.
        // The conditions are tested in order, so a source is read just if it exists and built just
        // if it parses; otherwise the clump is null.
        if (RpClump* clump = fs::exists(modelSource) && QNTools::ParseModelDescription(ReadFile(modelSource), model, error)
                                 ? QNTools::BuildClump(model, error)
                                 : nullptr) {
            RpMaterial* animated = nullptr;
            // The callback cannot capture, so the result goes through the pointer argument.
            // Returning the atomic keeps the walk going, and if several materials are animated the
            // last one found is used.
            RpClumpForAllAtomics(clump, [](RpAtomic* atomic, void* found) {
                const RpMaterialList& list = atomic->geometry->matList;
                for (int32_t i = 0; i < list.numMaterials; ++i)
                    if (RpUVAnimMaterialIsAnimated(list.materials[i]))
                        *static_cast<RpMaterial**>(found) = list.materials[i];
                return atomic;
            }, &animated);
            // The seed is the dictionary followed by the material in one stream, so the material's
            // animations can be looked up among those just read.
            if (animated)
                Seed("RtDictUVAnim", lower + "_cloth.uva",
                     bytes + Written([animated](RwStream* stream) { return RpMaterialStreamWrite(animated, stream) != nullptr; }));
            RpClumpDestroy(clump);
        }
        // The first animation alone.
        animations.animations.resize(1);
        Seed("RtDictUVAnim", lower + "_first.uva", QNTools::WriteUVAnimDictionary(animations, error));
    }
    // Models with one material effect or a combination of them. The names share the prefix of the
    // other asset models, but none of them occurs in that set.
    for (const char* name : {"BannerStrip", "CrateDual", "CrateUV", "CrateBump", "CrateEnvSphere", "CrateEnvCube",
                             "CrateBumpEnv", "CrateDualBlend", "CrateDualAdd"}) {
        QNTools::CModelDescription model;
        std::string error;
        const std::string text = ReadFile(sources / "models" / (std::string(name) + ".txt"));
        const std::string bytes =
            QNTools::ParseModelDescription(text, model, error) ? QNTools::WriteModel(model, error) : "";
        if (bytes.empty()) {
            std::fprintf(stderr, "model seed %s: %s\n", name, error.c_str());
            continue;
        }
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        Seed("RpClump", "asset_" + lower + ".dff", bytes);
    }
}

// Writes all corpora in one run. The two hooks are set first, then the seed functions run one
// after another over one shared engine, and at the end that engine is shut down and the last
// function starts its own.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qn_fuzz_seeds <corpus folder> <data folder>\n");
        return 2;
    }
    g_corpus = argv[1];
    // The hook has to be in place before anything starts the engine, because plug-ins cannot be
    // added afterwards. The particle plug-ins chain onto this one, so the order of the two lines
    // matters.
    RwFuzz::ExtraAttach = AttachModelPlugins;
    ChainParticlePlugins();
    const fs::path data = argv[2];
    QnaSeeds();
    BinaryStreamSeeds();
    BlockFormatSeeds();
    OptionsSeeds();
    XmlSeeds(data);
    ScriptSeeds(data);
    TextureReadSeeds();
    FontFileSeeds();
    SampleFontSeeds(data);
    EngineSavePartsSeeds();
    WorldLoadSeeds();
    EvadingEntitySeeds();
    DorvainSeeds();
    BuildingSeeds();
    ConstructionSiteSeeds();
    WorkerSeeds();
    BattleSeeds();
    BridgeCampSeeds();
    GameLogicPartsSeeds();
    AiFileSeeds();
    PlayerCommandSeeds();
    // The first of the seeds here that starts the Direct3D engine by itself; later functions that
    // ask for it find it running.
    NativeTextureSeeds();
    MeshSeeds();
    MapInfoSeeds();
    ReplaySeeds();
    VertexShaderSeeds();
    PixelShaderSeeds();
    D3DXEffectSeeds();
    NetworkSeeds();
    PellixWireSeeds();
    ReconnectWireSeeds();
    LobbyDataBlockSeeds();
    RoomAddressSeeds();
    SessionEventSeeds();
    CameraSaveSeeds();
    GuiManagerSaveSeeds();
    MiniMapSaveSeeds();
    FeedbackDataSeeds(data);
    EntitySaveSeeds();
    MapFolderSeeds();
    PackedMapSeeds();
    CampaignFolderSeeds();
    SampleDataSeeds(data);
    DisplayConfigSeeds(data);
    GuiPropertiesSeeds(data);
    ScreenProjectSeeds(data);
    GuiResourceSeeds(data);
    GuiTextSeeds();
    StreamDecoderSeeds();
    VideoFileSeeds();
    SubTitleCuesSeeds(data);
    // The collision and sample model seeds that follow do not start the engine or install the
    // model streams themselves; they rely on this call having run before them.
    ClumpSeeds();
    CollisionClumpSeed();
    CollisionSeeds();
    ImageFileSeeds();
    AssetModelSeeds(data);
    SkinnedPuppetSeeds(data);
    ParticleModelSeeds(data);
    DisplayModelSeeds(data);
    // The driver's vertex pools live until the engine stops.
    if (RwEngineStop())
        RwEngineClose(), RwEngineTerm();
    // Runs on after the shared engine is closed, since it brings up one with its own set of
    // plug-ins.
    UVAnimSeeds(data);
    return 0;
}
