#pragma once

#include "core/FieldTable.h"
#include "core/IDManager.h"
#include "core/Object.h"
#include "core/XmlSimpleHandler.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// Reading the type lists of the databases' files: repeated elements with the
// attributes "id" (the type's name) and "value" (an optional wished number).
namespace GGlue {

// Type ids above this are refused: a few bytes of a data file must not make
// millions of entries.
inline constexpr uint32_t MaxTypeID = 4095;

// The entries of a type list by type id, entry 0 included once any type is named.
template <class Record>
struct TTypeList {
    QN::IIDManager* ids = nullptr;
    std::vector<Record> records;
};

// Adds the element's name to the ids and answers the entry to read into;
// null (the element is skipped) without "id", for an id below 1 or above
// MaxTypeID and for a wished id that another name holds (logged).
uint32_t AddTypeListName(QN::IIDManager* ids, const QN::CXmlAttributeTable* attributes);

template <class Record>
void* AddTypeElement(void* container, const QN::CXmlAttributeTable* attributes) {
    auto& list = *static_cast<TTypeList<Record>*>(container);
    const uint32_t id = AddTypeListName(list.ids, attributes);
    if (id < 1)
        return nullptr;
    if (list.records.size() <= id)
        list.records.resize(id + 1);
    return &list.records[id];
}

// The list handler of a TTypeList member: reading adds by attributes; walks
// go over the entries in id order.
template <class Record>
const QN::CFieldListHandler* TypeListHandler() {
    struct Iterator {
        std::vector<Record>* records;
        size_t position;
        bool started;
    };
    static const QN::CFieldListHandler handler = {
        nullptr,
        &AddTypeElement<Record>,
        [](void* container) -> void* {
            return new Iterator{&static_cast<TTypeList<Record>*>(container)->records, 0, false};
        },
        [](void* iterator) {
            auto& it = *static_cast<Iterator*>(iterator);
            if (!it.started)
                it.started = true;
            else if (it.position < it.records->size())
                ++it.position;
            return it.position < it.records->size();
        },
        [](void* iterator) -> void* {
            auto& it = *static_cast<Iterator*>(iterator);
            return it.started && it.position < it.records->size() ? &(*it.records)[it.position] : nullptr;
        },
        [](void* iterator) { delete static_cast<Iterator*>(iterator); },
        nullptr,
        [](const void* container) {
            return static_cast<uint32_t>(static_cast<const TTypeList<Record>*>(container)->records.size());
        },
    };
    return &handler;
}

// The row of a type list member of the file's root structure.
template <class Record>
QN::CFieldInfo TypeListRow(const char* element, uint32_t offset, const QN::CFieldInfo* recordTable) {
    return QN::CFieldInfo::Embedded(element, offset, sizeof(Record), recordTable, TypeListHandler<Record>());
}

// Reads a configuration file into a structure through its table. A missing
// file throws the file system's QN::CFileException naming the path; a damaged
// one is logged and what was read stays.
void ReadConfigFile(const char* path, void* data, const QN::CFieldInfo* table);
// One part of a type list entry to write: its element name and its object.
struct CPartToWrite {
    const char* element;
    const QN::IObject* object;
};

// Writes a type list file: per id from 1 with a name, an element with "id"
// and "value" holding the parts as object elements with their value fields,
// in the form the Load of the databases reads. Throws the file system's
// QN::CFileException when the file cannot be made.
void WriteTypeListFile(const char* path, const char* element, const QN::IIDManager& ids,
                       const std::vector<std::vector<CPartToWrite>>& partsById);

// A type list entry holding the object elements "Logic" and "Display" as the
// reader made them; owns what it still holds.
struct CPartPair {
    CPartPair() = default;
    CPartPair(const CPartPair&) = delete;
    CPartPair& operator=(const CPartPair&) = delete;
    CPartPair(CPartPair&& other) noexcept : logic(other.logic), display(other.display) {
        other.logic = nullptr;
        other.display = nullptr;
    }
    CPartPair& operator=(CPartPair&&) = delete;
    ~CPartPair() {
        delete logic;
        delete display;
    }

    QN::IObject* logic = nullptr;
    QN::IObject* display = nullptr;
};

// "Logic" and "Display", both object pointers.
const QN::CFieldInfo* PartPairTable();

// Takes the object when it is a T; deletes another. Null for null.
template <class T>
std::unique_ptr<T> TakeAs(QN::IObject*& object) {
    std::unique_ptr<QN::IObject> owned(object);
    object = nullptr;
    if (auto* typed = dynamic_cast<T*>(owned.get())) {
        owned.release();
        return std::unique_ptr<T>(typed);
    }
    return nullptr;
}

// Takes the object as a T, or makes a default T when there is none.
template <class T>
std::unique_ptr<T> TakeOrMake(QN::IObject*& object) {
    std::unique_ptr<T> taken = TakeAs<T>(object);
    return taken ? std::move(taken) : std::make_unique<T>();
}

// True when the name can be one component of a path: not empty, no "\", "/",
// ":" and not "." or "..".
bool IsPathComponent(const char* name);

}  // namespace GGlue
