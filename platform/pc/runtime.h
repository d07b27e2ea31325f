// platform/pc/runtime.h -- program start and end, the one allocator, the exit-handler
// chain and fatal run-time errors.
//
// The platform owns main(): it reads the platform settings, installs the fault handlers,
// starts the selected machine and calls the program's ProgramMain(). When ProgramMain
// returns the program ends as if Halt(0) had been called.
//
// Ending the program, by any path (Halt, RunError, a fault of the host), runs the current
// exit handler. Each program's handler does its own reporting and then calls the handler
// it replaced; the platform's own handler at the end of the chain reports a run-time
// error that is still set ("Runtime error N at SSSS:OOOO."), gives the machine back
// (window closed, terminal left sane) and exits with ExitCode.
#pragma once
#include <cstdint>
#include <string>

// Defined by each program.
void ProgramMain();

//-----------------------------------------------------------------------------
// Command line
//-----------------------------------------------------------------------------
int ParamCount();                 // number of arguments after the program name
std::string ParamStr(int index);  // 1..ParamCount(); code page 437 bytes as typed

//-----------------------------------------------------------------------------
// Memory: one allocator for the whole program
//-----------------------------------------------------------------------------
// A request for 0 bytes gives nullptr and is not an error. A request for one or more
// bytes gives a zero-filled block or ends the program with run-time error 203.
void* Allocate(uint32_t size);
// Gives a block back with the size it was allocated with. nullptr is ignored.
void Release(void* block, uint32_t size);

// Limit for tests: requests that would take the total allocated above this many bytes
// fail (0 = no limit). Also set from the VW_MEMORY_LIMIT setting.
void SetMemoryLimit(uint64_t bytes);

//-----------------------------------------------------------------------------
// Exit handlers and run-time errors
//-----------------------------------------------------------------------------
using ExitHandler = void (*)();

// Makes handler the current exit handler and returns the one it replaces; the new
// handler is expected to call the returned one when it has done its own work.
ExitHandler SetExitHandler(ExitHandler handler);

// Where a run-time error happened. segment is meaningful only when inMainProgram is
// false; offset is counted from the start of the code the address lies in.
struct CodeAddress {
    bool inMainProgram;
    uint32_t segment;
    uint32_t offset;
};

extern int ExitCode;              // the program's exit code; a run-time error sets it to its number
extern bool ErrorAddressSet;      // a run-time error is being reported
extern CodeAddress ErrorAddress;  // valid while ErrorAddressSet

// Ends the program with the given exit code through the exit-handler chain.
[[noreturn]] void Halt(int code);

// Ends the program with a run-time error: ExitCode := number, the address of the caller
// is recorded, then the exit-handler chain runs.
[[noreturn]] void RunError(int number);

// Faults of the host (segmentation fault, bus error, illegal instruction, division by
// zero) become run-time errors: 216 for a memory fault, 200 for division by zero,
// 207 for a floating-point fault, with the faulting address.
