// tests/fuzz/wav_fuzz.cpp -- a WAV file of any bytes: the reader either takes it, giving
// 1 .. 30 s of whole stereo frames, or refuses it with a reason and nothing decoded; and
// the same bytes always give the same samples.
#include <string>

#include "formats/wav.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WavSound sound;
    std::string problem;
    const bool taken = DecodeWav(FuzzBytes(data, size), sound, problem);
    if (taken) {
        FUZZ_CHECK(sound.frames >= 1 && sound.frames <= WavLongestFrames);
        FUZZ_CHECK(sound.samples.size() == size_t(sound.frames) * 2);
        WavSound again;
        std::string none;
        FUZZ_CHECK(DecodeWav(FuzzBytes(data, size), again, none));
        FUZZ_CHECK(again.samples == sound.samples);
    } else {
        FUZZ_CHECK(!problem.empty());
        FUZZ_CHECK(sound.frames == 0 && sound.samples.empty());
    }
    return 0;
}
