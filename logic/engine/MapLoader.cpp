// Loading a map into a fresh world: "MapData.xml", the terrains, the map script.
#include "core/Event.h"
#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/Formatter.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/XmlSerializer.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityCreatorEnumerator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GLEScripting.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/LogicFPMode.h"
#include "logic/engine/MapProps.h"
#include "logic/engine/MapSignals.h"
#include "logic/engine/Players.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/engine/TerrainVertexColors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/events/EngineFeedbackIds.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace EGL {

namespace {

using QN::CFieldInfo;

constexpr uint32_t LoaderBlockId = 0xF7F3B2E6;
constexpr size_t PathBufferSize = 511;

struct CFormatterRelease {
    void operator()(QN::IFormatter* formatter) const { formatter->Release(); }
};
using FormatterPtr = std::unique_ptr<QN::IFormatter, CFormatterRelease>;

// The "Entities" record: each "Entity" read is made into an entity at once.
// `current` belongs to the reader: it frees the creator once the element ends
// or the document breaks off, so the list never deletes it.
struct CEntityList {
    CGLEGameLogic* world = nullptr;
    QN::IObject* current = nullptr;
    // An "Entity" given by a number: it cannot be made before the whole file is read.
    bool byNumber = false;
};

const QN::CFieldListHandler* EntityListHandler() {
    static const QN::CFieldListHandler handler = {
        [](void* container) -> void* {
            auto* list = static_cast<CEntityList*>(container);
            list->current = nullptr;
            return &list->current;
        },
        nullptr,
        // Writing: one creator per saveable entity, in slot order.
        [](void*) -> void* { return new CGLEntityCreatorPtrEnumerator; },
        [](void* iterator) { return static_cast<CGLEntityCreatorPtrEnumerator*>(iterator)->Next(); },
        [](void* iterator) -> void* { return static_cast<CGLEntityCreatorPtrEnumerator*>(iterator)->GetCreatorPtr(); },
        [](void* iterator) { static_cast<CGLEntityCreatorPtrEnumerator*>(iterator)->Release(); },
        [](void* container) {
            auto* list = static_cast<CEntityList*>(container);
            if (!list->current)
                return;
            if (QN::CXmlFixups::IsMarker(list->current)) {
                list->byNumber = true;
                list->current = nullptr;
                return;
            }
            if (auto* creator = dynamic_cast<CGLEEntityCreator*>(list->current))
                list->world->CreateEntity(*creator, false);
            // The reader frees what its result no longer reaches, the creator too.
            list->current = nullptr;
        },
        nullptr,
    };
    return &handler;
}

// The temporary object read from "MapData.xml"; owns what the read made.
struct CMapData {
    CMapData() = default;
    CMapData(const CMapData&) = delete;
    CMapData& operator=(const CMapData&) = delete;
    ~CMapData() {
        delete mapProps;
        delete hiRes;
        delete lowRes;
    }

