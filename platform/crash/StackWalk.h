#pragma once

#include <cstddef>
#include <cstdint>

// Walks the calling thread's stack through the unwind tables and names
// addresses from the loaded modules' symbol tables. Names are the linker's
// (mangled) names; source lines are not known here.
namespace Crash {

// Loads what the unwinder needs, so that a later walk allocates nothing.
void WarmUpStackWalk();

// Fills `frames` with up to `max` program counters of the calling thread,
// innermost first, skipping the walker itself. Answers the count.
int CaptureStack(uint64_t* frames, int max);

// The same, starting at the frame whose program counter is `pc` (a faulting
// instruction seen from a signal handler). When the walk does not reach it,
// the list holds `pc` alone.
int CaptureStackFrom(uint64_t pc, uint64_t* frames, int max);

// Writes the symbol text of an address into `text` (always terminated):
// "name+displacement" when a symbol is known, else "module+0xoffset", else an
// empty text. Answers whether anything was written.
bool DescribeAddress(uint64_t address, char* text, size_t size);

}  // namespace Crash
