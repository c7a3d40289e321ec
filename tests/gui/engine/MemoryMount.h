/*
 * Serves files to the engine's file layer out of a map from path to contents. CMemoryFiles owns
 * the map and a manager with one mount on it; the mount keeps a reference, so entries a test adds
 * or replaces later are seen by the next lookup.
 */
#pragma once

#include "core/FileSystem.h"
#include "core/FileSystemMgr.h"
#include "core/MemoryStream.h"
#include "core/TextFunctions.h"

#include <map>
#include <memory>
#include <string>

namespace GuiTest {

// Files held in memory, found by their path without regard to case.
class CMemoryMount final : public QN::IFileSystem {
public:
    explicit CMemoryMount(std::map<std::string, std::string>& files) : m_files(files) {}

    void FindFiles(QN::FileNameSet&, const char*, uint32_t) override {}
    void GetFileInfo(QN::SFileInfo& out, const char* path, uint32_t, char*) override {
        out = {};
        for (const auto& [name, contents] : m_files) {
            if (QN::StrEqualNoCase(name.c_str(), path)) {
                out.exists = true;
                out.size = static_cast<uint32_t>(contents.size());
            }
        }
    }
    std::unique_ptr<QN::IStream> OpenFile(const char* path, uint32_t) override {
        for (const auto& [name, contents] : m_files) {
            if (!QN::StrEqualNoCase(name.c_str(), path))
                continue;
            auto stream = std::make_unique<QN::CMemoryStream>();
            // An empty file still yields a stream, which tells it apart from a missing one,
            // answered with null.
            if (!contents.empty())
                stream->Write(contents.data(), static_cast<uint32_t>(contents.size()));
            // Writing leaves the position at the end, so it is rewound for the reader.
            stream->SetPosition(0);
            return stream;
        }
        return nullptr;
    }
    bool GetFileHandle(const char*, Files::Handle&, uint32_t&) override { return false; }

private:
    std::map<std::string, std::string>& m_files;
};

// A file-system manager over one memory mount, for one test.
class CMemoryFiles {
public:
    CMemoryFiles() { m_manager.AddFileSystem(std::make_unique<CMemoryMount>(files)); }

    // Declared before the manager so that it outlives the mount that refers to it.
    std::map<std::string, std::string> files;

private:
    QN::CFileSystemMgr m_manager;
};

}  // namespace GuiTest
