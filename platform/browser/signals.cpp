// platform/browser/signals.cpp -- the page has no processor faults to catch: a fault in
// WebAssembly stops the program with an error the page shows (web/vw.js). The runtime's
// fault handlers ask for an alternate stack all the same; the page has none to give.
#include <signal.h>

extern "C" int sigaltstack(const stack_t*, stack_t*) {
    return 0;
}
