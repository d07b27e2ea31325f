// tests/levelgen/slow_writes.cpp -- preloaded into the generator by the tests that stop it
// while it writes a level (LD_PRELOAD): every write to a regular file waits a tenth of a
// second first, so that even the largest level takes long enough to be interrupted in the
// middle. A signal ends the wait early; the write then goes on as usual.
#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    using WriteFunction = ssize_t (*)(int, const void*, size_t);
    static WriteFunction real = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        timespec pause{0, 100000000};
        nanosleep(&pause, nullptr);
    }
    return real(fd, buffer, count);
}
