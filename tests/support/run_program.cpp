// tests/support/run_program.cpp -- process running, temporary files and PNG reading for the
// end-to-end tests.
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
// When to send the program a signal: after a time, or once a file exists.
struct SignalPlan {
    int signalNumber = 0;        // 0 for none
    int afterMs = -1;            // milliseconds after the start, or -1
    // Looked at only while afterMs is negative. The test process checks it, so a relative path
    // counts from its own current directory, not from the program's.
    std::string whenExists;      // a file whose existence sets it off, or ""
    int secondSignal = 0;        // sent gapUs microseconds after the first, 0 for none
    int gapUs = 0;
};

// Starts the program with its standard streams on pipes and serves them in one poll loop until
// both outputs reach end of file or time runs out. One loop is needed because a child blocked on a
// full output pipe and a parent blocked on its input would wait for each other. exitCode becomes
// the exit status, 128 plus the number of a fatal signal, or -1 after the deadline. A child that
// could not start reports 126 for the directory and 127 for the program.
ProgramRun Run(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& directory, const std::map<std::string, std::string>& environment,
               const std::string& input, int timeoutSeconds, const SignalPlan& plan) {
    ProgramRun run;
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe))
        return run;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // Once the streams are duplicated, the originals must go: a leftover write end of the
        // input pipe would keep the program from ever seeing end of input.
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        // Comes before execv, so a relative program path is looked up from the new directory.
        // _exit leaves without running the exit handlers copied from the test process.
        if (chdir(directory.c_str()) != 0)
            _exit(126);
        // Set before the caller's variables, which overwrite existing ones, so a test can still
        // choose another value.
        setenv("VW_MACHINE", "headless", 1);
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent gives up the child's ends. If it kept the write ends of the output pipes open,
    // its own reads would never report end of file.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    // Writing to a program that has closed its input must fail with an error instead of killing
    // the test process. The setting is process-wide and remains after the return.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    // With nothing to send, closing at once gives the program end of input straight away. From
    // here on -1 marks the pipe as closed and keeps it out of the poll list.
    if (input.empty()) {
        close(inPipe[1]);
        inPipe[1] = -1;
    } else {
        // POLLOUT promises only some room, so a blocking write of a long input could stall here
        // while the program waits for its output to be read.
        fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
    }
    const auto begun = std::chrono::steady_clock::now();
    const auto deadline = begun + std::chrono::seconds(timeoutSeconds);
    // With no signal planned it counts as already sent, which also lifts the short poll interval
    // below.
    bool interrupted = plan.signalNumber == 0;
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        const bool due = plan.afterMs >= 0
                             ? std::chrono::steady_clock::now() - begun >= std::chrono::milliseconds(plan.afterMs)
                             : access(plan.whenExists.c_str(), F_OK) == 0;
        if (!interrupted && due) {
            kill(pid, plan.signalNumber);
            if (plan.secondSignal != 0) {
                if (plan.gapUs > 0) usleep(useconds_t(plan.gapUs));
                kill(pid, plan.secondSignal);
            }
            interrupted = true;
        }
        pollfd fds[3];
        int n = 0;
        if (outOpen) fds[n++] = {outPipe[0], POLLIN, 0};
        if (errOpen) fds[n++] = {errPipe[0], POLLIN, 0};
        if (inPipe[1] >= 0) fds[n++] = {inPipe[1], POLLOUT, 0};
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                           deadline - std::chrono::steady_clock::now()).count());
        // A new file does not wake poll, so while a signal is pending the wait is limited to 20 ms
        // and the condition is tested again.
        if (!interrupted)
            left = std::min(left, 20);
        if (left <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, nfds_t(n), left) < 0)
            break;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents)
                continue;
            if (fds[i].fd == inPipe[1]) {
                const ssize_t w = write(inPipe[1], input.data() + written, input.size() - written);
                if (w > 0)
                    written += size_t(w);
                // Closing after the last byte is what tells the program that its input is
                // complete. A failed write ends the input too.
                if (w < 0 || written == input.size()) {
                    close(inPipe[1]);
                    inPipe[1] = -1;
                }
                continue;
            }
            char buffer[65536];
            const ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
            std::string& target = fds[i].fd == outPipe[0] ? run.output : run.errors;
            // A read of 0 means that every holder of the write end has closed it. A process
            // started by the program that inherited the stream therefore keeps the loop going
            // until the deadline.
            if (r > 0) {
                target.append(buffer, size_t(r));
            } else {
                (fds[i].fd == outPipe[0] ? outOpen : errOpen) = false;
            }
        }
    }
    if (inPipe[1] >= 0)
        close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    // Collects the child, which would otherwise remain as a zombie, and gets the status decoded
    // below.
    waitpid(pid, &status, 0);
    // Tested first so that a program killed for running too long reports -1 and not 137, which is
    // 128 plus SIGKILL.
    if (std::chrono::steady_clock::now() >= deadline)
        run.exitCode = -1;
    else if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.exitCode = 128 + WTERMSIG(status);
    return run;
}
}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& directory,
                      const std::map<std::string, std::string>& environment,
                      const std::string& input, int timeoutSeconds, int interruptAfterMs) {
    SignalPlan plan;
    // A negative time means no signal; 0 sends SIGINT on the first pass of the loop.
    if (interruptAfterMs >= 0) {
        plan.signalNumber = SIGINT;
        plan.afterMs = interruptAfterMs;
    }
    return Run(program, arguments, directory, environment, input, timeoutSeconds, plan);
}

