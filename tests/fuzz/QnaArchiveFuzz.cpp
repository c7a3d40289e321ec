// ".qna" archives: opened, listed, every file read, and extracted as the qna tool does. An
// archive read without damage is written again by the archive writer, and that holds the
// same files with the same bytes.
#include "core/Exception.h"
#include "core/QNArchiveFile.h"
#include "core/Stream.h"
#include "support/FuzzSupport.h"
#include "tools/qna/QnaReader.h"
#include "tools/qna/QnaWriter.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct Contents {
    std::map<std::string, std::string> files;  // by path
    std::vector<std::string> folders;
    bool damaged = false;
};

Contents ReadEveryFile(QN::CQNArchiveFile& archive) {
    Contents contents;
    std::vector<std::string> files;
    archive.ForEachEntry([&](const QN::CQNArchiveFile::SEntry& entry) {
        (entry.flags & QN::Qna::EntryFolder ? contents.folders : files).push_back(entry.path ? entry.path : "");
    });
    for (const std::string& folder : contents.folders) {
        QN::FileNameSet names;
        archive.FindFiles(names, folder.c_str(), 0);
    }
    std::vector<char> buffer(4096);
    for (const std::string& file : files) {
        try {
            std::unique_ptr<QN::IStream> stream = archive.OpenFile(file.c_str(), QN::OpenMode::ReadExistingSilent);
            std::string& data = contents.files[file];
            while (stream) {
                const uint32_t count = stream->Read(buffer.data(), static_cast<uint32_t>(buffer.size()));
                if (count == 0) {
                    break;
                }
                data.append(buffer.data(), count);
            }
            contents.damaged = contents.damaged || !stream;
        } catch (const QN::CException&) {
            contents.damaged = true;  // a damaged file inside the archive is refused on its own
        }
    }
    return contents;
}

// Writes the files again with the archive writer and reads them back.
void CheckRewrite(const Contents& read) {
    std::vector<QnaTool::SInputEntry> entries;
    for (const auto& [path, data] : read.files) {
        entries.push_back({path, false, data, 0});
    }
    for (const std::string& folder : read.folders) {
        entries.push_back({folder, true, "", 0});
    }
    std::vector<uint8_t> bytes;
    try {
        bytes = QnaTool::BuildArchive(entries, QnaTool::SPackOptions());
    } catch (const std::runtime_error&) {
        return;  // names the writer does not take (two spellings of one path, ...)
    }
    const std::filesystem::path path = QnFuzz::WriteScratch("rewritten.qna", bytes.data(), bytes.size());
    std::unique_ptr<QN::CQNArchiveFile> archive = QN::CQNArchiveFile::Create();
    try {
        archive->Open(path.c_str());
    } catch (const QN::CException&) {
        QnFuzz::Violated("an archive the writer wrote does not open");
    }
    const Contents again = ReadEveryFile(*archive);
    if (again.damaged || again.files != read.files) {
        QnFuzz::Violated("an archive written from what was read holds other files");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = QnFuzz::WriteScratch("input.qna", data, size);
    try {
        std::unique_ptr<QN::CQNArchiveFile> archive = QN::CQNArchiveFile::Create();
        archive->Open(path.c_str());
        const Contents contents = ReadEveryFile(*archive);
        if (!contents.damaged) {
            CheckRewrite(contents);
        }
    } catch (const QN::CException&) {
    }
    try {
        QnaTool::ListArchive(path, QN::Qna::DefaultKey);
        const std::filesystem::path folder = QnFuzz::ScratchFolder() / "extracted";
        QnaTool::ExtractArchive(path, folder, QN::Qna::DefaultKey);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    } catch (const std::runtime_error&) {
    } catch (const QN::CException&) {
    }
    return 0;
}
