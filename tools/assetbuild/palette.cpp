// tools/assetbuild/palette.cpp -- palette text to a 768-byte .PAL file.
//
//   16-23   4  4  6   58 58 63   grey     a ramp: the stops spread evenly over the range
//   32      63 63 56   white-hot          one colour
//
// Words after the numbers name the colour; "#" starts a comment.
//
// Components are the DAC's 6-bit values, 0..63. Each colour is defined exactly once.
#include "tools/assetbuild/assetbuild.h"
#include "tools/assetbuild/parse.h"

#include <cmath>

namespace {

// "a" or "a-b" with 0 <= a <= b <= 255.
bool ParseRange(const std::string& word, int& first, int& last) {
    const size_t dash = word.find('-');
    long a = 0, b = 0;
    if (dash == std::string::npos) {
        if (!ParseNumber(word, a)) return false;
        b = a;
    } else if (!ParseNumber(word.substr(0, dash), a) || !ParseNumber(word.substr(dash + 1), b)) {
        return false;
    }
    if (a < 0 || b > 255 || a > b) return false;
    first = int(a);
    last = int(b);
    return true;
}

}  // namespace

Bytes BuildPalette(const SourceText& source) {
    Bytes palette(PaletteBytes, 0);
    std::vector<bool> defined(PaletteColours, false);
    for (size_t n = 0; n < source.lines.size(); ++n) {
        const std::vector<std::string> words = Words(WithoutComment(source.lines[n]));
        if (words.empty()) continue;
        int first = 0, last = 0;
        if (!ParseRange(words[0], first, last)) {
            Fail(Where(source, n), "expected a colour or a range of colours 0..255, not \"" + words[0] + "\"");
        }
        // The numbers after the range are the stops; words after them name the colour.
        std::vector<double> stops;
        for (size_t k = 1; k < words.size(); ++k) {
            long v = 0;
            if (!ParseNumber(words[k], v)) break;
            if (v < 0 || v > 63) Fail(Where(source, n), "a component must be 0..63, not " + words[k]);
            stops.push_back(double(v));
        }
        const size_t values = stops.size();
        if (values == 0 || values % 3 != 0) {
            Fail(Where(source, n), "expected red, green and blue for each stop");
        }
        const int stopCount = int(values / 3);
        if (first == last && stopCount != 1) Fail(Where(source, n), "a single colour takes one stop");
        if (stopCount > last - first + 1) Fail(Where(source, n), "more stops than colours in the range");
        for (int colour = first; colour <= last; ++colour) {
            if (defined[colour]) Fail(Where(source, n), "colour " + std::to_string(colour) + " is defined twice");
            defined[colour] = true;
            // Position along the stops, 0 .. stopCount - 1.
            const double t = (last == first) ? 0.0 : double(colour - first) * (stopCount - 1) / double(last - first);
            const int segment = std::min(int(t), std::max(stopCount - 2, 0));
            const double f = t - segment;
            for (int c = 0; c < 3; ++c) {
                const double a = stops[segment * 3 + c];
                const double b = stopCount > 1 ? stops[(segment + 1) * 3 + c] : a;
                palette[colour * 3 + c] = uint8_t(std::lround(a + (b - a) * f));
            }
        }
    }
    for (int colour = 0; colour < PaletteColours; ++colour) {
        if (!defined[colour]) Fail(source.path, "colour " + std::to_string(colour) + " is not defined");
    }
    return palette;
}

void CyclePalette(Bytes& palette, int steps) {
    // The game's cycler: two fast runs of 8 turn at every step, three slow runs of 4 at
    // every second step starting with the first; each colour takes the next one's value.
    auto rotate = [&palette](int first, int n) {
        const uint8_t keep[3] = {palette[first * 3], palette[first * 3 + 1], palette[first * 3 + 2]};
        for (int k = first; k < first + n; ++k) {
            for (int c = 0; c < 3; ++c) palette[k * 3 + c] = palette[(k + 1) * 3 + c];
        }
        for (int c = 0; c < 3; ++c) palette[(first + n) * 3 + c] = keep[c];
    };
    for (int step = 0; step < steps; ++step) {
        rotate(224, 7);
        rotate(232, 7);
        if (step % 2 == 0) {
            rotate(240, 3);
            rotate(244, 3);
            rotate(248, 3);
        }
    }
}
