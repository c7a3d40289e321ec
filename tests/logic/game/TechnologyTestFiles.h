/*
 * Gives technology file tests a throwaway environment and takes it down again. A test names its
 * ids, writes its files and then calls Mount, since set-up publishes the id tables but mounts
 * nothing. The tables, the log and the file system outlive a single test object, so tear-down
 * withdraws each of them before the members behind them are destroyed.
 */
#pragma once

#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace TechnologyTest {

// The id managers that technology files name (technologies, entity types and
// categories, upgrade categories), published for the test, and a temporary
// "Data\Config" mounted as the game's file system.
class TechnologyFiles : public testing::Test {
protected:
    void SetUp() override {
        QN::InitLog((m_dir.Path() / "test.log").c_str(), 0);
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::Technologies, m_technologies.get());
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::UpgradeCategories, m_upgrades.get());
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_entityTypes.get());
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories.get());
    }

    void TearDown() override {
        // The tables were given raw pointers from get(), so they are cleared before the owning
        // members release the managers.
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::UpgradeCategories, nullptr);
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::Technologies, nullptr);
        QN::CFileSystemMgr::DestroyInstance();
        // The log lies inside m_dir, so it is closed before that member is destroyed.
        QN::CloseLogFile();
    }

    // Names the technologies 1, 2, ... in order.
    void Name(std::initializer_list<const char*> names) {
        for (const char* name : names)
            m_technologies->AddID(name, 0);
    }
    void Write(const std::string& relative, const std::string& text) { m_dir.WriteFile("Data/Config/" + relative, text); }
    void Mount(const std::filesystem::path& root) {
        // Dropping the old instance first makes a second Mount replace the earlier root instead of
        // adding to it.
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(root.string().c_str(), false, {});
    }
    // Mounts the parent of Data, so files keep their Data/Config/ prefix inside the file system.
    void Mount() { Mount(m_dir.Path()); }

    QNTest::TempDir m_dir;
    QN::TReleasePtr<QN::CIDManagerEx> m_technologies{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_upgrades{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_entityTypes{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories{QN::CIDManagerEx::Create()};
};

}  // namespace TechnologyTest
