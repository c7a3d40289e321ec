#pragma once

#include <cstdint>
#include <string>

namespace EGUIX {
class CBaseWidget;
class CMaterial;
}  // namespace EGUIX

namespace GGUI::NamedWidgets {

// What the game's window controllers do to the widgets of the screen project
// by name. Every operation skips a name the widget manager does not know.

// The name formatted like printf.
std::string Name(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Null when missing or without the widget manager.
EGUIX::CBaseWidget* Find(const std::string& name);
void Show(const std::string& name, bool shown);
// The raw UTF-8 text.
void SetText(const std::string& name, const std::string& text);
// The key when the string table has a text for it, else the key as raw text.
void SetTextOfKey(const std::string& name, const std::string& key);
// The script command of a button's action.
void SetAction(const std::string& name, const std::string& command);
void HighLight(const std::string& name, bool highLighted);
// Material 0 of a widget; null when it has none.
EGUIX::CMaterial* Material(const std::string& name);
// Material 0 of `source` copied into material 0 of `target`.
void CopyMaterial(const std::string& source, const std::string& target);
void SetColor(const std::string& name, int32_t red, int32_t green, int32_t blue, int32_t alpha);

}  // namespace GGUI::NamedWidgets
