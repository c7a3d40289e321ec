#pragma once

#include <cstdint>

// Fatal signals turned into the fault records of the crash reporter. The
// handler runs on an alternate signal stack, so a stack overflow is reported
// too. Exception codes are the structured-exception codes the reporter names
// (0xC0000094 integer divide by zero, 0xC0000005 access violation, ...).
namespace Crash {

// The general registers of an x86_64 thread. DS and ES are not kept by the
// kernel and read 0.
struct Registers {
    uint64_t rax, rbx, rcx, rdx, rsi, rdi, rbp, rsp;
    uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    uint64_t rip, eflags;
    uint16_t cs, ss, ds, es, fs, gs;
};

struct Fault {
    uint32_t exceptionCode;  // structured-exception code standing for the signal
    int signal;
    int signalCode;          // si_code
    uint64_t address;        // faulting instruction (the program counter)
    bool hasAccess;          // an access violation with a known data address
    bool isWrite;            // the access was a write
    uint64_t dataAddress;    // the address that could not be read or written
    Registers registers;
};

// Called once for the first fatal signal, on the alternate stack. When it
// returns, the signal's default action ends the process.
using FaultHandler = void (*)(const Fault& fault);

// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and
// SIGTRAP with an alternate stack for the calling thread. Installing again
// only replaces the handler. False when the handlers could not be set.
bool InstallFaultHandler(FaultHandler handler);

// The registers of the calling thread, as at the call.
void CaptureRegisters(Registers& out);

// Keeps a second report from running while one runs: true when the caller may
// report (the counter went from -1 to 0); pair with EndReport in any case.
bool BeginReport();
void EndReport();

}  // namespace Crash
