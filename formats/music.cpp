// formats/music.cpp -- the music file's reader and the sequencer.
#include "formats/music.h"

namespace {

// Decodes a music file into a MusicSong and plays it as stereo frames mixed into the caller's
// buffer. DecodeMusic checks every index and range once, and the player relies on that without
// testing again. MusicRender starts each row's events on the channels' voices, then takes one
// sample per voice from NextSample, scales it by the level that Envelope keeps, and adds it to the
// sum. Voices point into the song's instruments, so the song must stay unchanged and in place
// while a player uses it. Call MusicStart before rendering; MusicFinished tells when the last
// voice has died away.
constexpr int32_t FullLevel = 1 << 24;   // the envelope at its top
enum Stage : uint8_t { Attack, Decay, Sustain, Release };

// A reader over the file's bytes that fails softly past the end.
struct Reader {
    std::span<const uint8_t> bytes;
    size_t at = 0;
    bool failed = false;
    bool Has(size_t n) {
        // The position moves only after a successful check, so it never passes the end and the
        // subtraction can't wrap. Once failed is set, every later read returns 0, which lets
        // callers read several fields and test once.
        if (bytes.size() - at < n) failed = true;
        return !failed;
    }
    uint32_t U8() { return Has(1) ? bytes[at++] : 0; }
    uint32_t U16() {
        if (!Has(2)) return 0;
        const uint32_t v = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8;
        at += 2;
        return v;
    }
    uint32_t U32() {
        // The low half is read in its own statement because the order in which the operands of |
        // are evaluated is not fixed.
        const uint32_t lo = U16();
        return lo | U16() << 16;
    }
    void Samples(std::vector<int16_t>& out, size_t n) {
        // Checked before the resize, so a file cut short does not cause the allocation.
        if (!Has(n * 2)) return;
        out.resize(n);
        for (size_t i = 0; i < n; ++i) out[i] = int16_t(uint16_t(bytes[at + i * 2] | bytes[at + i * 2 + 1] << 8));
        at += n * 2;
    }
};

bool Refuse(std::string& problem, const char* why) {
    problem = why;
    return false;
}

// The envelope's change a frame to go `distance` in `frames` (at least one step).
int32_t RateOver(int32_t distance, uint32_t frames) {
    // No frames means the whole distance in one step.
    if (frames == 0) return distance > 0 ? distance : 1;
    const int32_t r = int32_t(distance / int64_t(frames));
    // A rate of 0 would leave the envelope stuck, hence at least 1. The division rounds down, so a
    // stage can last slightly longer than asked: 1 << 24 over 48000 frames gives 349 a frame and
    // takes 48073 frames.
    return r > 0 ? r : 1;
}

int32_t SustainLevel(const MusicInstrument& i) {
    // Scales 0..32768 to 0..FullLevel, so 16384 gives 8388608. The shift needs 64 bits, as 32768
    // << 24 is 2 to the 39th.
    return int32_t((int64_t(i.sustain) << 24) / 32768);
}

void NoteOn(MusicVoice& v, const MusicInstrument& instrument, const MusicEvent& e) {
    // A tone repeated on the same instrument keeps its phase, so the waveform runs on without a
    // jump.
    const bool sameTone = v.instrument == &instrument && instrument.kind == 0;
    v.instrument = &instrument;
    if (!sameTone) v.phase = 0;
    if (instrument.kind == 1) v.phase = 0;   // a drum starts its sample again
    v.step = e.step;
    v.table = e.table;
    v.velocity = e.velocity;
    v.age = 0;
    v.vibratoPhase = 0;
    // The attack rises from where the voice is, so a new note never clicks.
    v.stage = Attack;
    v.rate = RateOver(FullLevel - v.level, instrument.attack);
}

void NoteOff(MusicVoice& v) {
    // A second note-off is ignored; working out the rate again from the lower level would stretch
    // the fade.
    if (v.instrument == nullptr || v.stage == Release) return;
    v.stage = Release;
    v.rate = RateOver(v.level, v.instrument->release);
}

// Moves the envelope on one frame; false once the voice has died away.
bool Envelope(MusicVoice& v) {
    const MusicInstrument& i = *v.instrument;
    switch (v.stage) {
    case Attack:
        v.level += v.rate;
        if (v.level >= FullLevel) {
            v.level = FullLevel;
            v.stage = Decay;
            v.rate = RateOver(FullLevel - SustainLevel(i), i.decay);
        }
        break;
    case Decay:
        v.level -= v.rate;
        if (v.level <= SustainLevel(i)) {
            v.level = SustainLevel(i);
            v.stage = Sustain;
        }
        break;
    case Sustain: break;
    case Release:
        v.level -= v.rate;
        if (v.level <= 0) v.level = 0;
        break;
    }
    // Level 0 ends a voice only in Release or Sustain, so an instrument with sustain 0 ends after
    // its decay, while an attack that begins at 0 is not cut off.
    return !(v.level == 0 && (v.stage == Release || v.stage == Sustain));
}

// The voice's next sample before its envelope and gains; false when a drum's sample ends.
bool NextSample(MusicVoice& v, int32_t& sample) {
    const MusicInstrument& i = *v.instrument;
    if (i.kind == 1) {
        const uint64_t at = v.phase >> 16;
        // Interpolation needs the following sample too, so the last one serves only as an end
        // point.
        if (at + 1 >= i.samples.size()) return false;
        const int32_t a = i.samples[at], b = i.samples[at + 1];
        sample = a + int32_t((int64_t(b - a) * int32_t(v.phase & 0xFFFF)) >> 16);
        v.phase += v.step;
        return true;
    }
    const int16_t* table = i.samples.data() + size_t(v.table) * MusicTableSize;
    const uint32_t phase = uint32_t(v.phase);
    // The phase is one turn of the table in 32 bits: the top 11 bits are the entry, the next 16
    // the fraction. A phase of 0x300000 gives entry 1 and fraction 32768, halfway to entry 2. The
    // mask below joins the last entry to the first.
    const uint32_t at = phase >> 21;
    const int32_t frac = int32_t((phase >> 5) & 0xFFFF);
    const int32_t a = table[at], b = table[(at + 1) & (MusicTableSize - 1)];
    sample = a + int32_t((int64_t(b - a) * frac) >> 16);
    uint32_t step = v.step;
    if (i.vibratoDepth > 0 && v.age >= i.vibratoDelay) {
        // A triangle of -32768 .. 32767.
        const int32_t x = int32_t(v.vibratoPhase >> 16);
        const int32_t tri = x < 32768 ? x * 2 - 32768 : 98303 - x * 2;
        // The step swings by at most vibratoDepth / 65536 of itself: a depth of 1024 moves it by
        // up to 1/64. Decode keeps tone steps below 1 << 30, so the product stays within 64 bits.
        step = uint32_t(int64_t(step) + ((int64_t(step) * i.vibratoDepth * tri) >> 31));
        v.vibratoPhase += i.vibratoStep;
    }
    v.phase = uint32_t(phase + step);   // round the table
    ++v.age;
    return true;
}

}  // namespace

