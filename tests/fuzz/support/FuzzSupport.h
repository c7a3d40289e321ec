#pragma once

#include "core/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Helpers of the libFuzzer harnesses.
namespace QnFuzz {

// Fills the stream with the bytes and rewinds it.
void Fill(QN::CMemoryStream& stream, const uint8_t* data, size_t size);
// Everything the stream holds.
std::string Contents(const QN::CMemoryStream& stream);
// A folder of this process for scratch files, made at the first call and emptied at exit.
const std::filesystem::path& ScratchFolder();
// Writes the bytes to the named file in the scratch folder and answers its full path.
std::filesystem::path WriteScratch(const std::string& name, const uint8_t* data, size_t size);
// Stops the run with the message: a property the harness checks does not hold.
[[noreturn]] void Violated(const char* what);
// Stops the run, without a message, when the condition does not hold.
inline void Check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace QnFuzz
