/*
 * Reads two kinds of XML file into id tables. For an ID list, the serializer gets a one-field
 * table whose handler turns element text into a name in the manager that g_currentIDList points
 * to, so the manager is filled as a side effect of the conversion. For ID groups, the parser gets
 * a root handler that enters each group and hands out a second handler for the members inside it.
 * The file variants open a stream and pass it on.
 */
#include "core/IDListReader.h"

#include "core/FieldTable.h"
#include "core/FileStreamEx.h"
#include "core/IDManager.h"
#include "core/IDManagerGroups.h"
#include "core/ReleasePtr.h"
#include "core/Stream.h"
#include "core/StreamOpenMode.h"
#include "core/TextFunctions.h"
#include "core/TypeHandler.h"
#include "core/XmlSerializer.h"
#include "core/XmlSimpleHandler.h"

#include <cstring>
#include <memory>

namespace QN {

namespace {

// The manager the ID-list handler adds to while a list is read.
IIDManager* g_currentIDList = nullptr;

// Sets the global manager for one scope and puts the previous one back at the end, also when
// reading throws, so a load started inside another leaves the outer one's manager in place.
class CCurrentIDList {
public:
    explicit CCurrentIDList(IIDManager* manager) : m_previous(g_currentIDList) { g_currentIDList = manager; }
    ~CCurrentIDList() { g_currentIDList = m_previous; }
    CCurrentIDList(const CCurrentIDList&) = delete;
    CCurrentIDList& operator=(const CCurrentIDList&) = delete;

private:
    IIDManager* m_previous;
};

// AddID with id 0 takes the next free id or finds the known one: in a new manager the texts A, B,
// a give 1, 2, 1.
void IDListFromText(void* value, const char* text) {
    *static_cast<uint32_t*>(value) = g_currentIDList ? g_currentIDList->AddID(text, 0) : 0;
}

int IDListToText(char* buffer, int size, const void* value) {
    const char* name = g_currentIDList ? g_currentIDList->GetNameByID(*static_cast<const uint32_t*>(value)) : nullptr;
    StrCopy(buffer, size > 0 ? static_cast<size_t>(size) : 0, name);
    return buffer && size > 0 ? static_cast<int>(std::strlen(buffer)) : 0;
}

void IDListRead(void* value, IStream* stream) {
    stream->Read(value, 4);
}

void IDListWrite(IStream* stream, const void* value) {
    stream->Write(value, 4);
}

IIDManager* CurrentIDList() {
    return g_currentIDList;
}

const uint32_t ZeroID = 0;
const CFieldTypeHandler IDListFieldHandler = {
    IDListFromText, IDListToText, IDListRead, IDListWrite, CurrentIDList, 1, &ZeroID,
};

// The elements inside one group: member id -> value name.
class CIDGroupsGroupXmlHandler : public IXmlSimpleHandler {
public:
    CIDGroupsGroupXmlHandler(CIDGroupsEx* groups, uint32_t groupId) : m_groups(groups), m_groupId(groupId) {}

    IXmlSimpleHandler* StartElement(const char*, const CXmlAttributeTable& attributes) override {
        m_groups->SetValue(m_groupId, FindValueByName(attributes, "id"), FindValueByName(attributes, "value"));
        return nullptr;
    }

private:
    CIDGroupsEx* m_groups;
    uint32_t m_groupId;
};

// The group elements below the root.
class CIDGroupsRootXmlHandler : public IXmlSimpleHandler {
public:
    explicit CIDGroupsRootXmlHandler(CIDGroupsEx* groups) : m_groups(groups) {}

    IXmlSimpleHandler* StartElement(const char*, const CXmlAttributeTable& attributes) override {
        // AddGroup answers 0 for an empty or repeated id; no member handler is made then, so a
        // repeated group cannot add to its first contents.
        uint32_t groupId = m_groups->AddGroup(FindValueByName(attributes, "id"));
        return groupId ? new CIDGroupsGroupXmlHandler(m_groups, groupId) : nullptr;
    }

private:
    CIDGroupsEx* m_groups;
};

}  // namespace

bool LoadIDsFromXmlFile(IIDManager* manager, const char* path, const char* elementName) {
    if (!manager || !path || !*path)
        return false;
    CFileStreamEx stream;
    stream.Open(path, OpenMode::ReadExisting);
    return LoadIDsFromXmlStream(manager, &stream, elementName);
}

bool LoadIDsFromXmlStream(IIDManager* manager, IStream* stream, const char* elementName) {
    if (!manager || !stream)
        return false;
    const CFieldInfo table[] = {
        CFieldInfo::Member(elementName && *elementName ? elementName : "ID", 0, 4, &IDListFieldHandler),
        CFieldInfo::End(),
    };
    CCurrentIDList current(manager);
    // Only a place for the handler to write each id; the names in the manager are the result.
    uint32_t scratch = 0;
    TReleasePtr<IXmlSerializer> serializer(CXmlSerializer::Create(false));
    return serializer->DeserializeStruct(stream, &scratch, table);
}

IIDGroupsEx* LoadIDGroupsFromFile(IIDManager* memberManager, IIDManager* valueManager, const char* path) {
    CFileStreamEx stream;
    stream.Open(path, OpenMode::ReadExisting);
    return LoadIDGroups(memberManager, valueManager, &stream);
}

IIDGroupsEx* LoadIDGroups(IIDManager* memberManager, IIDManager* valueManager, IStream* stream) {
    // The constructor takes the member count now, so the member manager must be filled before this
    // call or its later names are ignored. The pointer releases the table when parsing fails.
    TReleasePtr<CIDGroupsEx> groups(new CIDGroupsEx(memberManager, valueManager));
    CIDGroupsRootXmlHandler root(groups.get());
    TReleasePtr<IXmlSerializer> serializer(CXmlSerializer::Create(false));
    if (!serializer->Parse(stream, &root))
        return nullptr;
    return groups.release();
}

}  // namespace QN