    QN::IObject* mapProps = nullptr;
    CEntityList entities;
    QN::IObject* hiRes = nullptr;
    QN::IObject* lowRes = nullptr;
};

const CFieldInfo* MapDataTable() {
    static const CFieldInfo entitiesTable[] = {
        CFieldInfo::Pointer("Entity", 0, EntityListHandler()),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Pointer("MapProps", QN_FIELD_OFFSET(CMapData, mapProps)),
        CFieldInfo::Embedded("Entities", QN_FIELD_OFFSET(CMapData, entities), sizeof(CEntityList), entitiesTable),
        CFieldInfo::Pointer("TerrainHiRes", QN_FIELD_OFFSET(CMapData, hiRes)),
        CFieldInfo::Pointer("TerrainLowRes", QN_FIELD_OFFSET(CMapData, lowRes)),
        CFieldInfo::End(),
    };
    return table;
}

// Takes the object when it is of the class T; deletes another.
template <class T>
std::unique_ptr<T> Take(QN::IObject*& object) {
    std::unique_ptr<QN::IObject> owned(object);
    object = nullptr;
    if (auto* typed = dynamic_cast<T*>(owned.get())) {
        owned.release();
        return std::unique_ptr<T>(typed);
    }
    return nullptr;
}

[[noreturn]] void TerrainError() {
    QN::ThrowMessageException("Unable to load terrain data!");
}

// "TerrainData.bin": one "EGL_Loader" block holding both terrain blocks, or
// two streams with one terrain block each. False when the file is missing.
bool ReadTerrainData(const std::string& path, CGLETerrainHiRes& hiRes, CGLETerrainLowRes& lowRes) {
    QN::CFileStreamEx file;
    if (!file.Open(path.c_str(), QN::OpenMode::ReadExistingSilent))
        return false;
    uint8_t header[16] = {};
    const uint32_t start = file.GetPosition();
    const bool single = file.Read(header, sizeof(header)) == sizeof(header) &&
                        (header[8] | header[9] << 8 | header[10] << 16 | static_cast<uint32_t>(header[11]) << 24) ==
                            LoaderBlockId;
    file.SetPosition(start);
    try {
        if (single) {
            static const QN::CBlockDesc loader(LoaderBlockId, 1, "EGL_Loader");
            FormatterPtr formatter(QN::IFormatter::CreateFromStream(&file));
            formatter->ReadBlockBegin(loader, loader.version);
            hiRes.Load(*formatter);
            lowRes.Load(*formatter);
            formatter->ReadBlockEnd(loader);
        } else {
            {
                FormatterPtr first(QN::IFormatter::CreateFromStream(&file));
                hiRes.Load(*first);
            }
            FormatterPtr second(QN::IFormatter::CreateFromStream(&file));
            lowRes.Load(*second);
        }
    } catch (const QN::CException& e) {
        char message[512] = {};
        e.GetMessage(message, sizeof(message));
        QN::Log("%s: %s\n", path.c_str(), message);
        TerrainError();
    }
    return true;
}

// The text of a file that may be missing; empty then.
std::vector<char> ReadOptionalFile(const char* path) {
    std::vector<char> text;
    QN::CFileStreamEx file;
    if (!file.Open(path, QN::OpenMode::ReadExistingSilent))
        return text;
    text.resize(file.GetSize());
    text.resize(file.Read(text.data(), static_cast<uint32_t>(text.size())));
    return text;
}

// Copies at most PathBufferSize characters, as the fixed buffers of the paths hold.
std::string Bounded(std::string text) {
    if (text.size() > PathBufferSize)
        text.resize(PathBufferSize);
    return text;
}

}  // namespace

