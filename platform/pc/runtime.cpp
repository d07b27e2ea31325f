// platform/pc/runtime.cpp -- program start and end: the command line, the allocator, the
// exit-handler chain, run-time errors and the host's signals. The platform's settings are
// settings.cpp's.
//
// Sections: [Command line] [Memory] [Exit handlers] [Code addresses] [Signals] [Start]
#include "platform/pc/runtime.h"

#include <dlfcn.h>
#include <signal.h>
#include <time.h>
#include <termios.h>
#include <ucontext.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/console.h"
#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/machine.h"
#include "platform/pc/settings.h"

int ExitCode;
bool ErrorAddressSet;
CodeAddress ErrorAddress;

//-----------------------------------------------------------------------------
// [Command line]
//-----------------------------------------------------------------------------
namespace {
std::vector<std::string> arguments;   // argv converted to code page 437, [0] the program
}

int ParamCount() {
    return arguments.empty() ? 0 : int(arguments.size()) - 1;
}

std::string ParamStr(int index) {
    if (index < 0 || index >= int(arguments.size())) return {};
    return arguments[size_t(index)];
}

//-----------------------------------------------------------------------------
// [Memory]
//-----------------------------------------------------------------------------
namespace {
uint64_t allocatedBytes;   // sum of the sizes of the blocks given out and not released
uint64_t memoryLimit;      // 0, or the most that may be allocated at once
}

void SetMemoryLimit(uint64_t bytes) {
    memoryLimit = bytes;
}

uint64_t AllocatedBytes() {
    return allocatedBytes;
}

__attribute__((noinline)) void* Allocate(uint32_t size) {
    if (size == 0) return nullptr;
    const void* caller = __builtin_return_address(0);
    if (memoryLimit != 0 && allocatedBytes + size > memoryLimit) RunErrorAt(203, caller);
    void* block = calloc(1, size);
    if (block == nullptr) RunErrorAt(203, caller);
    allocatedBytes += size;
    return block;
}

void Release(void* block, uint32_t size) {
    if (block == nullptr) return;
    assert(allocatedBytes >= size && "Release: more given back than was allocated");
    allocatedBytes -= size;
    free(block);
}

//-----------------------------------------------------------------------------
// [Exit handlers]
//-----------------------------------------------------------------------------
namespace {
void PlatformExitHandler();

ExitHandler currentExitHandler = PlatformExitHandler;   // the head of the chain
bool chainRunning;          // Halt has started the exit-handler chain
bool finalExitRunning;      // PlatformFinalExit has started
volatile sig_atomic_t inFaultHandler;   // ending from a fault: leave by _exit

// The last handler of every chain.
void PlatformExitHandler() {
    PlatformFinalExit();
}
}  // namespace

ExitHandler SetExitHandler(ExitHandler handler) {
    assert(handler != nullptr && "SetExitHandler: a handler is required");
    ExitHandler previous = currentExitHandler;
    currentExitHandler = handler;
    return previous;
}

std::string RunTimeErrorReport(int number, const CodeAddress& address) {
    char text[96];
    snprintf(text, sizeof text, "Runtime error %d at %04" PRIX32 ":%04" PRIX32 ".", number,
             address.inMainProgram ? 0u : address.segment, address.offset);
    return text;
}

void PlatformFinalExit() {
    if (finalExitRunning) _exit(ExitCode & 0xFF);   // a fault while giving the machine back
    finalExitRunning = true;
    if (ErrorAddressSet) {
        ConsoleWriteDirect(RunTimeErrorReport(ExitCode, ErrorAddress));
        ConsoleWriteDirect("\r\n");
    }
    MachineShutdown();
    ConsoleShutdown();
    fflush(stdout);
    fflush(stderr);
    if (inFaultHandler) _exit(ExitCode & 0xFF);
    exit(ExitCode & 0xFF);
}

void Halt(int code) {
    if (!ErrorAddressSet) ExitCode = code;
    if (chainRunning) PlatformFinalExit();   // ended again from inside a handler
    chainRunning = true;
    ExitHandler handler = currentExitHandler;
    handler();
    PlatformFinalExit();   // a handler that did not pass on
}

void RunErrorAt(int number, const void* address) {
    ExitCode = number;
    ErrorAddress = CodeAddressOf(address);
    ErrorAddressSet = true;
    Halt(number);
}

__attribute__((noinline)) void RunError(int number) {
    RunErrorAt(number, __builtin_return_address(0));
}

//-----------------------------------------------------------------------------
// [Code addresses]
//-----------------------------------------------------------------------------
namespace {
// Any function of the main program: its object is the executable.
__attribute__((noinline)) void MainProgramMarker() {
    asm volatile("");
}
}  // namespace

