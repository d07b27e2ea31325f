// tools/assetbuild/soundcheck.h -- the measurements the sound builder prints and checks:
// loudness (K-weighted, in LUFS), peak, DC offset, and false tones (aliasing) against a
// cleaner render of the same description.
#pragma once
#include <string>
#include <vector>

// The loudest 400 ms of a mono signal at 48,000 per second (full scale 1.0): the
// momentary loudness of ITU-R BS.1770 (K-weighted mean square, -0.691 + 10 log10), taken
// every 10 ms, the signal followed by 400 ms of silence so that a short sound counts once.
// Silence gives -200.
double LoudestMomentary(const std::vector<double>& signal);

// The loudest 3 s window, the same way (EBU's short-term loudness).
double LoudestShortTerm(const std::vector<double>& signal);

// The largest magnitude, in dB of full scale (-200 for silence).
double PeakDb(const std::vector<double>& signal);

// The mean, in 16-bit steps (LSB).
double DcLsb(const std::vector<double>& signal);

// False tones of `made` against `clean`, both at 48,000 per second and of one length: in
// spectra of 2,048 frames (Blackman-Harris, every 512 frames), the strongest bin where
// made has more than twice the energy of clean, by how much it exceeds clean, in dB below
// the strongest bin of clean in the same spectrum; the worst spectrum of those within
// 40 dB of the loudest (below that a 16-bit file's own steps are the floor). Returns
// -200 where no bin exceeds.
double FalseToneDb(const std::vector<double>& made, const std::vector<double>& clean);

// A stereo mix (interleaved left, right), full scale 1.0.
struct StereoMix {
    std::vector<double> samples;
    size_t Frames() const { return samples.size() / 2; }
};

// The share of the mix's energy (both channels) that the stem holds, 0..1.
double EnergyShare(const StereoMix& mix, const StereoMix& stem);

// Where each sound of a stem begins (frames): the 2.5 ms blocks whose energy is at least
// four times the block's before, and above -50 dBFS.
std::vector<size_t> Onsets(const StereoMix& stem);

// For a sound of the stem starting at `at`: its energy over the next 50 ms against the
// rest of the mix's (mix minus stem) in the same 50 ms, in dB (+ when the stem is louder).
double MarginAt(const StereoMix& mix, const StereoMix& stem, size_t at);
