// tests/fuzz/palette_fuzz.cpp -- a palette file of any bytes: its whole records, at most
// 256, land in the first entries byte for byte; the other entries keep their values.
#include <cstring>
#include <vector>

#include "gfx/palette.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> palette(PaletteBytes + 16, 0x5A);   // 16 guard bytes after the palette
    const uint16_t entries = ReadPaletteRecords(FuzzBytes(data, size), palette.data());
    const size_t expected = size / 3 < 256 ? size / 3 : 256;
    FUZZ_CHECK(entries == expected);
    FUZZ_CHECK(expected == 0 || std::memcmp(palette.data(), data, expected * 3) == 0);
    for (size_t i = expected * 3; i < palette.size(); ++i) FUZZ_CHECK(palette[i] == 0x5A);
    return 0;
}
