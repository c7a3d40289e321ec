/*
 * Exercises plugin registries: where each extension is placed behind an object, and how callbacks
 * are run over those extensions. The parameterised tests only take the engine through
 * RwEngineInit, since registration is accepted at that stage and refused once StartEngine has run,
 * as the last test checks. Offsets returned by registration are compared with sums from Base. The
 * constructor test observes call order through the globals g_calls and g_failAt, which outlive a
 * single run and so are set again before use.
 */
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwPlugin.h"

#include "FakeDriver.h"
#include "core/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A multiple of eight, so the first extension starts exactly at Base without padding.
constexpr int32_t Base = 40;

// The parameter is the flags value handed to RwEngineInit, so each test runs once per allocation
// mode.
class Plugins : public testing::TestWithParam<uint32_t>, public RenderTest::EngineFixture {
protected:
    void SetUp() override { ASSERT_TRUE(RwEngineInit(nullptr, GetParam(), 0)); }

    RwPluginRegistry m_registry = RwPluginRegistryOf(Base);
};

TEST_P(Plugins, ExtensionsArePointerAligned) {
    // Sizes are rounded up to eight: 1 takes 8, 4 takes 8 and 12 takes 16, giving offsets 40, 48
    // and 56 and a final size of 72.
    EXPECT_EQ(RwPluginRegistryAddPlugin(&m_registry, 1, 0x7001, nullptr, nullptr, nullptr), Base);
    EXPECT_EQ(RwPluginRegistryAddPlugin(&m_registry, 4, 0x7002, nullptr, nullptr, nullptr), Base + 8);
    EXPECT_EQ(RwPluginRegistryAddPlugin(&m_registry, 12, 0x7003, nullptr, nullptr, nullptr), Base + 16);
    EXPECT_EQ(m_registry.size, Base + 32);
    EXPECT_EQ(RwPluginRegistryGetPluginOffset(&m_registry, 0x7003), Base + 16);
    EXPECT_EQ(RwPluginRegistryGetPluginOffset(&m_registry, 0x7004), -1);

    // An object whose own size is not a multiple of eight starts its first extension aligned.
    RwPluginRegistry odd = RwPluginRegistryOf(Base + 4);
    // 44 is padded to 48 before the extension is placed, and its 8 bytes end at 56.
    EXPECT_EQ(RwPluginRegistryAddPlugin(&odd, 8, 0x7001, nullptr, nullptr, nullptr), Base + 8);
    EXPECT_EQ(odd.size, Base + 16);
}

