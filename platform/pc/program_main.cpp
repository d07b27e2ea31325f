// platform/pc/program_main.cpp -- main() of every program: the platform settings, the
// signal and fault handlers, the machine, then the program's own ProgramMain(). A
// program that returns from ProgramMain ends as if it had called Halt(0).
#include "platform/pc/inside.h"
#include "platform/pc/runtime.h"

int main(int argc, char** argv) {
    RuntimeStart(argc, argv);
    MachineStart();
    ProgramMain();
    Halt(0);
}
