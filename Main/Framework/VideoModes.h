#pragma once

#include <string>
#include <vector>

#include "Main/Services/RwEngineService.h"

// The video modes the options menu offers: the usable modes are exclusive,
// 1024 to 1600 pixels wide and 768 to 1200 high (inclusive). A mode's text is
// "%i x %i x %i" (width, height, depth), as the options database keeps it.
namespace Framework {

bool IsUsableMode(const RwVideoMode& mode);
std::string MakeModeText(const RwVideoMode& mode);

// The usable modes of an engine's current adapter, collected on the first
// call and kept: the 32-bit modes first, then the others, each group in the
// engine's order.
class CUsableModes {
public:
    explicit CUsableModes(IRwEngine* engine) : m_engine(engine) {}

    std::vector<std::string> GetTexts();
    bool IsUsableText(const std::string& text);
    // "1024 x 768 x 32" when usable, else the first usable text; throws the
    // fatal error "ErrNoValidVideoMode" when there is none.
    std::string GetDefaultText();

private:
    IRwEngine* m_engine;
    bool m_collected = false;
    std::vector<std::string> m_texts;
};

// The process-wide list, over the engine the entry sets (null forgets the
// list; without an engine the list is empty).
void SetVideoModeEngine(IRwEngine* engine);
std::vector<std::string> GetUsableModeTexts();
bool IsUsableModeText(const std::string& text);
std::string GetDefaultModeText();

}  // namespace Framework
