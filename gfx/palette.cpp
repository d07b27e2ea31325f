// gfx/palette.cpp -- colours to the DAC, and palette files: raw RGB triples, colour 0
// first, no header. Loading never fails loudly and forgets its failures; saving goes
// through a created file that replaces the old one only when it was written whole.
#include "gfx/palette.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/pc/dosfile.h"
#include "platform/pc/video.h"

namespace {
constexpr int RecordBytes = 3;                            // red, green, blue
constexpr int PaletteEntries = PaletteBytes / RecordBytes;   // 256
static_assert(PaletteEntries == 256, "a palette holds 256 colours");
}  // namespace

void SetPalette(uint8_t first, uint16_t count, const uint8_t* colours) {
    int n = count & 0xFF;
    if (n == 0) n = 256;
    SetDacColours(first, n, colours);
}

uint16_t ReadPaletteRecords(std::span<const uint8_t> bytes, uint8_t* buffer) {
    const size_t records = std::min<size_t>(bytes.size() / RecordBytes, PaletteEntries);
    if (records > 0)
        std::memcpy(buffer, bytes.data(), records * RecordBytes);
    return uint16_t(records);
}

// Takes the file's whole records, at most 256 of them: a longer file gives its first 256
// records and a trailing part of a record is ignored. Entries not read keep their values.
bool ReadPaletteFile(const char* fileName, uint8_t* buffer) {
    DosFile* file = DosOpen(fileName);
    if (file == nullptr) return false;
    std::vector<uint8_t> bytes;
    const bool whole = DosReadAll(file, bytes, PaletteBytes);   // a read error: keep the records that came whole
    DosClose(file);
    ReadPaletteRecords(bytes, buffer);
    return whole;
}

void LoadPalette(const char* fileName, uint8_t* buffer) {
    ReadPaletteFile(fileName, buffer);
    DosClearError();
}

bool SavePalette(const char* fileName, const uint8_t* buffer, uint16_t count) {
    // The buffer holds 256 entries; never write past them.
    const uint32_t entries = count < PaletteEntries ? count : uint32_t(PaletteEntries);
    DosFile* file = DosCreate(fileName);
    if (file == nullptr) return false;
    if (!DosWrite(file, buffer, entries * RecordBytes)) {
        DosAbandon(file);
        return false;
    }
    return DosClose(file);
}
