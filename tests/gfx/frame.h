// tests/gfx/frame.h -- a drawing target for the primitive tests: a 64,400-byte buffer
// like the game's back buffer (a 320 x 200 frame and 400 bytes after it).
#pragma once
#include <gtest/gtest.h>

#include <compare>
#include <cstdint>
#include <ostream>
#include <vector>

#include "gfx/screen.h"

struct Pixel {
    int x, y;
    auto operator<=>(const Pixel&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << p.x << "," << p.y << ")";
}

constexpr int FrameWidth = 320;
constexpr int FrameHeight = 200;
constexpr int FrameBytes = 64000;
constexpr int BackBufferBytes = 64400;

class FrameTest : public testing::Test {
protected:
    void SetUp() override {
        drawTarget = buffer.data();
        rowWidth = 320;
    }
    void TearDown() override { drawTarget = nullptr; }

    uint8_t At(int x, int y) const { return buffer[size_t(y * FrameWidth + x)]; }
    // Pixels of the frame whose value differs from 'unset', in row order.
    std::vector<Pixel> PixelsNot(uint8_t unset) const {
        std::vector<Pixel> set;
        for (int y = 0; y < FrameHeight; ++y)
            for (int x = 0; x < FrameWidth; ++x)
                if (At(x, y) != unset) set.push_back({x, y});
        return set;
    }
    std::vector<Pixel> PixelsSet() const { return PixelsNot(0); }
    // The bytes after the frame still hold their fill value.
    bool TailUntouched(uint8_t fill = 0) const {
        for (int i = FrameBytes; i < BackBufferBytes; ++i)
            if (buffer[size_t(i)] != fill) return false;
        return true;
    }
    void Fill(uint8_t value) { std::fill(buffer.begin(), buffer.end(), value); }

    std::vector<uint8_t> buffer = std::vector<uint8_t>(BackBufferBytes, 0);
};

// Sorted copy, for comparing pixel sets made in any order.
inline std::vector<Pixel> Sorted(std::vector<Pixel> pixels) {
    std::sort(pixels.begin(), pixels.end(), [](const Pixel& a, const Pixel& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    return pixels;
}