ProgramRun RunProgramSignalled(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& directory, const std::map<std::string, std::string>& environment,
                               const std::string& whenExists, int signalNumber, int timeoutSeconds) {
    SignalPlan plan;
    plan.signalNumber = signalNumber;
    plan.whenExists = whenExists;
    return Run(program, arguments, directory, environment, "", timeoutSeconds, plan);
}

ProgramRun RunProgramSignalledTwice(const std::string& program, const std::string& directory,
                                    const std::map<std::string, std::string>& environment,
                                    const std::string& whenExists, int first, int second, int gapUs) {
    SignalPlan plan;
    plan.signalNumber = first;
    plan.whenExists = whenExists;
    // Goes out gapUs microseconds after the first, or directly behind it when the gap is 0. The
    // run gets no input and 60 seconds.
    plan.secondSignal = second;
    plan.gapUs = gapUs;
    return Run(program, {}, directory, environment, "", 60, plan);
}

std::string MakeTempDir(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("vw-" + tag + "-XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy. An
    // empty result means failure; otherwise the caller has to remove the directory.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        return {};
    return buffer.data();
}

void RemoveTree(const std::string& path) {
    // Passing an error code keeps remove_all from throwing on a file system error, so cleaning up
    // cannot itself end a test.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// Copies only the regular files directly inside from; subdirectories are skipped. The target
// directory must already exist, and files of the same name are replaced.
void CopyFiles(const std::string& from, const std::string& to) {
    for (const auto& entry : std::filesystem::directory_iterator(from))
        if (entry.is_regular_file())
            std::filesystem::copy_file(entry.path(), to + "/" + entry.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool MakeFifo(const std::string& path) {
    // mkfifo fails if the path exists, so whatever file was there is deleted first.
    std::remove(path.c_str());
    return mkfifo(path.c_str(), 0644) == 0;
}

bool FileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

bool ReadRgbaPng(const std::string& path, RgbaImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    // Must be set between the two libpng calls: it selects the conversion and makes PNG_IMAGE_SIZE
    // count four bytes per pixel. If the second call fails, image already has its new size.
    png.format = PNG_FORMAT_RGBA;
    image.width = int(png.width);
    image.height = int(png.height);
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    const bool ok = png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

// Uses the lower-level libpng interface to get the palette indices as stored, along with the
// palette and the Title text. Only palette images are accepted; for others the result is false and
// image stays unchanged.
bool ReadIndexedPng(const std::string& path, IndexedImage& image) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports an error by jumping back to this setjmp, which then returns nonzero. The
    // block is skipped, ok stays false, and the cleanup below still runs.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        // Packing spreads pixels of 1, 2 or 4 bits to one byte each, after which the reported
        // depth is 8. Small palettes thus pass the next check as well.
        png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8) {
            image.width = int(png_get_image_width(png, info));
            image.height = int(png_get_image_height(png, info));
            png_bytepp rows = png_get_rows(png, info);
            image.pixels.clear();
            for (int y = 0; y < image.height; ++y)
                image.pixels.insert(image.pixels.end(), rows[y], rows[y] + image.width);
            png_colorp colours = nullptr;
            int count = 0;
            png_get_PLTE(png, info, &colours, &count);
            image.palette.clear();
            for (int i = 0; i < count; ++i) {
                image.palette.push_back(colours[i].red);
                image.palette.push_back(colours[i].green);
                image.palette.push_back(colours[i].blue);
            }
            image.title.clear();
            png_textp texts = nullptr;
            const int textCount = png_get_text(png, info, &texts, nullptr);
            for (int i = 0; i < textCount; ++i) {
                if (std::string(texts[i].key) != "Title") continue;
                // International text chunks keep their length in a field of their own; the other
                // kinds use text_length. If there are several Title entries, the last one wins.
                const size_t length = texts[i].compression >= PNG_ITXT_COMPRESSION_NONE ? texts[i].itxt_length
                                                                                         : texts[i].text_length;
                image.title.assign(texts[i].text, length);
            }
            ok = true;
        }
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    std::fclose(file);
    return ok;
}

bool WriteIndexedPng(const std::string& path, const IndexedImage& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGB_COLORMAP;
    // The palette is a flat list of red, green and blue bytes, so 768 bytes make 256 entries. The
    // title is not written.
    png.colormap_entries = png_uint_32(image.palette.size() / 3);
    return png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, image.palette.data()) != 0;
}

bool UpdatingReferences() {
    const char* update = std::getenv("VW_UPDATE_REFERENCES");
    // Only the exact text 1 switches this on; an unset variable or any other value does not.
    return update && std::string(update) == "1";
}

int PixelsDiffering(const IndexedImage& a, const IndexedImage& b) {
    // Compares the number of pixels, not width and height, so a 2 by 8 image is compared with a 4
    // by 4 one. Palettes are not looked at: equal indices count as equal whatever their colours.
    if (a.pixels.size() != b.pixels.size())
        return -1;
    int n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        n += a.pixels[i] != b.pixels[i];
    return n;
}
