// Writes the seed corpora of the harnesses with the project's own writers:
//   qn_fuzz_seeds <corpus folder>   (one sub-folder per harness)
// Seeds that have no writer of their own (ID lists, scripts) are the sample data's forms.
#include "Main/DataFolderLanguage.h"
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "core/BinarySerializer.h"
#include "core/BinarySerializerTestTypes.h"
#include "core/Formatter.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/TextFunctions.h"
#include "core/XmlSerializer.h"
#include "core/XmlTestClasses.h"
#include "logic/engine/MapProps.h"
#include "logic/engine/PlayerExploration.h"
#include "logic/engine/PlayerFeedback.h"
#include "RwD3D9FuzzEngine.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9NativeRaster.h"
#include "render/core/d3d9/RwD3D9NativeTexture.h"
#include "script/LuaGlobalsWriter.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "script/ScriptTriggerSystem.h"
#include "support/FuzzSupport.h"
#include "tools/qna/QnaWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path g_corpus;

void Seed(const char* harness, const std::string& name, const std::string& bytes) {
    const fs::path folder = g_corpus / harness;
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                            static_cast<std::streamsize>(bytes.size()));
}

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

void BinaryStreamSeeds() {
    using namespace SerializerTest;
    for (uint32_t layout = 0; layout < 2; ++layout) {
        for (uint32_t mode = 0; mode < 3; ++mode) {
            for (uint32_t kind = 0; kind < 4; ++kind) {
                QN::TReleasePtr<QN::CBinarySerializer> serializer(QN::CBinarySerializer::Create(layout, mode));
                QN::CMemoryStream stream;
                const uint8_t selector = static_cast<uint8_t>(layout | mode << 1 | kind << 3);
                stream.Write(&selector, 1);
                // Two segments each: the filled root, then an emptier one.
                for (int segment = 0; segment < 2; ++segment) {
                    Record record;
                    CLeaf leaf;
                    leaf.value = 6;
                    leaf.text = "shared";
                    HolderList holders;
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

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

std::string XmlOf(QNTest::CTestRoot& root, bool uniqueIds) {
    QN::TReleasePtr<QN::CXmlSerializer> serializer(QN::CXmlSerializer::Create(uniqueIds));
    QN::CMemoryStream stream;
    serializer->Serialize(&stream, &root);
    return QnFuzz::Contents(stream);
}

void XmlSeeds(const fs::path& data) {
    QNTest::CTestRoot root;
    root.count = 3;
    root.title = "Ashgrove & <Mill>";
    root.note = QN::StrDup("a \"note\"\r\n");
    root.point = {4, 0.5f};
    root.numbers = {1, 2, 3};
    root.points = {{1, 1.5f}, {2, 2.5f}};
    auto* item = new QNTest::CTestItem();
    item->value = 9;
    item->name = QN::StrDup("item");
    root.first = item;
    root.second = item;  // shared: written once by number
    root.items = {item};
    root.links = {{item, 5}};
    root.child = new QNTest::CTestRoot();
    root.child->count = 1;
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
    Seed("IDList", "ids.xml",
         "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<root>\r\n<ID>Farm</ID>\r\n<ID>Mill</ID>\r\n"
         "<ID>Farm</ID>\r\n<ID>Well</ID>\r\n</root>\r\n");
    Seed("IDList", "groups.xml",
         "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<root>\r\n<Group id=\"Wood\">\r\n"
         "<Member id=\"Farm\" value=\"Low\"/>\r\n<Member id=\"Mill\" value=\"High\"/>\r\n</Group>\r\n"
         "<Group id=\"Stone\">\r\n<Member id=\"Tower\" value=\"High\"/>\r\n</Group>\r\n</root>\r\n");
    ECore::CLanguageConfig config;
    config.soundtrackLanguage = "de";
    QN::TReleasePtr<QN::CXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
    QN::CMemoryStream stream;
    serializer->SerializeStruct(&stream, &config, ECore::CLanguageConfig::GetFieldTable(), "root");
    Seed("LanguageFile", "written.xml", QnFuzz::Contents(stream));
    Seed("LanguageFile", "sample.xml", ReadFile(data / "config" / "language.xml"));
}

void ScriptSeeds(const fs::path& data) {
    const std::string sample = ReadFile(data / "script" / "XMainMenu.lua");
    Seed("ScriptText", "XMainMenu.lua", sample);
    const std::string globals =
        "Count = 3\nName = \"Ashgrove\"\nFlag = true\nShared = { 1, 2, x = \"y\" }\n"
        "Table = { a = Shared, b = Shared, nested = { deep = { 1.5 } } }\nTable.self = Table\n"
        "function Twice(v) return v * 2 end\nTable.f = function(a, b) return a .. b end\n";
    Seed("ScriptText", "globals.lua", globals);
    Seed("ScriptText", "stubs.lua", "pcall(print, 'x') error('e') dofile('a') X = loadfile('b') require('c')\n"
                                     "local t = {} for i = 1, 100 do t[i] = string.rep('ab', i) end\n");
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
    std::string bytes(1, char(flags));
    for (const std::string* text : {&name, &mask}) {
        bytes += char(text->size() / 2);
        bytes += *text;
    }
    bytes += {char(width), char(height), char(depthSelector)};
    for (int i = 0; i < 64; ++i)
        bytes += char(i * 37);
    return bytes;
}

void TextureReadSeeds() {
    Seed("RwTextureRead", "plain", TextureReadInput(0, "wall", "", 7, 7, 2));
    Seed("RwTextureRead", "masked", TextureReadInput(0, "wall", "mask", 15, 3, 2));
    Seed("RwTextureRead", "mips", TextureReadInput(1, "rock", "", 31, 31, 1));
    Seed("RwTextureRead", "generated", TextureReadInput(3, "tree", "", 63, 15, 0));
    Seed("RwTextureRead", "longname", TextureReadInput(0, std::string(40, 'n'), "", 1, 1, 2));
}

// A saved part behind the byte that picks it in EngineSavePartsFuzz.
void SavedPartSeed(const std::string& name, char part, QN::IObject& object) {
    QN::CMemoryStream stream;
    QN::TReleasePtr<QN::CBinarySerializer> writer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceCopies));
    writer->Serialize(&stream, &object);
    Seed("EngineSaveParts", name, std::string(1, part) + QnFuzz::Contents(stream));
}

void EngineSavePartsSeeds() {
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    EScr::RunString(L, "function Act(a) return a end", "seed");
    EScr::CScriptTriggerSystem* system = EScr::CScriptTriggerSystem::CreateInstance(L);
    EScr::RunString(L,
                    "Trigger.RequestTrigger(0x30000, 'Cond', 'Act', 1, {1}, {0, 'x'})\n"
                    "Trigger.RequestTrigger(0, nil, 'Act', 0, {}, {})",
                    "seed");
    SavedPartSeed("triggers", 0, *system);
    system->Destroy();
    EScr::CloseLuaState(L);

    EGL::CPlayerExplorationHandler exploration(2, 40, 24);
    exploration.SetShareExploration(3, true);
    exploration.circles = {{5, 5, 3}, {30, 20, 6}};
    exploration.DrawCircles(exploration.circles, 0, 2);
    exploration.Publish();
    SavedPartSeed("exploration", 1, exploration);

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

// Native textures written by the driver over a recording device, with a pattern in every level.
void NativeTextureSeed(const char* name, RwRaster* raster) {
    if (!raster)
        return;
    const int32_t levels = RwRasterGetNumLevels(raster);
    for (int32_t level = 0; level < levels; ++level) {
        if (uint8_t* pixels = RwRasterLock(raster, uint8_t(level), rwRASTERLOCKWRITE)) {
            for (int32_t at = 0; at < raster->stride; ++at)
                pixels[at] = uint8_t(at * 13 + level);
            RwRasterUnlock(raster);
        }
    }
    RwTexture* texture = RwTextureCreate(raster);
    RwTextureSetName(texture, name);
    RwTextureSetMaskName(texture, "mask");
    texture->filterAddressing = 0x1102;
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
    NativeTextureSeed("mipped8888", RwRasterCreate(16, 16, 32, texture | rwRASTERFORMAT8888 | rwRASTERFORMATMIPMAP));
    NativeTextureSeed("plain565", RwRasterCreate(8, 4, 16, texture | rwRASTERFORMAT565));
    NativeTextureSeed("palette8", RwRasterCreate(8, 8, 8, texture | rwRASTERFORMAT888 | rwRASTERFORMATPAL8));
    NativeTextureSeed("palette4", RwRasterCreate(4, 4, 4, texture | rwRASTERFORMATPAL4));
    NativeTextureSeed("dxt1", RwD3D9RasterCreateWithFormat(16, 16, D3D9::D3DFMT_DXT1, texture | rwRASTERFORMATMIPMAP));
    NativeTextureSeed("dxt5", RwD3D9RasterCreateWithFormat(8, 8, D3D9::D3DFMT_DXT5, texture));
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qn_fuzz_seeds <corpus folder> <data folder>\n");
        return 2;
    }
    g_corpus = argv[1];
    const fs::path data = argv[2];
    QnaSeeds();
    BinaryStreamSeeds();
    BlockFormatSeeds();
    OptionsSeeds();
    XmlSeeds(data);
    ScriptSeeds(data);
    TextureReadSeeds();
    EngineSavePartsSeeds();
    NativeTextureSeeds();
    return 0;
}
