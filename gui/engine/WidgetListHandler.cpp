/*
 * Reads "WidgetList" elements into a vector of widget pointers and lets that vector be walked
 * again through an iterator. The field table at the end binds the member to a set of callbacks.
 * For each element with attributes the add callback checks the class it names and answers the
 * address of a new null slot at the vector's end. The checks come before the slot is made, so a
 * refused entry leaves no null behind in the list.
 */
#include "gui/engine/WidgetListHandler.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/XmlObjectHandler.h"
#include "core/XmlSimpleHandler.h"
#include "gui/engine/BaseWidget.h"

namespace EGUIX {

namespace {

using Widgets = std::vector<CBaseWidget*>;

// `started` tells "before the first widget" from "at the first widget", as `position` is 0 in
// both. With two widgets Next answers true at 0, true at 1, then false at 2, where it stays
// however often it is called.
struct CIterator {
    Widgets* widgets;
    size_t position;
    bool started;
};

// The class an element names, as the XML reader will make it: "classid"
// before "classname". 0 when it names none.
uint32_t NamedClass(const QN::CXmlAttributeTable& attributes) {
    if (const char* id = QN::FindValueByName(attributes, "classid"))
        return QN::ParseXmlHex(id);
    return QN::GetClassFactory()->GetIdentifierByName(QN::FindValueByName(attributes, "classname"));
}

const char* ClassText(const QN::CXmlAttributeTable& attributes) {
    const char* name = QN::FindValueByName(attributes, "classname");
    if (!name)
        name = QN::FindValueByName(attributes, "classid");
    return name ? name : "";
}

void* AddElement(void*) {
    // Elements without attributes name no class: nothing to make.
    return nullptr;
}

void* AddWidgetElement(void* container, const QN::CXmlAttributeTable* attributes) {
    if (!attributes || QN::FindValueByName(*attributes, "QNUniqueID")) {
        QN::Log("A \"WidgetList\" entry that names no widget class is skipped.\n");
        return nullptr;
    }
    const uint32_t classId = NamedClass(*attributes);
    // A class the factory knows is still refused when its field table is not a widget's, since its
    // object would be reached through a CBaseWidget pointer.
    if (!classId || !IsWidgetFieldTable(QN::GetClassFactory()->GetMemberDescription(classId))) {
        QN::Log("The widget class \"%s\" is unknown: its \"WidgetList\" entry is skipped.\n", ClassText(*attributes));
        return nullptr;
    }
    // The address points into the vector's own storage, so it holds only until a later entry makes
    // the vector grow.
    return &static_cast<Widgets*>(container)->emplace_back(nullptr);
}

void* CreateIterator(void* container) {
    return new CIterator{static_cast<Widgets*>(container), 0, false};
}

bool Next(void* iterator) {
    auto& it = *static_cast<CIterator*>(iterator);
    if (!it.started)
        it.started = true;
    else if (it.position < it.widgets->size())
        ++it.position;
    return it.position < it.widgets->size();
}

void* Current(void* iterator) {
    auto& it = *static_cast<CIterator*>(iterator);
    return it.started && it.position < it.widgets->size() ? &(*it.widgets)[it.position] : nullptr;
}

void DestroyIterator(void* iterator) {
    delete static_cast<CIterator*>(iterator);
}

uint32_t Size(const void* container) {
    return static_cast<uint32_t>(static_cast<const Widgets*>(container)->size());
}

constexpr QN::CFieldListHandler WidgetListHandler = {
    &AddElement, &AddWidgetElement, &CreateIterator, &Next, &Current, &DestroyIterator, nullptr, &Size,
};

}  // namespace

const QN::CFieldInfo* CWidgetListHandler::GetFieldTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Pointer("WidgetList", QN_FIELD_OFFSET(CWidgetListHandler, widgets), &WidgetListHandler),
        QN::CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
