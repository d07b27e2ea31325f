// tests/fuzz/music_fuzz.cpp -- a music file of any bytes: the reader either takes it, and
// the sequencer then plays a second of it twice over with the same samples, every one
// within what its channels can add up to; or refuses it with a reason and nothing read.
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/music.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MusicSong song;
    std::string problem;
    const bool taken = DecodeMusic(FuzzBytes(data, size), song, problem);
    if (!taken) {
        FUZZ_CHECK(!problem.empty());
        FUZZ_CHECK(song.instruments.empty() && song.events.empty());
        return 0;
    }
    FUZZ_CHECK(!song.instruments.empty());
    std::vector<int32_t> a(48000 * 2, 0), b(48000 * 2, 0);
    MusicPlayer player;
    MusicStart(player, &song);
    MusicRender(player, a.data(), 48000, 32768);
    MusicStart(player, &song);
    for (uint32_t at = 0; at < 48000; at += 200) MusicRender(player, b.data() + size_t(at) * 2, 200, 32768);
    FUZZ_CHECK(a == b);
    for (int32_t v : a) FUZZ_CHECK(std::abs(v) <= MusicChannels * 32768);
    return 0;
}
