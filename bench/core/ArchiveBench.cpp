// Archive lookup and reads: one hash and usually one probe per lookup, stored
// files read straight from the archive file, packed files inflated whole.
#include "core/QNArchiveFile.h"
#include "tools/qna/QnaWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// Measures finding entries in an archive and reading two 1 MiB files from it. BenchArchive builds
// the archive in memory, writes it to disk and opens it, and Shared() hands the same one to all
// three benchmarks. The lookup benchmark cycles through prepared paths; the two read benchmarks
// share ReadWhole.
constexpr int EntryCount = 10000;
constexpr size_t BigFileSize = 1 << 20;

std::string EntryPath(int i) {
    // Entry 1234 becomes Data\Graphics\Set12\Texture_1234.dds, so a set holds 100 textures.
    return "Data\\Graphics\\Set" + std::to_string(i / 100) + "\\Texture_" + std::to_string(i) + ".dds";
}

// One archive of 10,000 small files plus a big stored and a big packed file,
// written once to a temporary file and removed at exit.
class BenchArchive {
public:
    BenchArchive() {
        std::vector<QnaTool::SInputEntry> entries;
        for (int i = 0; i < EntryCount; ++i)
            entries.push_back({EntryPath(i), false, "texture " + std::to_string(i), 0});
        // The fixed seed gives the same bytes on every run, which keeps the results comparable.
        std::mt19937 random(1);
        std::string noise(BigFileSize, '\0');
        for (char& c : noise)
            c = char(random());
        std::string text;
        while (text.size() < BigFileSize)
            text += "<Entity Type=\"PU_Serf\" Speed=\"" + std::to_string(random() % 1000) + "\"/>\n";
        entries.push_back({"big\\stored.bin", false, noise, 0});
        entries.push_back({"big\\packed.xml", false, text, 0});
        // Both big entries carry the same flags, so it is their path and content that decide how
        // the writer keeps them: random noise hardly shrinks, the repeated XML line does.
        std::vector<uint8_t> bytes = QnaTool::BuildArchive(std::move(entries), {});
        m_path = (std::filesystem::temp_directory_path() / ("qn_bench_" + std::to_string(getpid()) + ".qna")).string();
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before Open reads it.
        std::ofstream(m_path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        m_archive = QN::CQNArchiveFile::Create();
        m_archive->Open(m_path.c_str());
    }
    ~BenchArchive() {
        m_archive.reset();
        std::remove(m_path.c_str());
    }
    QN::CQNArchiveFile& Archive() { return *m_archive; }

private:
    std::string m_path;
    std::unique_ptr<QN::CQNArchiveFile> m_archive;
};

BenchArchive& Shared() {
    // Built on the first call, which the benchmarks make before their timed loops, and then kept
    // until exit, since the library may call a benchmark function several times.
    static BenchArchive archive;
    return archive;
}

void BM_ArchiveLookup(benchmark::State& state) {
    QN::CQNArchiveFile& archive = Shared().Archive();
    std::vector<std::string> paths;
    // Every 37th entry gives 271 paths, built here so that the string work is not timed.
    for (int i = 0; i < EntryCount; i += 37)
        paths.push_back(EntryPath(i));
    size_t next = 0;
    QN::SFileInfo info;
    for (auto _ : state) {
        archive.GetFileInfo(info, paths[next].c_str(), 0, nullptr);
        benchmark::DoNotOptimize(info);
        next = (next + 1) % paths.size();
    }
}
BENCHMARK(BM_ArchiveLookup);

void ReadWhole(benchmark::State& state, const char* path) {
    QN::CQNArchiveFile& archive = Shared().Archive();
    std::vector<char> buffer(BigFileSize + 1);
    for (auto _ : state) {
        // Opening, reading and closing the stream are all timed. The stream is used without a
        // check, so the path has to exist.
        std::unique_ptr<QN::IStream> stream = archive.OpenFile(path, QN::OpenMode::ReadExisting);
        benchmark::DoNotOptimize(stream->Read(buffer.data(), uint32_t(buffer.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BigFileSize));
}

void BM_ReadStoredFile(benchmark::State& state) {
    // The entry was added with a backslash; the read relies on both spellings leading to the same
    // entry.
    ReadWhole(state, "big/stored.bin");
}
BENCHMARK(BM_ReadStoredFile);

void BM_InflatePackedFile(benchmark::State& state) {
    ReadWhole(state, "big/packed.xml");
}
BENCHMARK(BM_InflatePackedFile);

}  // namespace
