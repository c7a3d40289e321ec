// Type-property databases, the rules and the technologies: the first byte
// picks one file of "Data\Config" (an entity type's or a technology's own
// file, one of the lists, "Logic.xml", "TechnologyCategories.xml" or
// "PlayerAttraction.xml"),
// the rest is its text; every other file holds a small valid set. Loading must
// fail cleanly or succeed with every table entry filled.
#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "logic/engine/EntityProps.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/TechnologyTables.h"
#include "logic/glue/EffectsPropsMgr.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"
#include "logic/glue/HeadsAnimsPropsMgr.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The name is a path below Data/Config; the text must end in a zero, because WriteDefault measures
// it with strlen.
struct CFile {
    const char* name;
    const char* text;
};

// The entries refer to each other by name: Entities.xml lists XD_A, which has its own file under
// Entities/, and Technologies.xml lists T_A, whose file names category C and T_A itself as its
// condition. Rename such a name in every entry that uses it. The order matters too, since an
// input's first byte picks a file by its index here.
const CFile ConfigFiles[] = {
    {"Entities/XD_A.xml", "<root><Logic classname=\"EGL::CGLEEntityProps\"/></root>"},
    {"Entities.xml", "<root><Entity>XD_A</Entity></root>"},
    {"Effects.xml", "<root><Effect id=\"FX\"/></root>"},
    {"Water.xml", "<root><WaterType id=\"W\"/></root>"},
    {"Terrain.xml", "<root><TerrainType id=\"T\"/></root>"},
    {"Heads.xml", "<root><HeadSet>S</HeadSet><Head id=\"H\"><Logic><HeadSet>S</HeadSet></Logic></Head></root>"},
    {"DamageClasses.xml", "<root><DamageClass id=\"D\"/></root>"},
    {"Goods.xml", "<root><Good id=\"G\"/></root>"},
    {"TLList.xml", "<root/>"},
    {"AnimSets.xml", "<root/>"},
    {"RaceList.xml", "<root/>"},
    {"Technologies.xml", "<root><Technology>T_A</Technology></root>"},
    {"BuildingBanners.xml", "<root/>"},
    {"Logic.xml", "<root/>"},
    {"Technologies/T_A.xml", "<root><TecCategoryType>C</TecCategoryType><Conditions><TecCondition>"
                             "<TecType>T_A</TecType></TecCondition></Conditions></root>"},
    {"TechnologyCategories.xml", "<root><TechnologyCategory><TechnologyCategoryType>C</TechnologyCategoryType>"
                                 "</TechnologyCategory></root>"},
    {"PlayerAttraction.xml", "<root/>"},
};
constexpr size_t FileCount = sizeof ConfigFiles / sizeof ConfigFiles[0];

std::filesystem::path ConfigPath(const char* name) {
    return QnFuzz::ScratchFolder() / "Data" / "Config" / name;
}

// WriteScratch gets a name relative to the scratch folder, so the full path is only used to create
// the parent folders and is then cut back: "Entities/XD_A.xml" is written as
// "Data/Config/Entities/XD_A.xml".
void Write(const char* name, const uint8_t* data, size_t size) {
    const std::filesystem::path path = ConfigPath(name);
    std::filesystem::create_directories(path.parent_path());
    QnFuzz::WriteScratch(std::filesystem::relative(path, QnFuzz::ScratchFolder()).string(), data, size);
}

void WriteDefault(const CFile& file) {
    Write(file.name, reinterpret_cast<const uint8_t*>(file.text), std::strlen(file.text));
}

// All defaults are written once, on the first call. Later inputs replace a single file and put it
// back, so the set on disk is complete before each input.
QN::CFileSystemMgr& Mounts() {
    static QN::CFileSystemMgr mounts;
    static const bool mounted = [] {
        for (const CFile& file : ConfigFiles)
            WriteDefault(file);
        mounts.AddDirectory(QnFuzz::ScratchFolder().c_str(), false, {});
        return true;
    }();
    (void)mounted;
    return mounts;
}

void CheckTables(const GGlue::CGluePropsMgr& props) {
    const GGlue::CEntitiesPropsMgr& entities = *props.GetEntities();
    const uint32_t count = entities.GetTypeIDManager()->GetCount();
    // Type ids are checked from 1, and the count itself must already be out of range: with a count
    // of 3, types 1 and 2 need properties and 3 must give null. Effect ids below are checked from
    // 0.
    for (uint32_t type = 1; type < count; ++type)
        QnFuzz::Check(entities.GetEntityProps(type) != nullptr);
    QnFuzz::Check(entities.GetEntityProps(count) == nullptr);
    const GGlue::CEffectsPropsMgr& effects = *props.GetEffects();
    for (uint32_t id = 0; id < effects.GetCount(); ++id)
        QnFuzz::Check(effects.GetEntry(id) != nullptr);
    // The result is not checked; the lookup only has to return.
    props.GetHeads()->GetHeadsProps()->GetHeadModel(1, 5, 1, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Mounts();
    if (size < 1)
        return 0;
    // The modulo keeps every byte value in range: with 17 files, byte 20 picks index 3, Water.xml.
    const CFile& target = ConfigFiles[data[0] % FileCount];
    Write(target.name, data + 1, size - 1);
    // Only the engine's own exception counts as a clean refusal; any other type leaves the harness
    // uncaught.
    try {
        GGlue::CGluePropsMgr props;
        // Lives to the end of the try block, so the managers are still there while the rules and
        // technologies load.
        props.CreateManagers();
        CheckTables(props);
        // The rules read their names through the databases' id managers.
        GGL::CLogicProperties::LoadFromFile();
        GGL::CTechnologies technologies;
        technologies.Load();
        const GGL::CTechnologyTable& table = technologies.GetTable();
        for (uint32_t id = 1; id < table.GetCount(); ++id)
            QnFuzz::Check(table.Get(id) != nullptr);
        // A missing or malformed attraction file leaves its defaults.
        GGL::CPlayerAttractionHandler attraction(1);
        QnFuzz::Check(GGL::CPlayerAttractionHandler::GetProps() != nullptr);
    } catch (const QN::CException&) {
    }
    // Placed after the try block so that it also runs when loading threw; otherwise the next input
    // would meet this one's file beside its own.
    WriteDefault(target);
    return 0;
}
