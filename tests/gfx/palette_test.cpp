// tests/gfx/palette_test.cpp -- colours to the DAC and palette files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "gfx/palette.h"
#include "platform/pc/dosfile.h"
#include "platform/pc/video.h"

namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed at the end of this statement, before the
// caller loads the file. Binary mode keeps each byte as given.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
// A file that cannot be opened gives an empty string, the same result as an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A palette whose every byte tells where it came from.
std::vector<uint8_t> Pattern(uint8_t seed, size_t bytes = PaletteBytes) {
    // Values stay in 0..63 and step by 5, which shares no factor with 64, so the sequence repeats
    // only after 64 bytes. Seed 7 starts 7, 12, 17. Guard values such as 0xEE lie outside this
    // range.
    std::vector<uint8_t> p(bytes);
    for (size_t i = 0; i < bytes; ++i) p[i] = uint8_t((i * 5 + seed) % 64);
    return p;
}

//-----------------------------------------------------------------------------
// SetPalette
//-----------------------------------------------------------------------------
struct SetPaletteCase {
    uint8_t first;
    uint16_t count;
    // Three bytes a colour, so this is first * 3: colour 224 starts at byte 672.
    int offset;   // where in the palette the colours are taken from
    // The low byte of count, with 0 read as 256: 0x0103 gives 3, 0x0200 gives 256.
    int sent;     // colours the DAC receives
};
const SetPaletteCase SetPaletteCases[] = {
    {0, 256, 0, 256},      // the whole palette
    {224, 32, 672, 32},    // the cycled colours 224..255
    {0, 0, 0, 256},        // 0 stands for 256
    {10, 0x0103, 30, 3},   // only the low 8 bits count
    {0, 0x0200, 0, 256},
    {200, 1, 600, 1},
};

TEST(SetPalette, SendsTheLowEightBitsOfCountColours) {
    const std::vector<uint8_t> p = Pattern(7);
    for (const SetPaletteCase& c : SetPaletteCases) {
        SCOPED_TRACE(testing::Message() << "first " << int(c.first) << " count " << c.count);
        // Every colour starts as 63, so an entry that SetPalette should leave alone can be checked
        // too.
        const std::vector<uint8_t> blank(PaletteBytes, 63);
        SetDacColours(0, 256, blank.data());
        // Read after the blanking call, so the difference below counts SetPalette alone: one write
        // for a call, however many colours it sends.
        const uint32_t writes = DacWrites();
        SetPalette(c.first, c.count, p.data() + c.offset);
        EXPECT_EQ(DacWrites(), writes + 1);
        std::vector<uint8_t> dac(PaletteBytes);
        GetDacColours(0, 256, dac.data());
        for (int i = 0; i < 256; ++i) {
            // For first 10 and 3 sent, entries 10 to 12 come from the palette. Byte k = 1 of entry
            // 11 is then compared with p[30 + 3 + 1].
            const bool sent = i >= c.first && i < c.first + c.sent;
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(dac[size_t(i * 3 + k)], sent ? p[size_t(c.offset + (i - c.first) * 3 + k)] : 63)
                    << "colour " << i;
        }
    }
}

//-----------------------------------------------------------------------------
// Palette files
//-----------------------------------------------------------------------------
class PaletteFileTest : public testing::Test {
protected:
    // Each test in a fresh directory of its own, made the current one.
    void SetUp() override {
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::random_device random;
        // create_directory returns false when the directory already exists, so another random
        // number is tried until the directory is new.
        do {
            dir = fs::temp_directory_path() / ("vw_gfx_" + name + "_" + std::to_string(random()));
        } while (!fs::create_directory(dir));
        previous = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        // The current directory is left before it is deleted, since some systems refuse to remove
        // a directory in use.
        fs::current_path(previous);
        fs::remove_all(dir);
    }
    std::string dir;
    fs::path previous;
};

struct LoadCase {
    size_t fileBytes;
    // Whole 3-byte records, capped at 256: 301 bytes hold 100 records and one byte over.
    int entriesReplaced;
};
const LoadCase LoadCases[] = {
    {768, 256},   // a whole palette
    {300, 100},   // entries 0..99, the rest as they were
    {770, 256},   // two extra bytes ignored
    {0, 0},       // an empty file changes nothing
    {2, 0},       // less than one record
    {301, 100},   // a trailing part of a record is ignored
    {1000, 256},  // longer than a palette: the first 256 records, nothing beyond
};

