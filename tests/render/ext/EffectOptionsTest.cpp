/*
 * Checks the named on/off switches behind IEffectOptions: how names get an index, how a switch
 * maps to a bit, and when the change counter moves. Names match without regard to case, and index
 * 0 stands for no option. Each test starts from a new object, so indices begin at 1 again.
 */
#include "render/ext/EffectOptions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class EffectOptions : public testing::Test {
protected:
    ~EffectOptions() override { options->Release(); }
    QNRw::IEffectOptions* options = QNRw::CreateEffectOptions();
};

TEST_F(EffectOptions, TogglingTwiceRestoresTheOptionAndCountsBothChanges) {
    EXPECT_EQ(options->GetChangeCounter(), 1u);
    const uint32_t index = options->GetOptionIndex("NoPixelShader");
    EXPECT_EQ(index, 1u);
    // The value -1 flips the option. Index 1 maps to bit 1, so the answer is 2, and flipping again
    // gives 0.
    EXPECT_EQ(options->ModifyOption("NoPixelShader", -1), 1u << index);
    EXPECT_EQ(options->IsOptionSet("nopixelshader"), 1u);
    EXPECT_EQ(options->ModifyOption("NoPixelShader", -1), 0u);
    EXPECT_EQ(options->IsOptionSet("NoPixelShader"), 0u);
    EXPECT_EQ(options->GetBits(), 0u);
    // The counter started at 1 and two flips were made, hence 3.
    EXPECT_EQ(options->GetChangeCounter(), 3u);
}

TEST_F(EffectOptions, SwitchingOnAnOptionAlreadyOnAnswersTheBitsAndKeepsTheCounter) {
    options->ModifyOption("Shadows", 1);
    // Any positive value switches on, 5 as well as 1. Shadows holds bit 1 and Glow bit 2, so the
    // bits are 2 + 4 = 6.
    const uint32_t bits = options->ModifyOption("Glow", 5);
    const uint32_t counter = options->GetChangeCounter();
    EXPECT_EQ(options->ModifyOption("GLOW", 1), bits);
    EXPECT_EQ(bits, (1u << 1) | (1u << 2));
    EXPECT_EQ(options->GetChangeCounter(), counter);
    EXPECT_EQ(options->ModifyOption("Glow", 0), 0u);
    EXPECT_EQ(options->ModifyOption("Glow", 0), 0u);
    EXPECT_EQ(options->GetChangeCounter(), counter + 1);
}

TEST_F(EffectOptions, TheTwentyFourthNameGetsNoIndexAndCannotBeSwitchedOn) {
    // Asking for an index adds an unknown name, which is how this loop fills all 23 places.
    for (uint32_t i = 1; i <= 23; ++i)
        EXPECT_EQ(options->GetOptionIndex(("Option" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(options->GetOptionIndex("Option24"), 0u);
    EXPECT_EQ(options->ModifyOption("Option24", 1), 0u);
    EXPECT_EQ(options->IsOptionSet("Option24"), 0u);
    EXPECT_EQ(options->GetChangeCounter(), 1u);
    EXPECT_EQ(options->GetOptionIndex("option23"), 23u);
}

TEST_F(EffectOptions, AskingAboutAnUnknownNameDoesNotAddIt) {
    EXPECT_EQ(options->IsOptionSet("Unknown"), 0u);
    EXPECT_EQ(options->IsOptionSet(nullptr), 0u);
    // Index 1 shows that the two questions above used up no place.
    EXPECT_EQ(options->GetOptionIndex("Known"), 1u);
    EXPECT_EQ(options->ModifyOption(nullptr, 1), 0u);
}

}  // namespace
