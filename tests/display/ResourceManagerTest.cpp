/*
 * Checks how resources are found, loaded once and remembered, both for the display's manager of
 * models and animations and for the generic manager that hands out counted handles. The fixture
 * registers names under IDs and fills the globals, from which a test builds its own manager.
 * Loading is watched from outside: the engine's log names a file that failed, and a mount counts
 * the lookups that reach it. Reading the log also empties it, so the checks on its text depend on
 * the order of the calls.
 */
#include "DisplayEngine.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "display/GlobalsBase.h"
#include "display/Model.h"
#include "display/ModelsProps.h"
#include "display/ResourceManager.h"
#include "render/ext/ResourceManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The search resumes one character after a hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The display resource manager over a started engine (recording back end)
// whose mounts hold no model and no animation.
class ResourceManager : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_engine.Start());
        m_models->AddID("Crate", 1);
        m_models->AddID("Barrel", 2);
        m_animations->AddID("Walk", 1);
        // Both models have entries in an empty "Models.xml".
        QN::CMemoryStream stream;
        // Seven bytes are the text without its terminating null.
        stream.Write("<root/>", 7);
        // Without going back to the start, the reader would begin behind the text just written.
        stream.Seek(0, 0);
        m_modelsProps = ED::CModelsProps::Read(stream, "Models.xml", m_models.get(), m_animations.get());
        // The globals take plain pointers while the fixture keeps ownership, so a manager built
        // from them must go first; the tests make it a local.
        m_globals.modelsProps = m_modelsProps.get();
        m_globals.modelIds = m_models.get();
        m_globals.animationIds = m_animations.get();
        m_globals.engine = m_engine.Engine();
    }

    DisplayTest::CDisplayEngine m_engine{D3D9::BackEnd::Recording, 64, 48};
    QN::TReleasePtr<QN::CIDManagerEx> m_models{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_animations{QN::CIDManagerEx::Create()};
    std::unique_ptr<ED::CModelsProps> m_modelsProps;
    ED::CGlobalsBase m_globals;
};

// A mount at the front that has no file and counts the lookups of paths holding a part.
class CCountingMount final : public QN::IFileSystem {
public:
    explicit CCountingMount(std::string part) : m_part(std::move(part)) {}
    void FindFiles(QN::FileNameSet&, const char*, uint32_t) override {}
    void GetFileInfo(QN::SFileInfo& out, const char* path, uint32_t, char*) override {
        Count(path);
        out = QN::SFileInfo();
    }
    std::unique_ptr<QN::IStream> OpenFile(const char* path, uint32_t) override {
        Count(path);
        return nullptr;
    }
    bool GetFileHandle(const char* path, Files::Handle&, uint32_t&) override {
        Count(path);
        return false;
    }
    int lookups = 0;

private:
    // The null test comes first because a std::string must not be built from a null pointer.
    void Count(const char* path) { lookups += path && std::string(path).find(m_part) != std::string::npos ? 1 : 0; }
    std::string m_part;
};

