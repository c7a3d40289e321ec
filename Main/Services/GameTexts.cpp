/*
 * Keeps one text set for the whole program and builds it at the first lookup, in the language
 * stored at that moment. Later lookups use that set directly.
 */
#include "Main/Services/GameTexts.h"

#include "core/Exception.h"
#include "core/Log.h"
#include "core/TextTable.h"

#include <string>

namespace {

// The text service and its one set, made on first use.
struct CGameTexts {
    std::string language = "en";
    QN::ITextSet* set = nullptr;
    bool loaded = false;

    ~CGameTexts() {
        if (set)
            set->Destroy();
    }

    void Load() {
        // Set before the attempt, so a failed load is logged once and later lookups answer null
        // without trying again.
        loaded = true;
        QN::CText* text = QN::CText::Create();
        text->SetLanguage(language.c_str());
        try {
            set = text->LoadTextSet("InGame");
        } catch (const QN::CException& exception) {
            char message[512] = {};
            exception.GetMessage(message, sizeof message);
            QN::Log("The texts \"InGame\" could not be loaded: %s\n", message);
        }
        // The set stays in use after the service that loaded it is gone; the destructor above
        // releases it.
        text->Destroy();
    }
};

CGameTexts& Texts() {
    static CGameTexts texts;
    return texts;
}

}  // namespace

namespace QN {

const char* GetText(const char* key) {
    CGameTexts& texts = Texts();
    if (!texts.loaded)
        texts.Load();
    return texts.set && key ? texts.set->GetTextByKey(key) : nullptr;
}

}  // namespace QN

namespace Framework {

void SetGameTextLanguage(const char* language) {
    if (language && *language)
        Texts().language = language;
}

}  // namespace Framework
