#include "Main/FatalError.h"
#include "core/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct TextCase {
    const char* key;
    bool found;
    const char* text;
};

void SetLanguage(const char* lang) {
    setenv("LANG", lang, 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
}

TEST(FatalError, ErrorTextsInEnglish) {
    SetLanguage("C");
    ASSERT_FALSE(Framework::IsFatalErrorLanguageGerman());
    const TextCase cases[] = {
        {"ErrRwEngineOpenFailed", true, "Unable to initialize graphics engine!"},
        {"ErrDataDirNotFound", true, "THE DORVAINS - Ashgrove data folder could not be found!"},
        {"ErrDX9.0cRequired", true, "THE DORVAINS - Ashgrove requires DirectX 9.0c or higher!"},
        {"ErrNoValidVideoMode", true, "Unable to find valid video mode!"},
        {"errrwengineopenfailed", false, "Unknown error (errrwengineopenfailed)!"},
        {"ErrUnknown", false, "Unknown error (ErrUnknown)!"},
        {"", false, "Unknown error!"},
        {nullptr, false, "Unknown error!"},
    };
    for (const TextCase& c : cases) {
        char text[2048];
        EXPECT_EQ(Framework::GetErrorText(text, sizeof text, c.key), c.found) << (c.key ? c.key : "(null)");
        EXPECT_STREQ(text, c.text);
    }
    char small[8];
    EXPECT_TRUE(Framework::GetErrorText(small, sizeof small, "ErrNoValidVideoMode"));
    EXPECT_STREQ(small, "Unable ");
}

bool GermanTextsShown() {
    char unknown[64];
    char mode[128];
    return Framework::IsFatalErrorLanguageGerman() && !Framework::GetErrorText(unknown, sizeof unknown, nullptr) &&
           std::string(unknown) == "Unbekannter Fehler!" &&
           Framework::GetErrorText(mode, sizeof mode, "ErrNoValidVideoMode") &&
           std::string(mode) == "Es konnte kein g\xFCltiger Videomodus gefunden werden!";
}

// The language is worked out once per process: check German in a fresh one.
TEST(FatalError, ErrorTextsInGerman) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SetLanguage("de_DE.UTF-8");
    EXPECT_EXIT(std::exit(GermanTextsShown() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(FatalError, ThrowCarriesTheText) {
    try {
        Framework::ThrowFatalError("ErrNoValidVideoMode");
        FAIL();
    } catch (const QN::CException& exception) {
        char text[256];
        EXPECT_TRUE(exception.GetMessage(text, sizeof text));
        EXPECT_STREQ(text, "Unable to find valid video mode!");
        EXPECT_EQ(exception.SourceFile(), nullptr);
        EXPECT_EQ(exception.Line(), 0u);
    }
}

TEST(FatalError, ShownOnStandardErrorWhenHeadless) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Framework::ShowFatalError(nullptr), 1);
    Framework::ShowFatalError("Broken!");
    std::string output = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, "test_main - Fatal error: Unknown error!\ntest_main - Fatal error: Broken!\n");
}

}  // namespace
