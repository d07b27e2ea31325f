// platform/host/capture.cpp -- pictures of the screen as the user sees it: in mode 13h an
// 8-bit indexed PNG of the 320 x 200 frame (mouse cursor included) with the DAC's
// colours expanded to 8 bits, in text mode the text screen as UTF-8 lines; and the HD
// view's picture, 320k x 200k, the same way. A window title set by the program goes into
// the PNG as its "Title" text (UTF-8).
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/inside.h"
#include "platform/pc/console.h"
#include "platform/pc/inside.h"
#include "platform/pc/video.h"

namespace {
void PngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

bool WritePng(FILE* out, const uint8_t* frame, int width, int height, const uint8_t* dac, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
    if (png == nullptr) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i].red = ExpandDacComponent(dac[i * 3]);
        palette[i].green = ExpandDacComponent(dac[i * 3 + 1]);
        palette[i].blue = ExpandDacComponent(dac[i * 3 + 2]);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 256);
    std::string title = ProgramWindowTitle();
    char key[] = "Title";
    png_text text{};
    if (!title.empty()) {
        text.compression = PNG_ITXT_COMPRESSION_NONE;
        text.key = key;
        text.text = title.data();
        text.itxt_length = title.size();
        png_set_text(png, info, &text, 1);
    }
    for (int y = 0; y < height; ++y) rows[size_t(y)] = const_cast<png_bytep>(frame + size_t(y) * size_t(width));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

//-----------------------------------------------------------------------------
// Where a capture goes
//-----------------------------------------------------------------------------
namespace {
// A capture is written under a fresh name beside its own and renamed over it once whole,
// so nothing is truncated first and no link is followed.
FILE* OpenCapture(const std::string& path, std::string& temp, std::string& error) {
    if (!OutputTargetAllowed(path, "a capture", error)) return nullptr;
    temp = path + ".capture" + std::to_string(getpid());
    unlink(temp.c_str());   // a name of this process's own, left by an earlier one
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    FILE* out = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (out == nullptr) {
        error = strerror(errno);
        if (fd >= 0) close(fd);
        unlink(temp.c_str());
    }
    return out;
}

bool FinishCapture(FILE* out, bool ok, const std::string& path, const std::string& temp, std::string& error) {
    if (fclose(out) != 0 && ok) {
        error = strerror(errno);
        ok = false;
    }
    if (ok && !OutputTargetAllowed(path, "a capture", error)) ok = false;
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        error = strerror(errno);
        ok = false;
    }
    if (!ok) unlink(temp.c_str());
    return ok;
}
}  // namespace

bool CaptureScreen(const std::string& path, std::string& error) {
    std::string temp;
    FILE* out = OpenCapture(path, temp, error);
    if (out == nullptr) return false;
    bool ok = true;
    if (CurrentVideoMode() == 0x13) {
        std::vector<uint8_t> frame(ScreenBytes);
        uint8_t dac[768];
        ComposeFrame(frame.data());
        GetDacColours(0, 256, dac);
        ok = WritePng(out, frame.data(), ScreenWidth, ScreenHeight, dac, error);
    } else {
        const std::string text = ConsoleScreenText();
        if (fwrite(text.data(), 1, text.size(), out) != text.size()) {
            error = strerror(errno);
            ok = false;
        }
    }
    return FinishCapture(out, ok, path, temp, error);
}

bool CaptureHdScreen(const std::string& path, std::string& error) {
    if (CurrentVideoMode() != 0x13) return CaptureScreen(path, error);
    std::vector<uint8_t> picture;
    uint8_t dac[768];
    const int k = ComposeHdCapture(picture, dac, error);
    if (k == 0) return false;
    std::string temp;
    FILE* out = OpenCapture(path, temp, error);
    if (out == nullptr) return false;
    const bool ok = WritePng(out, picture.data(), ScreenWidth * k, ScreenHeight * k, dac, error);
    return FinishCapture(out, ok, path, temp, error);
}
