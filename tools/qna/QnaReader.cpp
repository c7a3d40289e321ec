/*
 * Lists or unpacks an archive, with core errors turned into std::runtime_error on the way. Both
 * public functions open the file through OpenArchive and then work from the path-sorted result of
 * ListEntries. Extraction also passes each path through SafeRelative before it touches the disk,
 * and holds a file's bytes completely in memory before it opens the target.
 */
#include "tools/qna/QnaReader.h"

#include "core/Exception.h"
#include "core/QNArchiveFile.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

namespace QnaTool {

namespace {

std::unique_ptr<QN::CQNArchiveFile> OpenArchive(const std::filesystem::path& archive, const QN::Qna::Key& key) {
    std::unique_ptr<QN::CQNArchiveFile> file = QN::CQNArchiveFile::Create();
    file->SetProtectionKey(key);
    try {
        file->Open(archive.c_str());
    } catch (const QN::CException& e) {
        // std::runtime_error copies the text, so the local buffer may end with this block.
        char message[1024] = "";
        e.GetMessage(message, sizeof message);
        throw std::runtime_error(message);
    }
    return file;
}

// The path below the output folder; throws for one that would leave it.
std::filesystem::path SafeRelative(const std::string& path) {
    std::filesystem::path relative;
    size_t start = 0;
    // With `<=`, an empty path or one ending in a separator yields a last empty part, which is
    // refused below: "a\" gives "a" and then "".
    while (start <= path.size()) {
        size_t end = std::min(path.find('\\', start), path.size());
        std::string part = path.substr(start, end - start);
        // std::filesystem takes '/' as a separator too, so "a/../.." would slip through as one
        // harmless-looking part if it were not refused here. A colon could name a drive on
        // Windows.
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos
            || part.find(':') != std::string::npos)
            throw std::runtime_error("refusing to extract \"" + path + "\": it would leave the folder");
        relative /= part;
        start = end + 1;
    }
    return relative;
}

// The entries of an open archive sorted by path.
std::vector<SListedEntry> ListEntries(const QN::CQNArchiveFile& file) {
    // A folder's path is a prefix of the paths below it, so it sorts ahead of them. When a path
    // occurs twice, the entry visited last wins.
    std::map<std::string, SListedEntry> sorted;
    file.ForEachEntry([&](const QN::CQNArchiveFile::SEntry& entry) {
        SListedEntry listed;
        listed.path = entry.path;
        listed.isFolder = entry.flags & QN::Qna::EntryFolder;
        listed.packed = entry.flags & QN::Qna::EntryPacked;
        listed.size = listed.isFolder ? 0 : entry.size;
        listed.lastWriteTime = entry.lastWriteTime;
        sorted[listed.path] = listed;
    });
    std::vector<SListedEntry> out;
    for (auto& [path, entry] : sorted)
        out.push_back(entry);
    return out;
}

}  // namespace

// The opened archive is a temporary that lives until ListEntries has returned; the list holds its
// own strings.
std::vector<SListedEntry> ListArchive(const std::filesystem::path& archive, const QN::Qna::Key& key) {
    return ListEntries(*OpenArchive(archive, key));
}

void ExtractArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                    const QN::Qna::Key& key) {
    std::unique_ptr<QN::CQNArchiveFile> file = OpenArchive(archive, key);
    for (const SListedEntry& entry : ListEntries(*file)) {
        std::filesystem::path target = folder / SafeRelative(entry.path);
        if (entry.isFolder) {
            std::filesystem::create_directories(target);
            continue;
        }
        // Needed even though folders can have entries: a file whose parent folder is not listed
        // must still find a place.
        std::filesystem::create_directories(target.parent_path());
        std::unique_ptr<QN::IStream> stream;
        try {
            stream = file->OpenFile(entry.path.c_str(), QN::OpenMode::ReadExisting);
        } catch (const QN::CException&) {
            throw std::runtime_error("damaged file in archive: \"" + entry.path + "\"");
        }
        std::string bytes(stream->GetSize(), '\0');
        // A short read throws before the target is opened, so a file already there is not emptied
        // for a damaged entry.
        if (stream->Read(bytes.data(), uint32_t(bytes.size())) != bytes.size())
            throw std::runtime_error("cut-off file in archive: \"" + entry.path + "\"");
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + target.string());
    }
}

}  // namespace QnaTool
