/*
 * Implements the settings tree and the field tables through which a serializer reads and writes
 * it. Lookups by name go through GetEntry and a cast by class id, so a missing entry and one of
 * the wrong class look alike to the caller. The path functions first walk to the parent list, then
 * use the by-name functions on the last name. While a list is read, the handler functions build
 * one element at a time in the list's pending slot and then move it into the map.
 */
#include "Main/GDB.h"

#include <cstring>

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"

namespace GDB {

QN_REGISTER_CLASS(GDB::CValue);
QN_REGISTER_CLASS(GDB::CString);
QN_REGISTER_CLASS(GDB::CList);

namespace {

using QN::CFieldInfo;

// The stored layouts belong to the file format: offsets and sizes of the 32-bit program.
constexpr uint32_t StoredStringSize = 28;

// The list handler of "ListData": an element is read into the pending slot of
// the list being read and goes into the map once it is complete. A name the
// map already holds keeps its first entry.
void* ListAddElement(void* container) {
    auto& data = *static_cast<CList::CListData*>(container);
    data.pending = std::make_unique<CListElement>();
    return data.pending.get();
}

struct ListIterator {
    CList::Entries* entries;
    CList::Entries::iterator position;
    bool started;
};

void* ListCreateIterator(void* container) {
    auto& data = *static_cast<CList::CListData*>(container);
    return new ListIterator{&data.entries, data.entries.begin(), false};
}

// Steps before it answers: the first call stays on the first entry, later calls advance, and a
// call at the end stays there. ListCurrent is therefore null until ListNext has been called once.
bool ListNext(void* iterator) {
    auto& it = *static_cast<ListIterator*>(iterator);
    if (!it.started) {
        it.started = true;
    } else if (it.position != it.entries->end()) {
        ++it.position;
    }
    return it.position != it.entries->end();
}

void* ListCurrent(void* iterator) {
    auto& it = *static_cast<ListIterator*>(iterator);
    return it.started && it.position != it.entries->end() ? &it.position->second : nullptr;
}

void ListDestroyIterator(void* iterator) {
    delete static_cast<ListIterator*>(iterator);
}

void ListAfterAdd(void* container) {
    auto& data = *static_cast<CList::CListData*>(container);
    // Taking the element out empties the slot in every case. A duplicate is destroyed with its
    // object when this function returns.
    std::unique_ptr<CListElement> element = std::move(data.pending);
    if (element && !data.entries.count(element->name)) {
        // The map key is a separate copy, since the element keeps its own name; moving that name
        // into the key would leave the element's empty.
        std::string name = element->name;
        data.entries.emplace(std::move(name), std::move(*element));
    }
}

uint32_t ListSize(const void* container) {
    return static_cast<uint32_t>(static_cast<const CList::CListData*>(container)->entries.size());
}

constexpr QN::CFieldListHandler ListDataHandler = {
    &ListAddElement, nullptr, &ListCreateIterator, &ListNext, &ListCurrent, &ListDestroyIterator,
    &ListAfterAdd,   &ListSize,
};

// One stored element takes 32 bytes, the name at 0 to 27 and the object pointer at 28 to 31,
// whatever the in-memory size of std::string is.
const CFieldInfo* ElementTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Name", QN_FIELD_OFFSET(CListElement, name), sizeof(std::string),
                           &QN::StdStringFieldHandler)
            .Stored(0, StoredStringSize),
        CFieldInfo::Pointer("Object", QN_FIELD_OFFSET(CListElement, object)).Stored(28, 4),
        CFieldInfo::End(),
    };
    return table;
}

// Splits off the first name of the path; false when the path holds no more "\".
bool NextName(const char*& path, std::string& name) {
    // For "Config\Display" the name becomes "Config" and the path moves on to "Display". A leading
    // or doubled backslash gives an empty name, which is looked up like any other.
    const char* separator = std::strchr(path, '\\');
    if (!separator) {
        return false;
    }
    name.assign(path, separator);
    path = separator + 1;
    return true;
}

}  // namespace

CListElement::CListElement(CListElement&& other) noexcept
    : name(std::move(other.name)), object(other.object) {
    // The source must let go of the object, or both destructors would delete it.
    other.object = nullptr;
}

CListElement& CListElement::operator=(CListElement&& other) noexcept {
    // Without this check, a self-assignment would delete the object and then keep a pointer to it.
    if (this != &other) {
        delete object;
        name = std::move(other.name);
        object = other.object;
        other.object = nullptr;
    }
    return *this;
}

CListElement::~CListElement() {
    delete object;
}

