// tools/assetbuild/music.cpp -- the music compiler: a song as text to a music file
// (formats/music.h) that the sound device's sequencer plays.
//
// Source text, one setting a line, "#" starts a comment:
//   tempo BPM                  beats a minute; a row is a sixteenth note (a quarter beat)
//   instrument NAME            a tone; the lines below set it:
//     wave square|saw|triangle|sine
//     duty FRACTION            the square's high part (default 0.5)
//     bright N                 harmonics above the Nth fade (1 / (1 + (k / N)^2)); default none
//     attack SECONDS  decay SECONDS  sustain FRACTION  release SECONDS   the envelope
//     volume FRACTION          default 0.5
//     pan POSITION             -1 left .. 0 middle .. 1 right (constant power)
//     vibrato HZ DEPTH [DELAY] the pitch wavers by DEPTH (a fraction) after DELAY seconds
//   drum NAME                  a sample: "volume" and "pan" lines, then the layers of a
//                              sound as the effects describe them ("layer", "wave", ...)
//   pattern NAME               rows of notes; each line below:
//     CHANNEL INSTRUMENT TOKEN ...   channel 1..12, one token a row: a note (c4, fs3, bb2;
//                              c4 is middle C), "." goes on as before, "-" ends the note;
//                              for a drum "x" strikes it, "o" strikes it softly
//   song                       the bars, in order; each line below:
//     play PATTERN[+N|-N] ...  one bar: the patterns together, tones moved N semitones;
//                              the bar lasts as long as its longest pattern
//     repeat N ... end         the bars between played N times
//     loop                     where the song goes on after its last bar (without it the
//                              song plays once)
//
// Each tone is built as single-cycle tables, one an octave, each holding only the
// harmonics that stay below 19.5 kHz for the highest note it plays (so nothing folds
// back), 200 at most.
#include "tools/assetbuild/assetbuild.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

#include "formats/music.h"
#include "formats/wav.h"
#include "tools/assetbuild/parse.h"

namespace {

enum class Wave { Square, Saw, Triangle, Sine };

struct Instrument {
    std::string name;
    bool drum = false;
    Wave wave = Wave::Square;
    double duty = 0.5, bright = 0;
    double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.05;
    double volume = 0.5, pan = 0;
    double vibratoRate = 0, vibratoDepth = 0, vibratoDelay = 0;
    SourceText layers;   // a drum's sound
    size_t line = 0;
};

struct Track {
    int channel;
    size_t instrument;
    std::vector<std::string> tokens;
    size_t line;
};

struct Pattern {
    std::vector<Track> tracks;
    size_t rows = 0;
};

struct Bar {
    std::vector<std::pair<size_t, int>> patterns;   // pattern, transposition
    size_t line;
};

// A note's MIDI number (c4 = 60), or -1 when the token is not a note.
int NoteNumber(const std::string& t) {
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7};   // a b c d e f g
    if (t.size() < 2 || t[0] < 'a' || t[0] > 'g') return -1;
    int n = semitones[t[0] - 'a'];
    size_t at = 1;
    if (t[at] == 's') n += 1, ++at;
    else if (t[at] == 'b' && t.size() > 2) n -= 1, ++at;
    if (at + 1 != t.size() || t[at] < '0' || t[at] > '8') return -1;
    return 12 * (t[at] - '0' + 1) + n;
}

// The tables of a tone: MusicTables single cycles, the same scale for all.
std::vector<int16_t> ToneTables(const Instrument& in) {
    constexpr size_t N = MusicTableSize;
    std::vector<std::vector<double>> tables(MusicTables, std::vector<double>(N, 0.0));
    double peak = 0;
    for (int t = 0; t < MusicTables; ++t) {
        // The highest note of this table: MIDI 35 + 12 t (B1, B2, ...).
        const double top = 440 * std::pow(2.0, (35 + 12 * t - 69) / 12.0) * (1 + in.vibratoDepth);
        const int harmonics = std::clamp(int(19500 / top), 1, 200);
        for (int k = 1; k <= harmonics; ++k) {
            double a = 0, shift = 0;
            switch (in.wave) {
            case Wave::Saw: a = -1.0 / k; break;
            case Wave::Square:
                a = 4 / (k * std::numbers::pi) * std::sin(k * std::numbers::pi * in.duty);
                shift = std::numbers::pi / 2 - k * std::numbers::pi * in.duty;   // cos about the pulse's middle
                break;
            case Wave::Triangle:
                if (k % 2 == 1) a = 8 / (std::numbers::pi * std::numbers::pi) * ((k / 2) % 2 ? -1.0 : 1.0) / (k * k);
                break;
            case Wave::Sine: a = k == 1 ? 1 : 0; break;
            }
            if (in.bright > 0) a /= 1 + (k / in.bright) * (k / in.bright);
            if (a == 0) continue;
            for (size_t i = 0; i < N; ++i)
                tables[size_t(t)][i] += a * std::sin(2 * std::numbers::pi * k * double(i) / double(N) + shift);
        }
        for (double v : tables[size_t(t)]) peak = std::max(peak, std::abs(v));
    }
    std::vector<int16_t> out;
    out.reserve(MusicTables * N);
    for (const std::vector<double>& table : tables)
        for (double v : table) out.push_back(int16_t(std::lround(v / peak * 0.9 * 32767)));
    return out;
}

