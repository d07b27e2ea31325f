// platform/browser/process.cpp -- what a process in the page lacks or has otherwise than on
// Linux, set right before the program starts.
//
// - Faults: the page has no processor faults to catch; a fault in WebAssembly stops the
//   program with an error the page shows (web/vw.js). The runtime's fault handlers ask for
//   an alternate stack all the same; the page has none to give.
// - The file creation mask: emscripten starts with 0777, which makes every new file
//   unreadable (mode 0) in the page's file system; a shell's usual 022 is taken instead.
// - The renderer question: the window machine asks a process of its own which renderer a
//   window would get; the page starts no such process, so a program never has to answer.
#include <signal.h>
#include <sys/stat.h>

#include "platform/pc/inside.h"

extern "C" int sigaltstack(const stack_t*, stack_t*) {
    return 0;
}

namespace {
__attribute__((constructor)) void SetFileCreationMask() {
    umask(022);
}
}  // namespace

void AnswerRendererQuestion() {}