namespace {

bool Decode(std::span<const uint8_t> bytes, MusicSong& song, std::string& problem) {
    static const uint8_t magic[8] = {'V', 'W', 'M', 'U', 'S', 'I', 'C', 26};
    // Twelve bytes cover the magic, the version byte and the point where the reader starts, so the
    // direct indexing below stays in range.
    if (bytes.size() < 12) return Refuse(problem, "it is not a music file");
    for (int k = 0; k < 8; ++k)
        if (bytes[size_t(k)] != magic[k]) return Refuse(problem, "it is not a music file");
    if (bytes[8] != 1) return Refuse(problem, "it is a music file of another version");
    Reader r{bytes, 12};
    song.framesPerRow = r.U32();
    song.rows = r.U32();
    song.loopRow = r.U32();
    const uint32_t instruments = r.U16();
    const uint32_t events = r.U32();
    // Must come before the range checks, since a failed read gives 0 and would be reported as a
    // wrong value instead of a short file.
    if (r.failed) return Refuse(problem, "it is cut short");
    if (song.framesPerRow == 0 || song.framesPerRow > 48000) return Refuse(problem, "its rows are not 1 to 48000 frames");
    if (song.rows == 0) return Refuse(problem, "it has no rows");
    if (song.loopRow != NoLoopRow && song.loopRow >= song.rows) return Refuse(problem, "its loop row lies past its end");
    // Both counts are bounded before they size a vector.
    if (instruments == 0 || instruments > uint32_t(MusicMostInstruments)) return Refuse(problem, "it has 0 or too many instruments");
    if (events > MusicMostEvents) return Refuse(problem, "it has too many notes");
    song.instruments.resize(instruments);
    for (MusicInstrument& i : song.instruments) {
        i.kind = uint8_t(r.U8());
        r.U8();
        i.volume = uint16_t(r.U16());
        i.gainLeft = uint16_t(r.U16());
        i.gainRight = uint16_t(r.U16());
        i.attack = r.U32();
        i.decay = r.U32();
        i.sustain = uint16_t(r.U16());
        i.release = r.U32();
        i.vibratoStep = r.U32();
        i.vibratoDepth = uint16_t(r.U16());
        i.vibratoDelay = r.U32();
        if (r.failed) return Refuse(problem, "it is cut short");
        // 32768 stands for a factor of one in the mixer's shifts by 15, so volume and gains can
        // lower a sample but not raise it.
        if (i.kind > 1 || i.volume > 32768 || i.gainLeft > 32768 || i.gainRight > 32768 || i.sustain > 32768)
            return Refuse(problem, "an instrument does not add up");
        if (i.kind == 0) {
            r.Samples(i.samples, size_t(MusicTables) * MusicTableSize);
        } else {
            const uint32_t frames = r.U32();
            if (frames < 2 || frames > MusicLongestDrum) return Refuse(problem, "a drum's sample is empty or too long");
            r.Samples(i.samples, frames);
        }
        if (r.failed) return Refuse(problem, "it is cut short");
    }
    song.events.resize(events);
    uint32_t lastRow = 0;
    for (MusicEvent& e : song.events) {
        e.row = r.U32();
        e.channel = uint8_t(r.U8());
        e.instrument = uint8_t(r.U8());
        e.velocity = uint8_t(r.U8());
        e.table = uint8_t(r.U8());
        e.step = r.U32();
        if (r.failed) return Refuse(problem, "it is cut short");
        // Rows may repeat, for notes that start together, but never go back: MusicRender walks the
        // events with a single cursor.
        if (e.row >= song.rows || e.row < lastRow) return Refuse(problem, "its notes are not in order within the song");
        // These values index the voices, instruments and tables during playback without another
        // check.
        if (e.channel >= MusicChannels || e.instrument >= instruments || e.velocity > 127 || e.table >= MusicTables)
            return Refuse(problem, "a note does not add up");
        if (song.instruments[e.instrument].kind == 0 && e.step >= (1u << 30))
            return Refuse(problem, "a note is too high");
        if (song.instruments[e.instrument].kind == 1 && e.step > (8u << 16)) return Refuse(problem, "a drum is played too fast");
        lastRow = e.row;
    }
    song.loopEvent = 0;
    // Finds the first event at or after the loop row: with events on rows 0, 4, 4, 8 and loop row
    // 4 it is 1. It equals the event count when no event follows.
    if (song.loopRow != NoLoopRow)
        while (song.loopEvent < song.events.size() && song.events[song.loopEvent].row < song.loopRow) ++song.loopEvent;
    return true;
}

}  // namespace

