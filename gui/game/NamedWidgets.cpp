/*
 * Lets callers read and change widgets by name instead of holding pointers. Each operation
 * resolves the name anew through Find, then asks the widget for the interface or button class it
 * needs. A missing manager, widget or interface ends the operation quietly, so callers need no
 * checks of their own.
 */
#include "gui/game/NamedWidgets.h"

#include "core/StringTable.h"
#include "gui/engine/BaseWidget.h"
#include "gui/engine/ButtonWidget.h"
#include "gui/engine/Material.h"
#include "gui/engine/WidgetInterfaces.h"
#include "gui/engine/WidgetManager.h"

#include <cstdarg>
#include <cstdio>

namespace GGUI::NamedWidgets {
namespace {

// CastToIdentifier returns an untyped pointer, so T must be the very type its InterfaceId stands
// for; a widget without that interface gives null.
template <class T>
T* Interface(const std::string& name) {
    EGUIX::CBaseWidget* widget = Find(name);
    return widget ? static_cast<T*>(widget->CastToIdentifier(T::InterfaceId)) : nullptr;
}

EGUIX::CButtonWidget* Button(const std::string& name) {
    EGUIX::CBaseWidget* widget = Find(name);
    return widget ? static_cast<EGUIX::CButtonWidget*>(widget->CastToIdentifier(EGUIX::CButtonWidget::ClassId))
                  : nullptr;
}

}  // namespace

std::string Name(const char* format, ...) {
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    // The output is cut to 255 characters plus the terminator, so a longer widget name would come
    // out shortened and not match.
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return buffer;
}

EGUIX::CBaseWidget* Find(const std::string& name) {
    const EGUIX::CWidgetManager* manager = EGUIX::CWidgetManager::GetInstance();
    const uint32_t id = manager ? manager->GetWidgetID(name.c_str()) : 0;
    // Id 0 stands for not found. It is also the result without a manager, so the manager is never
    // null where it is used here.
    return id ? manager->GetWidget(id) : nullptr;
}

void Show(const std::string& name, bool shown) {
    if (EGUIX::CBaseWidget* widget = Find(name))
        widget->SetShown(shown);
}

void SetText(const std::string& name, const std::string& text) {
    if (auto* access = Interface<EGUIX::ITextAccess>(name))
        access->SetText(text.c_str(), true);
}

void SetTextOfKey(const std::string& name, const std::string& key) {
    auto* access = Interface<EGUIX::ITextAccess>(name);
    if (!access)
        return;
    // The lookup only tests whether the key has a text; the widget is then given the key itself,
    // not the text found.
    if (EGUIX::GetStringTableText(key.c_str()))
        access->SetTextKey(key.c_str());
    else
        access->SetText(key.c_str(), true);
}

void SetAction(const std::string& name, const std::string& command) {
    if (EGUIX::CButtonWidget* button = Button(name))
        button->ButtonHelper().Action().SetCommand(command.c_str());
}

void HighLight(const std::string& name, bool highLighted) {
    if (EGUIX::CButtonWidget* button = Button(name))
        button->ButtonHelper().SetHighLighted(highLighted);
}

// The result points to the widget's material rather than a copy, which is how CopyMaterial writes
// through it.
EGUIX::CMaterial* Material(const std::string& name) {
    auto* materials = Interface<EGUIX::IMaterialAccess>(name);
    return materials ? materials->GetMaterial(0) : nullptr;
}

void CopyMaterial(const std::string& source, const std::string& target) {
    const EGUIX::CMaterial* from = Material(source);
    EGUIX::CMaterial* to = Material(target);
    // Both ends must exist, otherwise the target keeps the material it had.
    if (from && to)
        *to = *from;
}

void SetColor(const std::string& name, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    if (auto* materials = Interface<EGUIX::IMaterialAccess>(name))
        materials->SetMaterialColor(0, red, green, blue, alpha);
}

}  // namespace GGUI::NamedWidgets
