#include "platform/os/crash/Fault.h"

#include "platform/os/crash/StackWalk.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ucontext.h>

namespace Crash {

namespace {

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr size_t AltStackSize = 256 * 1024;
// Faults this close to the stack pointer hit the stack's guard page: a stack overflow.
constexpr uint64_t StackOverflowReach = 64 * 1024;

std::atomic<FaultHandler> g_handler{nullptr};
std::atomic<int> g_reportCounter{-1};
std::atomic<bool> g_inFault{false};
alignas(16) char g_altStack[AltStackSize];

uint32_t ExceptionCodeFor(int signal, int code, uint64_t dataAddress, uint64_t sp) {
    switch (signal) {
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTDIV: return 0xC000008E;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        case FPE_FLTRES: return 0xC000008F;
        case FPE_FLTINV: return 0xC0000090;
        case FPE_FLTSUB: return 0xC000008C;
        default: return 0xC0000090;
        }
    case SIGSEGV:
        if (dataAddress + StackOverflowReach >= sp && dataAddress <= sp + StackOverflowReach)
            return 0xC00000FD;
        return 0xC0000005;
    case SIGBUS:
        return code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL:
        return (code == ILL_PRVOPC || code == ILL_PRVREG) ? 0xC0000096 : 0xC000001D;
    case SIGTRAP:
        return 0x80000003;
    default:
        return 0x40000015;  // abort: a fatal application exit
    }
}

void FillRegisters(const mcontext_t& mc, Registers& r) {
    const greg_t* g = mc.gregs;
    r.rax = g[REG_RAX]; r.rbx = g[REG_RBX]; r.rcx = g[REG_RCX]; r.rdx = g[REG_RDX];
    r.rsi = g[REG_RSI]; r.rdi = g[REG_RDI]; r.rbp = g[REG_RBP]; r.rsp = g[REG_RSP];
    r.r8 = g[REG_R8];   r.r9 = g[REG_R9];   r.r10 = g[REG_R10]; r.r11 = g[REG_R11];
    r.r12 = g[REG_R12]; r.r13 = g[REG_R13]; r.r14 = g[REG_R14]; r.r15 = g[REG_R15];
    r.rip = g[REG_RIP];
    r.eflags = g[REG_EFL];
    // cs, gs, fs and ss packed in 16-bit parts, lowest first.
    uint64_t segments = static_cast<uint64_t>(g[REG_CSGSFS]);
    r.cs = segments & 0xFFFF;
    r.gs = (segments >> 16) & 0xFFFF;
    r.fs = (segments >> 32) & 0xFFFF;
    r.ss = (segments >> 48) & 0xFFFF;
    r.ds = 0;
    r.es = 0;
}

void OnSignal(int signal, siginfo_t* info, void* context) {
    FaultHandler handler = g_handler.load();
    // A fault inside the report itself ends the process at once.
    if (g_inFault.exchange(true) || !handler) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    static Fault fault;
    std::memset(&fault, 0, sizeof fault);
    FillRegisters(static_cast<ucontext_t*>(context)->uc_mcontext, fault.registers);
    const greg_t* g = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
    fault.signal = signal;
    fault.signalCode = info->si_code;
    fault.address = fault.registers.rip;
    // A signal sent by kill or raise carries no faulting address.
    if ((signal == SIGSEGV || signal == SIGBUS) && info->si_code > 0) {
        fault.hasAccess = true;
        fault.dataAddress = reinterpret_cast<uint64_t>(info->si_addr);
        fault.isWrite = (g[REG_ERR] & 2) != 0;  // page-fault error code: bit 1 is a write
    }
    fault.exceptionCode = ExceptionCodeFor(signal, info->si_code, fault.dataAddress, fault.registers.rsp);
    handler(fault);

    std::signal(signal, SIG_DFL);
    // A signal sent by kill or raise is not raised again by returning.
    if (info->si_code <= 0 || signal == SIGABRT || signal == SIGTRAP)
        std::raise(signal);
}

}  // namespace

bool InstallFaultHandler(FaultHandler handler) {
    g_handler.store(handler);

    stack_t stack = {};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    if (sigaltstack(&stack, nullptr) != 0)
        return false;

    // The unwinder loads its support library on first use; do that now, not in a handler.
    WarmUpStackWalk();

    struct sigaction action = {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    for (int signal : FatalSignals)
        ok = sigaction(signal, &action, nullptr) == 0 && ok;
    return ok;
}

void CaptureRegisters(Registers& out) {
    ucontext_t context;
    std::memset(&context, 0, sizeof context);
    std::memset(&out, 0, sizeof out);
    if (getcontext(&context) != 0)
        return;
    FillRegisters(context.uc_mcontext, out);
    // getcontext keeps no segment registers.
    uint16_t cs = 0, ss = 0, fs = 0, gs = 0;
    asm volatile("mov %%cs, %0\n\tmov %%ss, %1\n\tmov %%fs, %2\n\tmov %%gs, %3"
                 : "=r"(cs), "=r"(ss), "=r"(fs), "=r"(gs));
    out.cs = cs;
    out.ss = ss;
    out.fs = fs;
    out.gs = gs;
}

bool BeginReport() {
    return ++g_reportCounter == 0;
}

void EndReport() {
    --g_reportCounter;
}

}  // namespace Crash