TEST_P(Plugins, AMaximumSizeRefusesWhatDoesNotFit) {
    // The limit is inclusive: eight bytes end exactly at 48 and fit, while one more byte is
    // refused and leaves the size unchanged.
    m_registry.maximumSize = Base + 8;
    EXPECT_EQ(RwPluginRegistryAddPlugin(&m_registry, 8, 0x7001, nullptr, nullptr, nullptr), Base);
    EXPECT_EQ(RwPluginRegistryAddPlugin(&m_registry, 1, 0x7002, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(m_registry.size, Base + 8);
}

TEST_P(Plugins, ADuplicateIdAnswersTheFirstOffsetAndLogsTheError) {
    QNTest::TempDir folder;
    const std::string path = (folder.Path() / "render.log").string();
    QN::InitLog(path.c_str(), 0);
    EXPECT_EQ(RwPluginRegistryAddPlugin(&m_registry, 8, 0x7001, nullptr, nullptr, nullptr), Base);
    // The return value alone does not reveal the duplicate, so the unchanged size and the log are
    // checked too.
    EXPECT_EQ(RwPluginRegistryAddPlugin(&m_registry, 4, 0x7001, nullptr, nullptr, nullptr), Base);
    // The log is closed before it is read back, so the search sees the finished file.
    QN::CloseLogFile();
    EXPECT_EQ(m_registry.size, Base + 8);
    // Errors are not recorded before the engine starts; the log names the error.
    EXPECT_NE(QNTest::ReadFile(path).find("error 0x80000017 (module 0x1): plugin 0x7001 is already registered"),
              std::string::npos);
}

TEST_P(Plugins, RwEngineTermReturnsEveryRegistryToItsBaseSize) {
    // 12 is not a multiple of eight, so getting exactly 12 back shows that the original size is
    // restored, not a padded one.
    RwPluginRegistry other = RwPluginRegistryOf(12);
    RwPluginRegistryAddPlugin(&m_registry, 8, 0x7001, nullptr, nullptr, nullptr);
    RwPluginRegistryAddPlugin(&other, 8, 0x7001, nullptr, nullptr, nullptr);
    RwPluginRegistryAddPlugin(&m_registry, 8, 0x7002, nullptr, nullptr, nullptr);
    // A refused registration would give -1 and fail this comparison as well.
    EXPECT_GT(RwEngineRegisterPlugin(16, 0x7003, nullptr, nullptr), RwEngineGetPluginOffset(0x40B));
    ASSERT_TRUE(RwEngineTerm());
    EXPECT_EQ(m_registry.size, Base);
    EXPECT_EQ(m_registry.first, nullptr);
    EXPECT_EQ(other.size, 12);
    EXPECT_EQ(other.last, nullptr);
    EXPECT_EQ(RwEngineGetPluginOffset(0x40F), -1);
    // A new engine registers its core modules afresh from the instance's end.
    ASSERT_TRUE(RwEngineInit(nullptr, GetParam(), 0));
    EXPECT_EQ(RwEngineGetPluginOffset(0x40F), int32_t(sizeof(RwEngineInstance)));
    EXPECT_EQ(RwEngineGetPluginOffset(0x7003), -1);
}

// Constructors and destructors log (kind, offset).
std::vector<std::pair<char, int32_t>> g_calls;
// No extension has offset -1, so this value lets every constructor succeed.
int32_t g_failAt = -1;

// Logs before deciding, so a failing call also appears in g_calls. Null reports the failure.
void* Construct(void* object, int32_t offset, int32_t) {
    g_calls.emplace_back('c', offset);
    return offset == g_failAt ? nullptr : object;
}

void* Destruct(void* object, int32_t offset, int32_t) {
    g_calls.emplace_back('d', offset);
    return object;
}

void* Copy(void* destination, const void*, int32_t offset, int32_t) {
    g_calls.emplace_back('k', offset);
    return destination;
}

TEST_P(Plugins, AFailingConstructorUnwindsTheOnesBeforeIt) {
    // Five extensions of 8 bytes fill the 40 bytes that the buffers below reserve after Base.
    for (uint32_t id = 0; id < 5; ++id)
        RwPluginRegistryAddPlugin(&m_registry, 8, 0x7001 + id, Construct, Destruct, Copy);
    char object[Base + 40] = {};
    g_calls.clear();
    g_failAt = Base + 16;
    EXPECT_EQ(RwPluginRegistryInitObject(&m_registry, object), nullptr);
    // The third constructor fails and gets no destructor call. The two before it are undone in
    // reverse order, and the last two are never reached.
    const std::vector<std::pair<char, int32_t>> unwound = {
        {'c', Base}, {'c', Base + 8}, {'c', Base + 16}, {'d', Base + 8}, {'d', Base}};
    EXPECT_EQ(g_calls, unwound);

    g_calls.clear();
    g_failAt = -1;
    char copy[Base + 40] = {};
    EXPECT_EQ(RwPluginRegistryInitObject(&m_registry, object), &m_registry);
    EXPECT_EQ(RwPluginRegistryCopyObject(&m_registry, copy, object), &m_registry);
    EXPECT_EQ(RwPluginRegistryDeinitObject(&m_registry, object), &m_registry);
    // Construction and copying follow registration order, destruction runs backwards. Copying
    // calls no constructor for the destination.
    const std::vector<std::pair<char, int32_t>> full = {
        {'c', Base},      {'c', Base + 8},  {'c', Base + 16}, {'c', Base + 24}, {'c', Base + 32},
        {'k', Base},      {'k', Base + 8},  {'k', Base + 16}, {'k', Base + 24}, {'k', Base + 32},
        {'d', Base + 32}, {'d', Base + 24}, {'d', Base + 16}, {'d', Base + 8},  {'d', Base}};
    EXPECT_EQ(g_calls, full);
}

TEST_P(Plugins, NullCallbacksLeaveTheObjectAlone) {
    RwPluginRegistryAddPlugin(&m_registry, 4, 0x7001, nullptr, nullptr, nullptr);
    char object[Base + 4] = {1, 2, 3};
    char copy[Base + 4] = {};
    EXPECT_EQ(RwPluginRegistryInitObject(&m_registry, object), &m_registry);
    EXPECT_EQ(RwPluginRegistryCopyObject(&m_registry, copy, object), &m_registry);
    EXPECT_EQ(RwPluginRegistryDeinitObject(&m_registry, object), &m_registry);
    // Byte 0 belongs to the object's own part, not to an extension. It stays 0 in the copy because
    // RwPluginRegistryCopyObject leaves that part to its caller.
    EXPECT_EQ(object[0], 1);
    EXPECT_EQ(copy[0], 0);
}

INSTANTIATE_TEST_SUITE_P(FreeLists, Plugins, testing::Values(0u, RwEngineNoFreeLists),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                             // Test names must be unique within a suite, so another non-zero flags
                             // value would need a name of its own.
                             return info.param ? std::string("Direct") : std::string("Pooled");
                         });

class PluginsWhileOpen : public testing::Test, public RenderTest::EngineFixture {};

TEST_F(PluginsWhileOpen, RegistrationIsRefusedWithError0x80000017) {
    ASSERT_TRUE(StartEngine());
    RwPluginRegistry registry = RwPluginRegistryOf(Base);
    EXPECT_EQ(RwPluginRegistryAddPlugin(&registry, 4, 0x7001, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(RwEngineRegisterPlugin(4, 0x7002, nullptr, nullptr), -1);
    RwError error;
    // With the engine started, the error can be fetched here instead of being looked up in the
    // log.
    RwErrorGet(&error);
    EXPECT_EQ(error.pluginID, 0u);
    EXPECT_EQ(error.errorCode, RwErrPluginRegistration);
    EXPECT_EQ(registry.size, Base);
}

}  // namespace
