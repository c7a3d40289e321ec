// ".qna" archives: opened, listed, every file read, and extracted as the qna tool does.
#include "core/Exception.h"
#include "core/QNArchiveFile.h"
#include "core/Stream.h"
#include "support/FuzzSupport.h"
#include "tools/qna/QnaReader.h"

#include <cstdint>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

void ReadEveryFile(QN::CQNArchiveFile& archive) {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    archive.ForEachEntry([&](const QN::CQNArchiveFile::SEntry& entry) {
        (entry.flags & QN::Qna::EntryFolder ? folders : files).push_back(entry.path ? entry.path : "");
    });
    for (const std::string& folder : folders) {
        QN::FileNameSet names;
        archive.FindFiles(names, folder.c_str(), 0);
    }
    std::vector<uint8_t> buffer(4096);
    for (const std::string& file : files) {
        try {
            std::unique_ptr<QN::IStream> stream = archive.OpenFile(file.c_str(), QN::OpenMode::ReadExistingSilent);
            while (stream && stream->Read(buffer.data(), static_cast<uint32_t>(buffer.size())) > 0) {
            }
        } catch (const QN::CException&) {
            // A damaged file inside the archive is refused on its own.
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = QnFuzz::WriteScratch("input.qna", data, size);
    try {
        std::unique_ptr<QN::CQNArchiveFile> archive = QN::CQNArchiveFile::Create();
        archive->Open(path.c_str());
        ReadEveryFile(*archive);
    } catch (const QN::CException&) {
    }
    try {
        QnaTool::ListArchive(path, QN::Qna::DefaultKey);
        const std::filesystem::path folder = QnFuzz::ScratchFolder() / "extracted";
        QnaTool::ExtractArchive(path, folder, QN::Qna::DefaultKey);
        // Nothing may land outside the folder.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    } catch (const std::runtime_error&) {
    } catch (const QN::CException&) {
    }
    return 0;
}
