// platform/browser/capture.cpp -- pictures of the screen in the page's file system, as the
// other machines take them: in mode 13h an 8-bit indexed PNG of the 320 x 200 frame (mouse
// cursor included) with the DAC's colours expanded to 8 bits, in text mode the text screen
// as UTF-8 lines; and the HD view's picture, 320k x 200k, the same way. A window title set
// by the program goes into the PNG as its "Title" text (UTF-8), as in the native capture.
//
// The page has no libpng, so the PNG is written here: the same header, palette and rows
// (filter 0) as the native capture, the image data stored in uncompressed deflate blocks.
// A decoder sees exactly the picture the native capture holds; only the compressed bytes
// differ.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/inside.h"
#include "platform/pc/console.h"
#include "platform/pc/inside.h"
#include "platform/pc/video.h"

namespace {
uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored deflate blocks.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        at += n;
    } while (at < raw.size());
    Put32(z, (b << 16) | a);
    return z;
}

std::vector<uint8_t> IndexedPng(const uint8_t* frame, int width, int height, const uint8_t* dac) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, uint32_t(width));
    Put32(header, uint32_t(height));
    header.insert(header.end(), {8, 3, 0, 0, 0});   // 8 bits, palette, deflate, filter 0, no interlace
    PutChunk(png, "IHDR", header);
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = ExpandDacComponent(dac[i]);
    PutChunk(png, "PLTE", palette);
    if (const std::string& title = ProgramWindowTitle(); !title.empty()) {
        // iTXt: keyword, no compression, no language tag, no translated keyword, the text.
        std::vector<uint8_t> text = {'T', 'i', 't', 'l', 'e', 0, 0, 0, 0, 0};
        text.insert(text.end(), title.begin(), title.end());
        PutChunk(png, "iTXt", text);
    }
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (size_t(width) + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), frame + size_t(y) * size_t(width), frame + size_t(y + 1) * size_t(width));
    }
    PutChunk(png, "IDAT", StoredZlib(raw));
    PutChunk(png, "IEND", {});
    return png;
}

bool WriteCapture(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr) {
        error = strerror(errno);
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (!ok) error = strerror(errno);
    if (fclose(out) != 0 && ok) {
        error = strerror(errno);
        ok = false;
    }
    if (!ok) remove(path.c_str());
    return ok;
}
}  // namespace

bool CaptureScreen(const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes;
    if (CurrentVideoMode() == 0x13) {
        std::vector<uint8_t> frame(ScreenBytes);
        uint8_t dac[768];
        ComposeFrame(frame.data());
        GetDacColours(0, 256, dac);
        bytes = IndexedPng(frame.data(), ScreenWidth, ScreenHeight, dac);
    } else {
        const std::string text = ConsoleScreenText();
        bytes.assign(text.begin(), text.end());
    }
    return WriteCapture(path, bytes, error);
}

bool CaptureHdScreen(const std::string& path, std::string& error) {
    if (CurrentVideoMode() != 0x13) return CaptureScreen(path, error);
    std::vector<uint8_t> picture;
    uint8_t dac[768];
    const int k = ComposeHdCapture(picture, dac, error);
    if (k == 0) return false;
    return WriteCapture(path, IndexedPng(picture.data(), ScreenWidth * k, ScreenHeight * k, dac), error);
}
