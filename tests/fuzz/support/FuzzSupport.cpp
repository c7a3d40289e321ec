/*
 * Moves fuzz bytes into and out of memory streams and scratch files, and ends the run when a
 * checked property fails. The scratch folder hangs on a function static, so its path is fixed at
 * first use.
 */
#include "support/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace QnFuzz {

namespace {

struct Scratch {
    Scratch() {
        const char* base = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. The process id keeps parallel runs apart:
        // process 123 gets /tmp/qn-fuzz-123.
        path = std::filesystem::path(base && *base ? base : "/tmp") / ("qn-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~Scratch() {
        // With an error code a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

}  // namespace

void Fill(QN::CMemoryStream& stream, const uint8_t* data, size_t size) {
    stream.Clear();
    if (size > 0) {
        stream.Write(data, static_cast<uint32_t>(size));
    }
    stream.SetPosition(0);
}

std::string Contents(const QN::CMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
}

const std::filesystem::path& ScratchFolder() {
    static Scratch scratch;
    return scratch.path;
}

std::filesystem::path WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
    const std::filesystem::path path = ScratchFolder() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

void Violated(const char* what) {
    std::fprintf(stderr, "fuzz property violated: %s\n", what);
    // abort skips static destructors, so the scratch folder remains after a violation.
    std::abort();
}

}  // namespace QnFuzz