bool DecodeMusic(std::span<const uint8_t> bytes, MusicSong& song, std::string& problem) {
    song = {};
    // Decoded into a separate song, so a refused file leaves the caller's song empty instead of
    // half filled.
    MusicSong read;
    if (!Decode(bytes, read, problem)) return false;
    song = std::move(read);
    return true;
}

void MusicStart(MusicPlayer& player, const MusicSong* song) {
    // Resets everything, which also silences voices still sounding. A null song is allowed:
    // MusicRender then adds nothing and MusicFinished returns true.
    player = MusicPlayer{};
    player.song = song;
}

void MusicRender(MusicPlayer& player, int32_t* sum, uint32_t frames, int32_t gain) {
    const MusicSong* song = player.song;
    if (song == nullptr) return;
    for (uint32_t f = 0; f < frames; ++f) {
        // Events start only on a row's first frame. The position lives in the player, so a row may
        // span several calls of any length.
        if (!player.ended && player.frameInRow == 0) {
            while (player.nextEvent < song->events.size() && song->events[player.nextEvent].row == player.row) {
                const MusicEvent& e = song->events[player.nextEvent++];
                MusicVoice& v = player.voices[e.channel];
                if (e.velocity == 0) NoteOff(v);
                else NoteOn(v, song->instruments[e.instrument], e);
            }
        }
        int32_t left = 0, right = 0;
        for (MusicVoice& v : player.voices) {
            if (v.instrument == nullptr) continue;
            int32_t s = 0;
            // The sample is fetched before the envelope moves on, and either one can end the
            // voice. Clearing it frees the channel, and the null instrument makes later frames
            // skip it.
            if (!NextSample(v, s) || !Envelope(v)) {
                v = MusicVoice{};
                continue;
            }
            const MusicInstrument& i = *v.instrument;
            // At full level, level >> 8 is 65536 and the shift by 16 leaves s unchanged; at half
            // level a sample of 10000 becomes 5000, and velocity 64 then halves it to 2500.
            int32_t x = int32_t((int64_t(s) * (v.level >> 8)) >> 16);
            x = x * v.velocity >> 7;
            x = int32_t((int64_t(x) * i.volume) >> 15);
            left += int32_t((int64_t(x) * i.gainLeft) >> 15);
            right += int32_t((int64_t(x) * i.gainRight) >> 15);
        }
        // Added to what is already in the buffer, left and right interleaved, so the caller must
        // clear it or fill it beforehand. A gain of 32768 leaves the level unchanged.
        sum[f * 2] += int32_t((int64_t(left) * gain) >> 15);
        sum[f * 2 + 1] += int32_t((int64_t(right) * gain) >> 15);
        // After the end the rows stand still, but the loop goes on so that the releasing voices
        // can fade.
        if (player.ended) continue;
        if (++player.frameInRow == song->framesPerRow) {
            player.frameInRow = 0;
            if (++player.row == song->rows) {
                if (song->loopRow != NoLoopRow) {
                    // Row and event cursor must jump together, or the row test above would no
                    // longer find its events. Voices are left alone, so held notes sound across
                    // the loop.
                    player.row = song->loopRow;
                    player.nextEvent = song->loopEvent;
                } else {
                    player.ended = true;
                    for (MusicVoice& v : player.voices) NoteOff(v);
                }
            }
        }
    }
}

bool MusicFinished(const MusicPlayer& player) {
    if (player.song == nullptr) return true;
    // A song with a loop row never sets ended, so it never counts as finished.
    if (!player.ended) return false;
    for (const MusicVoice& v : player.voices)
        if (v.instrument != nullptr) return false;
    return true;
}