TEST_F(PaletteFileTest, LoadPaletteTakesTheWholeRecordsThatFit) {
    for (const LoadCase& c : LoadCases) {
        SCOPED_TRACE(testing::Message() << c.fileBytes << " bytes");
        const std::vector<uint8_t> file = Pattern(3, c.fileBytes);
        WriteFile(dir + "/COLOURS.PAL", std::string(file.begin(), file.end()));
        // The palette with guard bytes on both sides.
        std::vector<uint8_t> memory(PaletteBytes + 64, 0xEE);
        // 32 guard bytes lie before the palette and 32 after it. Pattern cannot produce 0xEE, so a
        // changed guard byte or an entry wrongly replaced shows up.
        uint8_t* buffer = memory.data() + 32;
        LoadPalette("COLOURS.PAL", buffer);
        for (int i = 0; i < PaletteBytes; ++i)
            ASSERT_EQ(buffer[i], i < c.entriesReplaced * 3 ? file[size_t(i)] : 0xEE) << "byte " << i;
        for (int i = 0; i < 32; ++i) {
            ASSERT_EQ(memory[size_t(i)], 0xEE);
            ASSERT_EQ(memory[size_t(32 + PaletteBytes + i)], 0xEE);
        }
        // A short, empty or overlong file leaves no error behind either.
        EXPECT_EQ(DosError(), 0);
    }
}

TEST_F(PaletteFileTest, LoadPaletteOfAMissingFileChangesNothingAndForgetsTheFailure) {
    std::vector<uint8_t> buffer(PaletteBytes, 9);
    LoadPalette("NOSUCH.PAL", buffer.data());
    EXPECT_EQ(buffer, std::vector<uint8_t>(PaletteBytes, 9));
    EXPECT_EQ(DosError(), 0);
    // Here the directory is missing as well as the file, and the error must be cleared in the same
    // way.
    LoadPalette("NODIR\\NOSUCH.PAL", buffer.data());
    EXPECT_EQ(DosError(), 0);
}

TEST_F(PaletteFileTest, LoadPaletteFindsTheFileWithoutRegardToCase) {
    const std::vector<uint8_t> file = Pattern(1);
    WriteFile(dir + "/vektro.pal", std::string(file.begin(), file.end()));
    std::vector<uint8_t> buffer(PaletteBytes, 0);
    LoadPalette("VEKTRO.PAL", buffer.data());
    EXPECT_EQ(buffer, file);
}

TEST_F(PaletteFileTest, SavedPaletteLoadsBackTheSame) {
    const std::vector<uint8_t> p = Pattern(11);
    EXPECT_TRUE(SavePalette("SAVED.PAL", p.data(), 256));
    EXPECT_EQ(ReadFile(dir + "/SAVED.PAL"), std::string(p.begin(), p.end()));
    std::vector<uint8_t> q(PaletteBytes, 0);
    LoadPalette("SAVED.PAL", q.data());
    EXPECT_EQ(q, p);
}

TEST_F(PaletteFileTest, SavePaletteWritesCountRecordsAndReplacesTheOldFile) {
    // The old file is longer than the 300 bytes written next, so old bytes left at the end would
    // make the comparison fail.
    WriteFile(dir + "/SAVED.PAL", std::string(768, '\x01'));
    const std::vector<uint8_t> p = Pattern(2);
    EXPECT_TRUE(SavePalette("SAVED.PAL", p.data(), 100));
    EXPECT_EQ(ReadFile(dir + "/SAVED.PAL"), std::string(p.begin(), p.begin() + 300));
    // Zero means no records here and leaves an empty file, unlike SetPalette, where a count of 0
    // sends 256 colours.
    EXPECT_TRUE(SavePalette("SAVED.PAL", p.data(), 0));
    EXPECT_EQ(ReadFile(dir + "/SAVED.PAL"), "");
}

TEST_F(PaletteFileTest, SavePaletteNeverWritesMoreThanThePaletteHolds) {
    const std::vector<uint8_t> p = Pattern(4);
    // 1000 records would need 3000 bytes, but p holds 768. The count is cut to 256 and the call
    // still reports success.
    EXPECT_TRUE(SavePalette("BIG.PAL", p.data(), 1000));
    EXPECT_EQ(ReadFile(dir + "/BIG.PAL"), std::string(p.begin(), p.end()));
}

TEST_F(PaletteFileTest, SavePaletteThatCannotCreateTheFileSaysSo) {
    const std::vector<uint8_t> p = Pattern(4);
    EXPECT_FALSE(SavePalette("NODIR\\X.PAL", p.data(), 256));
    EXPECT_FALSE(fs::exists(dir + "/NODIR/X.PAL"));
}

}  // namespace

// The reader over a file's bytes: whole records only, at most 256, the rest untouched.
TEST(ReadPaletteRecords, WholeRecordsIntoTheFirstEntries) {
    struct Case { size_t size; uint16_t entries; };
    // 767 bytes make 255 records with 2 bytes over, one byte short of the full palette; 5000 bytes
    // must still stop at 256.
    const Case cases[] = {{0, 0}, {2, 0}, {3, 1}, {300, 100}, {767, 255}, {768, 256}, {770, 256}, {5000, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> bytes(c.size);
        for (size_t i = 0; i < c.size; ++i) bytes[i] = uint8_t(i % 64);
        // The source bytes stay below 64, so 99 marks an entry that was not written.
        std::vector<uint8_t> palette(768, 99);
        EXPECT_EQ(ReadPaletteRecords(bytes, palette.data()), c.entries);
        for (size_t i = 0; i < 768; ++i)
            ASSERT_EQ(palette[i], i < c.entries * 3u ? uint8_t(i % 64) : 99) << i;
    }
}
