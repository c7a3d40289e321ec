#pragma once

// The game's texts by key for the subsystems that show them (the multiplayer
// session's "NetworkBasics/..." keys): the text set "InGame" in the game's
// language, filled from the fallback language, loaded on first use.
namespace QN {

// The text of a key ("NetworkBasics/NameUnknownUser"); null for an unknown key
// or when the set cannot be loaded (logged once). Texts live until the program ends.
const char* GetText(const char* key);

}  // namespace QN

namespace Framework {

// The language the texts are loaded in ("en" until set); takes effect only before the first GetText.
void SetGameTextLanguage(const char* language);

}  // namespace Framework