void Put16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(Bytes& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

uint32_t Frames(double seconds) {
    return uint32_t(std::lround(seconds * WavMixRate));
}

uint16_t Fraction(double f) {
    return uint16_t(std::lround(std::clamp(f, 0.0, 1.0) * 32768));
}

}  // namespace

Bytes BuildMusic(const SourceText& source) {
    double tempo = 0;
    std::vector<Instrument> instruments;
    std::map<std::string, size_t> instrumentByName, patternByName;
    std::vector<Pattern> patterns;
    std::vector<Bar> bars;
    size_t loopBar = SIZE_MAX;
    enum class Section { None, Instrument, Drum, Pattern, Song } section = Section::None;
    std::vector<std::pair<size_t, long>> repeats;   // where a repeat's bars begin, and how often
    bool songSeen = false;

    for (size_t i = 0; i < source.lines.size(); ++i) {
        const std::vector<std::string> w = Words(WithoutComment(source.lines[i]));
        if (w.empty()) continue;
        const std::string& key = w[0];
        const std::string where = Where(source, i);
        auto args = [&](size_t lo, size_t hi) {
            if (w.size() - 1 < lo || w.size() - 1 > hi)
                Fail(where, key + " takes " + std::to_string(lo) + (hi != lo ? " or more" : "") + " values");
        };
        auto num = [&](size_t k, double lo, double hi) { return Number(source, i, w[k], lo, hi); };
        if (key == "tempo") {
            args(1, 1);
            tempo = num(1, 40, 300);
            section = Section::None;
            continue;
        }
        if (key == "instrument" || key == "drum") {
            args(1, 1);
            if (instrumentByName.count(w[1])) Fail(where, "an instrument or drum \"" + w[1] + "\" is named twice");
            if (instruments.size() == size_t(MusicMostInstruments)) Fail(where, "too many instruments");
            instrumentByName[w[1]] = instruments.size();
            instruments.emplace_back();
            instruments.back().name = w[1];
            instruments.back().drum = key == "drum";
            instruments.back().line = i;
            if (key == "drum") {
                instruments.back().attack = 0;
                instruments.back().decay = 0;
                instruments.back().sustain = 1;
                instruments.back().release = 0.005;
                instruments.back().layers.path = source.path;
            }
            section = key == "drum" ? Section::Drum : Section::Instrument;
            continue;
        }
        if (key == "pattern") {
            args(1, 1);
            if (patternByName.count(w[1])) Fail(where, "a pattern \"" + w[1] + "\" is named twice");
            patternByName[w[1]] = patterns.size();
            patterns.emplace_back();
            section = Section::Pattern;
            continue;
        }
        if (key == "song") {
            args(0, 0);
            if (songSeen) Fail(where, "one song a file");
            songSeen = true;
            section = Section::Song;
            continue;
        }
        switch (section) {
        case Section::None: Fail(where, "\"" + key + "\" belongs to an instrument, a drum, a pattern or the song");
        case Section::Drum: {
            Instrument& in = instruments.back();
            if (in.layers.lines.empty() && (key == "volume" || key == "pan")) {
                args(1, 1);
                if (key == "volume") in.volume = num(1, 0, 1);
                else in.pan = num(1, -1, 1);
                break;
            }
            // The drum's sound: its lines as a sound text of their own, numbered as here.
            while (in.layers.lines.size() < i) in.layers.lines.push_back("");
            in.layers.lines.push_back(source.lines[i]);
            break;
        }
        case Section::Instrument: {
            Instrument& in = instruments.back();
            if (key == "wave") {
                args(1, 1);
                if (w[1] == "square") in.wave = Wave::Square;
                else if (w[1] == "saw") in.wave = Wave::Saw;
                else if (w[1] == "triangle") in.wave = Wave::Triangle;
                else if (w[1] == "sine") in.wave = Wave::Sine;
                else Fail(where, "unknown wave \"" + w[1] + "\" (square, saw, triangle, sine)");
            } else if (key == "duty") {
                args(1, 1);
                in.duty = num(1, 0.01, 0.99);
            } else if (key == "bright") {
                args(1, 1);
                in.bright = num(1, 1, 200);
            } else if (key == "attack") {
                args(1, 1);
                in.attack = num(1, 0, 10);
            } else if (key == "decay") {
                args(1, 1);
                in.decay = num(1, 0, 10);
            } else if (key == "sustain") {
                args(1, 1);
                in.sustain = num(1, 0, 1);
            } else if (key == "release") {
                args(1, 1);
                in.release = num(1, 0, 10);
            } else if (key == "volume") {
                args(1, 1);
                in.volume = num(1, 0, 1);
            } else if (key == "pan") {
                args(1, 1);
                in.pan = num(1, -1, 1);
            } else if (key == "vibrato") {
                args(2, 3);
                in.vibratoRate = num(1, 0.1, 20);
                in.vibratoDepth = num(2, 0, 0.1);
                in.vibratoDelay = w.size() > 3 ? num(3, 0, 10) : 0;
            } else {
                Fail(where, "unknown setting \"" + key + "\"");
            }
            break;
        }
        case Section::Pattern: {
            args(2, 256);
            const double channel = num(0, 1, MusicChannels);
            if (channel != std::floor(channel)) Fail(where, "a channel is a whole number 1.." + std::to_string(MusicChannels));
            const auto found = instrumentByName.find(w[1]);
            if (found == instrumentByName.end()) Fail(where, "no instrument or drum \"" + w[1] + "\" above");
            Track t{int(channel) - 1, found->second, {w.begin() + 2, w.end()}, i};
            const bool drum = instruments[t.instrument].drum;
            for (const std::string& token : t.tokens) {
                const bool ok = token == "." || token == "-" || (drum ? token == "x" || token == "o" : NoteNumber(token) >= 0);
                if (!ok) Fail(where, "\"" + token + "\" is not " + (drum ? "x, o, . or -" : "a note, . or -"));
            }
            patterns.back().rows = std::max(patterns.back().rows, t.tokens.size());
            patterns.back().tracks.push_back(std::move(t));
            break;
        }
        case Section::Song: {
            if (key == "loop") {
                args(0, 0);
                if (!repeats.empty()) Fail(where, "the loop is not inside a repeat");
                if (loopBar != SIZE_MAX) Fail(where, "one loop a song");
                loopBar = bars.size();
            } else if (key == "repeat") {
                args(1, 1);
                long n = 0;
                if (!ParseNumber(w[1], n) || n < 1 || n > 64) Fail(where, "a repeat is 1 to 64 times");
                repeats.emplace_back(bars.size(), n);
            } else if (key == "end") {
                args(0, 0);
                if (repeats.empty()) Fail(where, "an end without a repeat");
                const auto [from, times] = repeats.back();
                repeats.pop_back();
                const std::vector<Bar> body(bars.begin() + long(from), bars.end());
                for (long k = 1; k < times; ++k) bars.insert(bars.end(), body.begin(), body.end());
            } else if (key == "play") {
                args(1, 16);
                Bar bar{{}, i};
                for (size_t k = 1; k < w.size(); ++k) {
                    const size_t sign = w[k].find_first_of("+-");
                    const std::string name = w[k].substr(0, sign);
                    int shift = 0;
                    if (sign != std::string::npos) {
                        long n = 0;
                        if (!ParseNumber(w[k].substr(sign + (w[k][sign] == '+' ? 1 : 0)), n) || n < -36 || n > 36)
                            Fail(where, "\"" + w[k] + "\": a pattern moves -36 to 36 semitones");
                        shift = int(n);
                    }
                    const auto found = patternByName.find(name);
                    if (found == patternByName.end()) Fail(where, "no pattern \"" + name + "\" above");
                    bar.patterns.emplace_back(found->second, shift);
                }
                bars.push_back(bar);
            } else {
                Fail(where, "unknown song line \"" + key + "\" (play, repeat, end, loop)");
            }
            break;
        }
        }
    }
    if (!repeats.empty()) Fail(source.path, "a repeat without its end");
    if (tempo == 0) Fail(source.path, "a song has a tempo");
    if (instruments.empty()) Fail(source.path, "a song has instruments");
    if (bars.empty()) Fail(source.path, "a song has a song section that plays bars");
    if (loopBar == bars.size()) Fail(source.path, "the loop comes before a bar");

    // The notes, bar by bar.
    std::vector<MusicEvent> events;
    size_t row = 0, loopRow = SIZE_MAX;
    for (size_t b = 0; b < bars.size(); ++b) {
        if (b == loopBar) loopRow = row;
        const Bar& bar = bars[b];
        size_t length = 0;
        std::map<std::pair<size_t, int>, size_t> used;   // (row, channel) to the line that used it
        for (const auto& [p, shift] : bar.patterns) {
            const Pattern& pattern = patterns[p];
            length = std::max(length, pattern.rows);
            for (const Track& t : pattern.tracks) {
                const Instrument& in = instruments[t.instrument];
                for (size_t r = 0; r < t.tokens.size(); ++r) {
                    const std::string& token = t.tokens[r];
                    if (token == ".") continue;
                    const auto [it, fresh] = used.try_emplace({r, t.channel}, t.line);
                    if (!fresh)
                        Fail(Where(source, bar.line), "channel " + std::to_string(t.channel + 1) + " plays twice at row " +
                                                          std::to_string(r + 1) + " (lines " + std::to_string(it->second + 1) +
                                                          " and " + std::to_string(t.line + 1) + ")");
                    MusicEvent e{uint32_t(row + r), uint8_t(t.channel), uint8_t(t.instrument), 0, 0, 0};
                    if (token == "x" || token == "o") {
                        e.velocity = token == "x" ? 112 : 64;
                        e.step = 1u << 16;
                    } else if (token != "-") {
                        const int note = NoteNumber(token) + shift;
                        if (note < 12 || note > 108) Fail(Where(source, t.line), token + " moved out of C0 .. C8");
                        const double hz = 440 * std::pow(2.0, (note - 69) / 12.0);
                        e.velocity = 100;
                        e.table = uint8_t(std::clamp((note - 24) / 12, 0, MusicTables - 1));
                        e.step = uint32_t(std::llround(hz / WavMixRate * 4294967296.0));
                    }
                    if (e.velocity == 0 && in.drum) continue;   // a drum is never stopped
                    events.push_back(e);
                }
            }
        }
        row += length;
    }
    std::stable_sort(events.begin(), events.end(), [](const MusicEvent& a, const MusicEvent& b) { return a.row < b.row; });
    if (events.size() > MusicMostEvents) Fail(source.path, "too many notes");
    const uint32_t framesPerRow = uint32_t(std::lround(WavMixRate * 60.0 / (tempo * 4)));

    Bytes out = {'V', 'W', 'M', 'U', 'S', 'I', 'C', 26, 1, 0, 0, 0};
    Put32(out, framesPerRow);
    Put32(out, uint32_t(row));
    Put32(out, loopRow == SIZE_MAX ? NoLoopRow : uint32_t(loopRow));
    Put16(out, uint32_t(instruments.size()));
    Put32(out, uint32_t(events.size()));
    for (const Instrument& in : instruments) {
        out.push_back(in.drum ? 1 : 0);
        out.push_back(0);
        Put16(out, Fraction(in.volume));
        const double angle = (in.pan + 1) * std::numbers::pi / 4;
        Put16(out, Fraction(std::cos(angle)));
        Put16(out, Fraction(std::sin(angle)));
        Put32(out, Frames(in.attack));
        Put32(out, Frames(in.decay));
        Put16(out, Fraction(in.sustain));
        Put32(out, Frames(in.release));
        Put32(out, uint32_t(std::llround(in.vibratoRate / WavMixRate * 4294967296.0)));
        Put16(out, uint32_t(std::lround(in.vibratoDepth * 65536)));
        Put32(out, Frames(in.vibratoDelay));
        std::vector<int16_t> samples;
        if (in.drum) {
            if (in.layers.lines.empty()) Fail(Where(source, in.line), "a drum has layers");
            const std::vector<double> sound = RenderSoundLayers(in.layers);
            double peak = 0;
            for (double v : sound) peak = std::max(peak, std::abs(v));
            if (peak == 0) Fail(Where(source, in.line), "the drum is silent");
            if (sound.size() > MusicLongestDrum) Fail(Where(source, in.line), "a drum lasts 5 seconds at most");
            for (double v : sound) samples.push_back(int16_t(std::lround(v / peak * 0.9 * 32767)));
            Put32(out, uint32_t(samples.size()));
        } else {
            samples = ToneTables(in);
        }
        for (int16_t s : samples) Put16(out, uint16_t(s));
    }
    for (const MusicEvent& e : events) {
        Put32(out, e.row);
        out.push_back(e.channel);
        out.push_back(e.instrument);
        out.push_back(e.velocity);
        out.push_back(e.table);
        Put32(out, e.step);
    }
    const double rowSeconds = double(framesPerRow) / WavMixRate;
    if (loopRow == SIZE_MAX)
        std::printf("%s: %.1f s, played once, %zu instruments, %zu notes\n", source.path.c_str(), double(row) * rowSeconds,
                    instruments.size(), events.size());
    else
        std::printf("%s: %.1f s, then again from %.1f s (a loop of %.1f s), %zu instruments, %zu notes\n",
                    source.path.c_str(), double(row) * rowSeconds, double(loopRow) * rowSeconds,
                    double(row - loopRow) * rowSeconds, instruments.size(), events.size());
    return out;
}
