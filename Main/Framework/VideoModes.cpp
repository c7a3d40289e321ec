/*
 * Reduces an engine's display modes to selectable texts and picks a default among them. The free
 * functions at the end forward to one process-wide CUsableModes, which exists only after
 * SetVideoModeEngine got an engine; before that, queries answer empty or false and asking for the
 * default is a fatal error.
 */
#include "Main/Framework/VideoModes.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "Main/FatalError.h"

namespace Framework {
namespace {

constexpr const char* DefaultModeText = "1024 x 768 x 32";

std::unique_ptr<CUsableModes>& ProcessModes() {
    static std::unique_ptr<CUsableModes> modes;
    return modes;
}

}  // namespace

bool IsUsableMode(const RwVideoMode& mode) {
    return mode.width >= 1024 && mode.width <= 1600 && mode.height >= 768 && mode.height <= 1200 &&
           (mode.flags & rwVIDEOMODEEXCLUSIVE) != 0;
}

std::string MakeModeText(const RwVideoMode& mode) {
    char text[64];
    std::snprintf(text, sizeof text, "%i x %i x %i", mode.width, mode.height, mode.depth);
    return text;
}

std::vector<std::string> CUsableModes::GetTexts() {
    // The flag is set before the enumeration, so an engine without a usable mode is not asked
    // again.
    if (!m_collected && m_engine != nullptr) {
        m_collected = true;
        std::vector<RwVideoMode> usable;
        const int32_t count = m_engine->RwEngineGetNumVideoModes();
        for (int32_t i = 0; i < count; ++i) {
            RwVideoMode mode;
            if (m_engine->RwEngineGetVideoModeInfo(mode, i) && IsUsableMode(mode))
                usable.push_back(mode);
        }
        // Stable, so depths 16, 32, 16, 32 become 32, 32, 16, 16 with the engine's order kept in
        // each group; GetDefaultText relies on this when it falls back to the first text.
        std::stable_partition(usable.begin(), usable.end(), [](const RwVideoMode& mode) { return mode.depth == 32; });
        for (const RwVideoMode& mode : usable)
            m_texts.push_back(MakeModeText(mode));
    }
    return m_texts;
}

bool CUsableModes::IsUsableText(const std::string& text) {
    // GetTexts returns a copy, so both iterators below must come from this one local.
    const std::vector<std::string> texts = GetTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string CUsableModes::GetDefaultText() {
    const std::vector<std::string> texts = GetTexts();
    if (std::find(texts.begin(), texts.end(), DefaultModeText) != texts.end())
        return DefaultModeText;
    if (texts.empty())
        ThrowFatalError("ErrNoValidVideoMode");
    return texts.front();
}

void SetVideoModeEngine(IRwEngine* engine) {
    ProcessModes() = engine != nullptr ? std::make_unique<CUsableModes>(engine) : nullptr;
}

std::vector<std::string> GetUsableModeTexts() {
    return ProcessModes() ? ProcessModes()->GetTexts() : std::vector<std::string>();
}

bool IsUsableModeText(const std::string& text) {
    return ProcessModes() && ProcessModes()->IsUsableText(text);
}

std::string GetDefaultModeText() {
    if (!ProcessModes())
        ThrowFatalError("ErrNoValidVideoMode");
    return ProcessModes()->GetDefaultText();
}

}  // namespace Framework