CodeAddress CodeAddressOf(const void* address) {
    CodeAddress result{true, 0, 0};
    Dl_info mainInfo{};
    Dl_info info{};
    const bool mainFound = dladdr(reinterpret_cast<void*>(&MainProgramMarker), &mainInfo) != 0;
    const uintptr_t pc = reinterpret_cast<uintptr_t>(address);
    if (dladdr(address, &info) == 0 || info.dli_fbase == nullptr) {
        // Not in any loaded object (a jump through a bad pointer): keep the raw address.
        result.inMainProgram = false;
        result.segment = uint32_t((pc >> 4) >> 16);
        result.offset = uint32_t(pc & 0xFFFFFFFFu);
        return result;
    }
    const uintptr_t base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    result.offset = uint32_t(pc - base);
    if (mainFound && info.dli_fbase == mainInfo.dli_fbase) return result;
    result.inMainProgram = false;
    result.segment = uint32_t((base >> 4) & 0xFFFFFFFFu);
    return result;
}

//-----------------------------------------------------------------------------
// [Signals]
//-----------------------------------------------------------------------------
namespace {
volatile sig_atomic_t breakSignals;   // SIGINT/SIGTERM/SIGHUP received and not yet acted on
volatile sig_atomic_t closeSignalled; // a SIGINT/SIGTERM/SIGHUP has ever been received
volatile sig_atomic_t closeTaken;     // the program has taken a signal's close: it ends its own way
timespec pendingSince;                // when the pending signal came
bool breakChecking = true;            // Ctrl+C ends the program at console calls

// A signal left pending this long unseen means the program is not listening.
constexpr long NotListeningNanoseconds = 1'000'000'000;

bool PendingLong() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long waited = (long long)(now.tv_sec - pendingSince.tv_sec) * 1'000'000'000LL +
                             (now.tv_nsec - pendingSince.tv_nsec);
    return waited >= NotListeningNanoseconds;
}

void BreakSignalHandler(int signal) {
    // Once the program has taken the close (the editor writing its recovery level, say),
    // further signals wait for its end: a closed terminal sends its hang-up twice.
    if (closeTaken) return;
    if (breakSignals && PendingLong()) {
        // Another one while the first has waited a second unseen: the program is not
        // listening, so the host's default action ends it.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigaction(signal, &fallback, nullptr);
        raise(signal);
        return;
    }
    if (!breakSignals) clock_gettime(CLOCK_MONOTONIC, &pendingSince);
    breakSignals = 1;
    closeSignalled = 1;
}

#if !defined(__SANITIZE_ADDRESS__)   // the sanitizer reports memory faults itself
alignas(16) uint8_t faultStack[256 * 1024];   // the alternate stack the fault handlers run on

void FaultHandler(int signal, siginfo_t* info, void* context) {
    if (inFaultHandler) _exit(ExitCode & 0xFF);   // a fault while reporting a fault
    inFaultHandler = 1;
    int number = 216;
    if (signal == SIGFPE) {
        number = (info->si_code == FPE_INTDIV || info->si_code == FPE_INTOVF) ? 200 : 207;
    }
    const void* pc = info->si_addr;
    auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    pc = reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    pc = reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#else
    (void)uc;
#endif
    RunErrorAt(number, pc);
}

void InstallFaultHandlers() {
    stack_t stack{};
    stack.ss_sp = faultStack;
    stack.ss_size = sizeof faultStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = FaultHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(s, &action, nullptr);
}
#else
void InstallFaultHandlers() {}
#endif

void InstallBreakHandlers() {
    struct sigaction action {};
    action.sa_handler = BreakSignalHandler;
    action.sa_flags = 0;   // no SA_RESTART: a read of standard input must see the break
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // The terminal went away: end as for Ctrl+C; unless started with hang-ups ignored (nohup).
    struct sigaction hangup {};
    if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);   // a closed pipe is a write error, not the end
}
}  // namespace

bool BreakPending() {
    return breakSignals != 0;
}

bool BreakChecking() {
    return breakChecking;
}

void SetBreakChecking(bool on) {
    breakChecking = on;
}

bool SignalCloseRequested() {
    return closeSignalled != 0;
}

void TakeSignalClose() {
    closeTaken = 1;
    breakSignals = 0;
}

void CheckBreak() {
    if (!breakChecking || !breakSignals) return;
    breakSignals = 0;
    // A terminal that echoes control characters has already shown the "^C".
    bool echoed = false;
    struct termios t {};
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && tcgetattr(STDIN_FILENO, &t) == 0)
        echoed = (t.c_lflag & ECHOCTL) != 0 && (t.c_lflag & ECHO) != 0;
    ConsoleWriteDirect(echoed ? "\r\n" : "^C\r\n");
    Halt(255);
}

void PlatformMessage(std::string_view text) {
    std::string line(text);
    line += '\n';
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= size_t(n);
    }
}

//-----------------------------------------------------------------------------
// [Start]
//-----------------------------------------------------------------------------
void RuntimeStart(int argc, char** argv) {
    AnswerRendererQuestion();
    arguments.clear();
    for (int i = 0; i < argc; ++i) arguments.push_back(i == 0 ? std::string(argv[i]) : Utf8ToCp437(argv[i]));
    UseProgramDefaults();
    InstallBreakHandlers();
    const PlatformSettings& s = Settings();
    SetMemoryLimit(s.memoryLimit);
    SetFailWritesAfter(s.failWritesAfter);
    SetFailClose(s.failClose, s.failCloseNth);
    if (!s.noFaultHandler) InstallFaultHandlers();
}