TEST_F(ResourceManager, ModelsLoadOnRequestAndAFailedOneIsNotTriedAgain) {
    ED::CResourceManager resources(m_globals);
    m_engine.LogText();
    // IDs index the cache directly: the highest ID, 2, needs slots 0 to 2. So 3 is the first ID
    // past the end, while 0 has a slot but no model.
    ASSERT_EQ(resources.GetModelCache().size(), 3u);
    EXPECT_EQ(resources.GetModel(0), nullptr);
    EXPECT_EQ(resources.GetModel(3), nullptr);
    EXPECT_EQ(resources.GetClumpOfModel(3), nullptr);
    EXPECT_EQ(resources.GetModelName(3), nullptr);
    EXPECT_STREQ(resources.GetModelName(2), "Barrel");
    EXPECT_EQ(Count(m_engine.LogText(), ".dff"), 0u);

    // The failed model stays out of the cache; its file is looked for and
    // its failure logged by the first request only.
    auto counting = std::make_unique<CCountingMount>("Crate");
    // Taken before the move hands the mount over, so that its counter can still be read.
    CCountingMount* crate = counting.get();
    QN::CFileSystemMgr::Instance()->AddFileSystem(std::move(counting), true);
    EXPECT_EQ(resources.GetModel(1), nullptr);
    EXPECT_GT(Count(m_engine.LogText(), "Crate.dff"), 0u);
    const int lookups = crate->lookups;
    EXPECT_GT(lookups, 0);
    EXPECT_EQ(resources.GetModelCache()[1], nullptr);
    EXPECT_EQ(resources.GetClumpOfModel(1), nullptr);
    EXPECT_EQ(resources.GetModel(1), nullptr);
    EXPECT_EQ(Count(m_engine.LogText(), "Crate.dff"), 0u);
    EXPECT_EQ(crate->lookups, lookups);

    // A model in the cache is answered without loading.
    resources.GetModelCache()[2] = std::make_unique<ED::CModel>(nullptr);
    // Barrel has no file in the mounts, so this answer can come from the cache entry alone.
    EXPECT_EQ(resources.GetModel(2), resources.GetModelCache()[2].get());
    // A type's position in the list gives its model ID: type 0 has ID 0, which is no model, type 1
    // has the failed Crate, and type 5 lies past the end.
    resources.SetEntityTypeModels({0, 1});
    EXPECT_EQ(resources.GetClumpOfEntityType(0), nullptr);
    EXPECT_EQ(resources.GetClumpOfEntityType(5), nullptr);
    EXPECT_EQ(Count(m_engine.LogText(), ".dff"), 0u);
    EXPECT_EQ(resources.GetClumpOfEntityType(1), nullptr);
    EXPECT_EQ(Count(m_engine.LogText(), "Crate.dff"), 0u);
    EXPECT_EQ(resources.GetModelCache()[1], nullptr);
    EXPECT_EQ(crate->lookups, lookups);
}

TEST_F(ResourceManager, AnAnimationNotInTheListLastsNothing) {
    ED::CResourceManager resources(m_globals);
    // "Walk" is registered as ID 1 but has no animation behind it, and 9 is not registered at all.
    EXPECT_EQ(resources.GetAnimation(1), nullptr);
    EXPECT_EQ(resources.GetAnimationDuration(1), 0.0f);
    EXPECT_EQ(resources.GetAnimationDuration(9), 0.0f);
    EXPECT_EQ(resources.GetTexture(1), nullptr);
}

// Names to fake resources (the name's address), counting the loads.
class CCountingManager final : public QN::TResourceManager<const char*> {
public:
    // The name itself serves as a non-null resource, so a null from Get means that nothing was
    // loaded.
    const char* LoadResource(const char* name) override {
        ++loads;
        return name;
    }
    void DestroyResource(const char*) override { ++destroys; }
    int loads = 0;
    int destroys = 0;
};

TEST(ResourceHandles, TheEmptyNameGivesTheSharedHandleZeroThatLoadsNothing) {
    CCountingManager manager;
    const QN::TResourcePtr<const char*>& empty = manager.GetHandle("");
    EXPECT_EQ(&empty, &manager.GetHandleAt(0));
    EXPECT_EQ(&manager.GetHandle(nullptr), &empty);
    EXPECT_EQ(empty.Get(), nullptr);
    EXPECT_EQ(manager.GetHandleAt(7).Get(), nullptr);
    EXPECT_EQ(manager.loads, 0);
}

TEST(ResourceHandles, AResourceLoadsOnFirstGetAndAProxyDiesWithItsLastReference) {
    QN::TResourcePtr<const char*> kept;
    {
        CCountingManager manager;
        kept = manager.GetHandle("Stone");
        EXPECT_EQ(manager.loads, 0);
        // One reference is this handle's, the other the manager's own, which goes when the manager
        // does.
        EXPECT_EQ(kept.GetProxy()->References(), 2u);
        EXPECT_NE(kept.Get(), nullptr);
        EXPECT_NE(kept.Get(), nullptr);
        EXPECT_EQ(manager.loads, 1);
        // Names match without regard to case, so both spellings share one handle.
        EXPECT_EQ(&manager.GetHandle("stone"), &manager.GetHandleAt(kept.GetProxy()->GetID()));
        QN::TResourcePtr<const char*> copy = kept;
        EXPECT_EQ(kept.GetProxy()->References(), 3u);
    }
    // The manager went: the handle outlives it, answers null and frees the proxy when dropped (ASan).
    EXPECT_EQ(kept.GetProxy()->References(), 1u);
    EXPECT_EQ(kept.Get(), nullptr);
    kept.Release();
    EXPECT_TRUE(kept.IsEmpty());
}

}  // namespace
