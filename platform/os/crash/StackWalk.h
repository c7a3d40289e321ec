#pragma once

#include <cstddef>
#include <cstdint>

// Walks the calling thread's stack through the unwind tables and names
// addresses from the loaded modules' symbol tables. Names are the linker's
// (mangled) names; source lines are not known here.
namespace Crash {

// One frame of a walk.
struct StackFrame {
    uint64_t pc;   // program counter (a return address, or the faulting instruction)
    uint64_t cfa;  // canonical frame address: where the frame's stack parameters start; 0 when unknown
};

// Loads what the unwinder needs, so that a later walk allocates nothing.
void WarmUpStackWalk();

// Fills `frames` with up to `max` frames of the calling thread, innermost
// first, starting with the caller's caller (the walker and the function that
// asks for the dump are left out). Answers the count.
int CaptureStack(StackFrame* frames, int max);

// The same, starting at the frame whose program counter is `pc` (a faulting
// instruction seen from a signal handler). When the walk does not reach it,
// the list holds `pc` alone, with no frame address.
int CaptureStackFrom(uint64_t pc, StackFrame* frames, int max);

// Writes the symbol text of an address into `text` (always terminated):
// "name+displacement" when a symbol is known, else "module+0xoffset", else an
// empty text. Answers whether anything was written.
bool DescribeAddress(uint64_t address, char* text, size_t size);

}  // namespace Crash
