#pragma once

#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace GlueTest {

// A minimal "Data\Config" in a temporary folder, mounted as the game's file
// system; each test replaces the files it is about before loading.
class ConfigFolder : public testing::Test {
protected:
    void SetUp() override {
        QN::InitLog((m_dir.Path() / "test.log").c_str(), 0);
        m_files = {
            {"Terrain.xml", "<root><TerrainType id=\"Grass\"><Logic/></TerrainType></root>"},
            {"Water.xml", "<root><WaterType id=\"Lake\"><Logic><Freezes>true</Freezes></Logic></WaterType></root>"},
            {"Goods.xml", "<root/>"},
            {"DamageClasses.xml", "<root/>"},
            {"Heads.xml", "<root/>"},
            {"Entities.xml", "<root><Entity>XD_Plain</Entity></root>"},
            {"Entities/XD_Plain.xml", "<root/>"},
            {"TLList.xml", "<root/>"},
            {"AnimSets.xml", "<root/>"},
            {"RaceList.xml", "<root/>"},
            {"Technologies.xml", "<root/>"},
            {"Effects.xml", "<root/>"},
            {"BuildingBanners.xml", "<root/>"},
        };
    }

    void TearDown() override {
        QN::CFileSystemMgr::DestroyInstance();
        QN::CloseLogFile();
    }

    // Replaces (or adds) a file below "Data/Config".
    void Set(const std::string& name, const std::string& contents) { m_files[name] = contents; }

    // Writes the files and mounts the folder.
    void Mount() {
        for (const auto& [name, contents] : m_files)
            m_dir.WriteFile("Data/Config/" + name, contents);
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});
    }

    std::string LogText() {
        QN::CloseLogFile();
        std::string text = QNTest::ReadFile(m_dir.Path() / "test.log");
        QN::InitLog((m_dir.Path() / "test2.log").c_str(), 0);
        return text;
    }

    QNTest::TempDir m_dir;
    std::map<std::string, std::string> m_files;
};

}  // namespace GlueTest