void CGLEGameLogic::LoadMap(const char* path) {
    // 1.
    QN::Log("Loading map %s.\n", path ? path : "");
    const std::string given = Bounded(path ? path : "");
    const bool isXml = given.find(".xml") != std::string::npos;
    // 2. The map folder: the path itself, or the directory part with its separator.
    std::string folder = given;
    {
        const size_t separator = given.find_last_of("\\/");
        const size_t dot = given.find_last_of('.');
        if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
            folder = separator == std::string::npos ? std::string() : given.substr(0, separator + 1);
    }
    const auto inFolder = [&folder](const char* name) {
        if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
            return Bounded(folder + name);
        return Bounded(folder + "\\" + name);
    };
    // 3.
    CLogicFPMode fpMode;
    InstallLandscape(std::make_unique<CGLELandscape>(1u, 1u));
    // 4. The map data; its entities are made as they are read.
    CMapData data;
    data.entities.world = this;
    {
        const std::string dataPath = isXml ? given : Bounded(given + "\\MapData.xml");
        QN::CFileStreamEx file;
        file.Open(dataPath.c_str(), QN::OpenMode::ReadExisting);
        QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
        const bool read = reader->DeserializeStruct(&file, &data, MapDataTable());
        data.entities.current = nullptr;  // freed by the read
        if (!read)
            QN::ThrowMessageException("The map data %s could not be read", dataPath.c_str());
        if (data.entities.byNumber)
            QN::ThrowMessageException("The map data %s gives an entity by number", dataPath.c_str());
    }
    // 5. The terrains: both from the map data, or both from "TerrainData.bin".
    std::unique_ptr<CGLETerrainHiRes> hiRes = Take<CGLETerrainHiRes>(data.hiRes);
    std::unique_ptr<CGLETerrainLowRes> lowRes = Take<CGLETerrainLowRes>(data.lowRes);
    if (hiRes) {
        if (std::unique_ptr<CGLETerrainHiRes> grown = EnlargeHiRes(*hiRes))
            hiRes = std::move(grown);
    }
    if (lowRes) {
        if (std::unique_ptr<CGLETerrainLowRes> grown = EnlargeLowRes(*lowRes))
            lowRes = std::move(grown);
    }
    if (!hiRes && !lowRes) {
        hiRes = std::make_unique<CGLETerrainHiRes>();
        lowRes = std::make_unique<CGLETerrainLowRes>();
        if (!ReadTerrainData(inFolder("TerrainData.bin"), *hiRes, *lowRes))
            TerrainError();
    } else if (!hiRes || !lowRes) {
        TerrainError();
    }
    // 6.
    if (!m_landscape->SetTerrain(std::move(hiRes), std::move(lowRes)))
        TerrainError();
    m_landscape->ResetTerrainBlocking(true);
    const int32_t sizeX = static_cast<int32_t>(m_landscape->GetTerrainHiRes().GetSizeX());
    const int32_t sizeY = static_cast<int32_t>(m_landscape->GetTerrainHiRes().GetSizeY());
    OnMapSizeChanged.Raise(sizeX, sizeY);
    m_landscape->GetVertexColors().LoadFromFolder(folder.c_str());
    // 7.
    std::unique_ptr<CMapProps> props = Take<CMapProps>(data.mapProps);
    m_mapProps = props ? std::move(props) : std::make_unique<CMapProps>();
    if (m_players)
        m_players->RemoveAllPlayers();
    m_players = std::make_unique<CGLEPlayers>(static_cast<uint32_t>(sizeX), static_cast<uint32_t>(sizeY));
    for (uint32_t player = 1; player <= m_mapProps->numberOfPlayer && player <= CGLEPlayers::MaxPlayer; ++player)
        m_players->AddPlayer(static_cast<int>(player));
    // 8.
    for (int32_t s = 0; s <= m_entityManager->GetHighestUsedSlot(); ++s) {
        if (CGLEEntity* entity = m_entityManager->GetSlot(s).item)
            entity->CreateBehaviors();
    }
    // 9.
    m_regionArray->Rebuild(sizeX, sizeY);
    if (CGLEEffectManager* effects = GetEffectManager())
        effects->GetBlockLists().Rebuild(sizeX, sizeY);
    // 10. The map script beside the ".xml", or "MapScript.lua" in the folder given.
    {
        const std::string script =
            isXml ? Bounded(given.substr(0, given.rfind('.')) + ".lua") : Bounded(given + "\\MapScript.lua");
        std::vector<char> text = ReadOptionalFile(script.c_str());
        if (!text.empty()) {
            text.push_back('\0');
            m_scripting->RunMapScript(text.data());
        }
    }
    // 11.
    m_scripting->CallSetDefaultValues();
    m_scripting->CallNewGame();
    // 12.
    OnMapLoaded.Raise();
    m_landscape->BuildTiling();
    // 13.
    CGlobalEventPoster::GetInstance().Post(QN::CEvent(FeedbackEvents::MapLoaded));
    // 14.
    QN::Log("Finished loading map %s.\n", path ? path : "");
}

}  // namespace EGL
