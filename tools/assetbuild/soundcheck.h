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
// 60 dB of the loudest. Returns -200 where no bin exceeds.
double FalseToneDb(const std::vector<double>& made, const std::vector<double>& clean);