const CFieldInfo* CValue::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Value", QN_FIELD_OFFSET(CValue, m_value), sizeof(float), &QN::FloatFieldHandler)
            .Stored(4, 4),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CString::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("String", QN_FIELD_OFFSET(CString, m_text), sizeof(std::string),
                           &QN::StdStringFieldHandler)
            .Stored(4, StoredStringSize),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CList::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("ListData", QN_FIELD_OFFSET(CList, m_data), sizeof(CListData), ElementTable(),
                             &ListDataHandler)
            .Stored(4, 12),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CList::GetFileRootTable() {
    // The 16 stored bytes are those of one CList: its list data starts at offset 4 and takes 12.
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Data", 0, sizeof(CList), GetFieldTable()).Stored(0, 16),
        CFieldInfo::End(),
    };
    return table;
}

bool CList::HasEntry(const std::string& name) const {
    return m_data.entries.count(name) != 0;
}

QN::IObject* CList::GetEntry(const std::string& name) const {
    const auto found = m_data.entries.find(name);
    return found != m_data.entries.end() ? found->second.object : nullptr;
}

float CList::GetValue(const std::string& name) const {
    const CValue* value = QN::CastByClassId<CValue>(GetEntry(name));
    return value ? value->Get() : 0.0f;
}

std::string CList::GetString(const std::string& name) const {
    const CString* text = QN::CastByClassId<CString>(GetEntry(name));
    return text ? text->Get() : std::string();
}

CList* CList::GetList(const std::string& name) const {
    return QN::CastByClassId<CList>(GetEntry(name));
}

void CList::SetValue(const std::string& name, float value) {
    // An existing value is changed in place, so pointers to the entry stay valid; replacing an
    // entry of another class destroys the old object.
    if (CValue* existing = QN::CastByClassId<CValue>(GetEntry(name))) {
        existing->Set(value);
    } else {
        Store(name, new CValue(value));
    }
}

void CList::SetString(const std::string& name, const std::string& text) {
    if (CString* existing = QN::CastByClassId<CString>(GetEntry(name))) {
        existing->Set(text);
    } else {
        Store(name, new CString(text));
    }
}

CList* CList::AddList(const std::string& name) {
    auto* list = new CList();
    // The map owns the new list from here on; the returned pointer lasts until the entry is
    // replaced or removed.
    Store(name, list);
    return list;
}

void CList::Clear() {
    m_data.entries.clear();
}

void CList::TakeMissing(CList& other) {
    // Works on this level only: if both lists hold "Config", the other's whole "Config" stays
    // behind, including names missing from ours. Moved entries keep their address, as merge
    // relinks the map nodes.
    m_data.entries.merge(other.m_data.entries);
}

void CList::Store(const std::string& name, QN::IObject* object) {
    // The temporary element owns the object at once. For a name already present, the move
    // assignment deletes the old object, including everything nested in it.
    m_data.entries.insert_or_assign(name, CListElement(name, object));
}

const CList* CList::FindParent(const char* path, std::string& last) const {
    const CList* list = this;
    std::string name;
    // For "Config\Display\Resolution" this steps into "Config" and "Display" and leaves
    // "Resolution" as the last name. If a list is missing, the last name is just the unread rest
    // of the path and means nothing to the caller.
    while (list && NextName(path, name)) {
        list = list->GetList(name);
    }
    last = path;
    return list;
}

CList* CList::MakeParent(const char* path, std::string& last) {
    CList* list = this;
    std::string name;
    while (NextName(path, name)) {
        CList* next = list->GetList(name);
        // A value or text in the middle of the path is replaced by a list: setting "A\B" while "A"
        // holds a number discards that number.
        list = next ? next : list->AddList(name);
    }
    last = path;
    return list;
}

bool CList::ExistsByPath(const char* path) const {
    std::string last;
    const CList* list = path ? FindParent(path, last) : nullptr;
    return list && list->HasEntry(last);
}

float CList::GetValueByPath(const char* path) const {
    std::string last;
    const CList* list = path ? FindParent(path, last) : nullptr;
    return list ? list->GetValue(last) : 0.0f;
}

std::string CList::GetStringByPath(const char* path) const {
    std::string last;
    const CList* list = path ? FindParent(path, last) : nullptr;
    return list ? list->GetString(last) : std::string();
}

void CList::SetValueByPath(const char* path, float value) {
    if (!path) {
        return;
    }
    std::string last;
    // MakeParent fills the last name, so it has to run before the setter reads it; the call chain
    // guarantees that because the setter takes a reference.
    MakeParent(path, last)->SetValue(last, value);
}

void CList::SetStringByPath(const char* path, const std::string& text) {
    if (!path) {
        return;
    }
    std::string last;
    MakeParent(path, last)->SetString(last, text);
}

}  // namespace GDB
