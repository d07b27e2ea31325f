// platform/browser/console_input.cpp -- the console's line input in a page. The console
// waits for standard input with ppoll (platform/pc/console.cpp); in the page, standard input
// is the page's input line (web/vw.js queues each line the user enters), and a wait for
// it has to give the page back to the browser until a line is there. This ppoll does that
// for standard input and asks the page's file system about any other descriptor.
#include <emscripten.h>
#include <poll.h>
#include <signal.h>
#include <time.h>

// clang-format off
EM_JS(int, BrowserInputWaiting, (), {
    return Module.vw && Module.vw.inputWaiting() ? 1 : 0;
});
// clang-format on

extern "C" int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t*) {
    const int ms = timeout == nullptr ? -1 : int(timeout->tv_sec * 1000 + timeout->tv_nsec / 1000000);
    bool input = false;
    for (nfds_t i = 0; i < count; ++i) input = input || (fds[i].fd == 0 && (fds[i].events & POLLIN) != 0);
    if (!input) return poll(fds, count, ms);
    const double start = emscripten_get_now();
    while (BrowserInputWaiting() == 0) {
        if (ms >= 0 && emscripten_get_now() - start >= ms) break;
        emscripten_sleep(30);
    }
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
        fds[i].revents = 0;
        if (fds[i].fd == 0 && BrowserInputWaiting() != 0) {
            fds[i].revents = POLLIN;
            ++ready;
        }
    }
    return ready;
}
