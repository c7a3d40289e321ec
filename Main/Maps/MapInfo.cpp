/*
 * Describes the map structs to the field-table readers: a row ties an element name to an offset, a
 * size and a handler, and an End row closes the table. MapList.cpp hands CMapInfo's table to the
 * XML reader together with the `info` of a CMapEntry. Offsets are raw, so a table must be used
 * with a pointer to the struct it was built for.
 */
#include "Main/Maps/MapInfo.h"

#include "Main/StartOptions.h"
#include "core/FieldTable.h"
#include "core/TypeHandler.h"

namespace GK3VTools {

using QN::CFieldInfo;

const CFieldInfo* GetGUIDFieldTable() {
    // The GUID has no struct of its own: the embedding row points at the string itself, so "Data"
    // sits at offset 0.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Data", 0, sizeof(std::string), &QN::StdStringFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CMapInfo::GetFieldTable() {
    auto text = [](const char* name, uint32_t offset) {
        return CFieldInfo::Member(name, offset, sizeof(std::string), &QN::StdStringFieldHandler);
    };
    // The size is that of the value the handler writes, 4 for an int32_t and 1 for the bool; "Key"
    // gives the size of one element, because the list handler deals with the vector. Changing a
    // member's type means changing its row too.
    static const CFieldInfo table[] = {
        text("NameKey", QN_FIELD_OFFSET(CMapInfo, nameKey)),
        text("DescKey", QN_FIELD_OFFSET(CMapInfo, descKey)),
        text("Name", QN_FIELD_OFFSET(CMapInfo, name)),
        text("Desc", QN_FIELD_OFFSET(CMapInfo, desc)),
        CFieldInfo::Member("SizeX", QN_FIELD_OFFSET(CMapInfo, sizeX), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("SizeY", QN_FIELD_OFFSET(CMapInfo, sizeY), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("MPFlag", QN_FIELD_OFFSET(CMapInfo, mpFlag), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("MPPlayerCount", QN_FIELD_OFFSET(CMapInfo, mpPlayerCount), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("MPGameOptionFlagSet", QN_FIELD_OFFSET(CMapInfo, mpGameOptionFlagSet), 4,
                           &QN::IntFieldHandler),
        text("MiniMapTextureName", QN_FIELD_OFFSET(CMapInfo, miniMapTextureName)),
        CFieldInfo::Member("Key", QN_FIELD_OFFSET(CMapInfo, keys), 4, &QN::UIntFieldHandler,
                           QN::GetU32VectorListHandler()),
        CFieldInfo::Embedded("GUID", QN_FIELD_OFFSET(CMapInfo, guid), sizeof(std::string), GetGUIDFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CMapData::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("MapName", QN_FIELD_OFFSET(CMapData, mapName), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::Member("MapType", QN_FIELD_OFFSET(CMapData, mapType), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("CampaignName", QN_FIELD_OFFSET(CMapData, campaignName), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::Embedded("GUID", QN_FIELD_OFFSET(CMapData, guid), sizeof(std::string), GetGUIDFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GK3VTools
