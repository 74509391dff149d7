/*
 * Generates the game's sounds by calculation and writes each to its own 16-bit mono WAV file.
 * AddTone and AddNoise mix layers into a buffer of float samples that grows as needed. The sound
 * builders combine such layers or fill the buffer themselves and end with Normalize, so gains
 * within a sound matter only relative to one another. GameSounds pairs the results with names,
 * EncodeWav turns samples into bytes, and WriteAll saves them. Noise is seeded with constants, so
 * repeated runs draw the same sequences.
 */
#include "Synth.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace Synth {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A small deterministic noise source (xorshift), so that every build writes identical files.
class Noise {
public:
    // A state of zero would stay zero under shifts and xors, so a zero seed becomes 1.
    explicit Noise(std::uint32_t seed) : _state(seed ? seed : 1u) {}
    float Next()
    {
        _state ^= _state << 13;
        _state ^= _state >> 17;
        _state ^= _state << 5;
        // Dividing by 2^31 maps the state to 0..2 and the subtraction centres it: a state of 2^31
        // gives 0.
        return static_cast<float>(_state) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t _state;
};

// Note 69 is 440 Hz and twelve steps double the pitch, so 81 gives 880 Hz and 60 about 261.6 Hz.
double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Adding 0.5 rounds to the nearest sample; this holds for durations that are not negative.
std::size_t Count(double seconds) { return static_cast<std::size_t>(seconds * kSampleRate + 0.5); }

// Attack-decay envelope: rises linearly over `attack`, then falls exponentially with time constant `decay`.
float Envelope(double t, double attack, double decay)
{
    // With an attack of 0 this branch is not taken for t from 0 up, which avoids the division. One
    // decay time after the peak the level is about 0.37.
    if (t < attack) {
        return static_cast<float>(t / attack);
    }
    return static_cast<float>(std::exp(-(t - attack) / decay));
}

enum class Wave { Sine, Triangle, Square, Saw };

// Band-limited enough for our pitches: square and saw are summed from their first harmonics.
float Oscillator(Wave wave, double phase)
{
    // The phase counts cycles, not radians: 1.0 is one full turn.
    switch (wave) {
    case Wave::Sine: return static_cast<float>(std::sin(2 * kPi * phase));
    case Wave::Triangle: {
        // Only the fraction of the phase matters: 0 gives -1, 0.25 gives 0, 0.5 gives 1 and 0.75
        // gives 0 again.
        double p = phase - std::floor(phase);
        return static_cast<float>(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
    }
    case Wave::Square: {
        // Sums the odd harmonics 1 to 9 at strength 1/k; 4/pi is the Fourier factor of a square
        // wave between -1 and 1, and 0.8 lowers the result.
        double sum = 0;
        for (int k = 1; k <= 9; k += 2) {
            sum += std::sin(2 * kPi * phase * k) / k;
        }
        return static_cast<float>(sum * 4 / kPi * 0.8);
    }
    case Wave::Saw: {
        double sum = 0;
        for (int k = 1; k <= 8; ++k) {
            sum += std::sin(2 * kPi * phase * k) / k;
        }
        return static_cast<float>(sum * 0.55);
    }
    }
    return 0;
}

// Adds a tone to `out` starting at `start` seconds; the pitch glides from hz to endHz.
void AddTone(Samples& out, double start, double length, double hz, double endHz, Wave wave, float gain,
             double attack, double decay)
{
    std::size_t first = Count(start);
    std::size_t n = Count(length);
    // The buffer only grows, with silence, and the samples are added to what is there, so layers
    // may overlap and come in any order.
    if (out.size() < first + n) {
        out.resize(first + n, 0.0f);
    }
    // The phase is summed step by step because the pitch moves. Computing it as f * t would make a
    // glide run twice as far: the pitch heard would change by 2 * (endHz - hz) over the length.
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // A glide from 1400 to 700 Hz is at 1050 Hz halfway through. The length must be greater
        // than zero.
        double f = hz + (endHz - hz) * (t / length);
        phase += f / kSampleRate;
        // A short fade at the very end avoids a click when the envelope has not reached zero.
        float tail = static_cast<float>(std::min(1.0, (length - t) / 0.005));
        out[first + i] += gain * Envelope(t, attack, decay) * tail * Oscillator(wave, phase);
    }
}

// Adds filtered noise: `brightness` 0..1 sets a one-pole low-pass.
void AddNoise(Samples& out, double start, double length, float gain, double attack, double decay, float brightness,
              std::uint32_t seed)
{
    Noise noise(seed);
    std::size_t first = Count(start);
    std::size_t n = Count(length);
    if (out.size() < first + n) {
        out.resize(first + n, 0.0f);
    }
    float low = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // The filter moves by the share `brightness` towards each new noise value: 1 passes the
        // noise unchanged, smaller values make it duller and quieter, and 0 leaves silence.
        low += brightness * (noise.Next() - low);
        float tail = static_cast<float>(std::min(1.0, (length - t) / 0.005));
        out[first + i] += gain * Envelope(t, attack, decay) * tail * low;
    }
}

// Scales up as well as down: a largest magnitude of 1.6 with a peak of 0.8 halves each sample.
// Silence is left alone, since dividing by its maximum of 0 is not possible.
void Normalize(Samples& samples, float peak)
{
    float max = 0;
    for (float s : samples) {
        max = std::max(max, std::abs(s));
    }
    if (max > 0) {
        for (float& s : samples) {
            s *= peak / max;
        }
    }
}

Samples Click()
{
    Samples s;
    AddTone(s, 0, 0.05, 1400, 700, Wave::Sine, 1.0f, 0.001, 0.012);
    AddNoise(s, 0, 0.02, 0.3f, 0.0005, 0.004, 0.6f, 7);
    Normalize(s, 0.8f);
    return s;
}

Samples Arpeggio(std::initializer_list<int> notes, double step, Wave wave)
{
    Samples s;
    double at = 0;
    for (int note : notes) {
        // Each note lasts 2.5 steps and rings into the next: with a step of 0.06, two notes of
        // 0.15 s start at 0 and 0.06 and end together at 0.21 s.
        AddTone(s, at, step * 2.5, NoteHz(note), NoteHz(note), wave, 0.6f, 0.004, step * 0.9);
        at += step;
    }
    Normalize(s, 0.75f);
    return s;
}

Samples Fanfare()
{
    Samples s;
    const int notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        // Single notes start at 0, 0.11, 0.22 and 0.33 s; the same four then sound together as a
        // chord from 0.46 s.
        AddTone(s, i * 0.11, 0.5, NoteHz(notes[i]), NoteHz(notes[i]), Wave::Square, 0.35f, 0.005, 0.18);
    }
    for (int note : {72, 76, 79, 84}) {
        AddTone(s, 0.46, 1.1, NoteHz(note), NoteHz(note), Wave::Triangle, 0.3f, 0.01, 0.45);
    }
    AddNoise(s, 0.46, 0.5, 0.25f, 0.002, 0.12, 0.5f, 11);
    Normalize(s, 0.85f);
    return s;
}

Samples SadTrombone()
{
    Samples s;
    const int notes[] = {67, 66, 65};
    for (int i = 0; i < 3; ++i) {
        // Notes of 0.42 s every 0.38 s overlap by 0.04 s, and each sinks by one percent.
        AddTone(s, i * 0.38, 0.42, NoteHz(notes[i]), NoteHz(notes[i]) * 0.99, Wave::Saw, 0.5f, 0.02, 0.5);
    }
    // The last note sags and wobbles.
    std::size_t first = Count(3 * 0.38);
    std::size_t n = Count(0.9);
    // The last note starts at 1.14 s and ends at 2.04 s. The earlier ones end by 1.18 s, so this
    // resize lengthens the buffer and cuts nothing.
    s.resize(first + n, 0.0f);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // AddTone offers only a straight glide, so this loop forms the pitch itself: it falls 4
        // percent per second, 3.6 percent by the end, and swings 2 percent either way six times a
        // second.
        double f = NoteHz(64) * (1.0 - 0.04 * t) * (1.0 + 0.02 * std::sin(2 * kPi * 6 * t));
        phase += f / kSampleRate;
        float tail = static_cast<float>(std::min(1.0, (0.9 - t) / 0.05));
        s[first + i] += 0.5f * Envelope(t, 0.02, 0.6) * tail * Oscillator(Wave::Saw, phase);
    }
    Normalize(s, 0.8f);
    return s;
}

Samples Cheer()
{
    Samples s;
    Noise pitch(23);
    for (int i = 0; i < 9; ++i) {
        // Noise from -1 to 1 becomes a starting pitch between 900 and 1900 Hz, and each chirp then
        // rises by 30 percent.
        double hz = 900 + 500 * (pitch.Next() + 1.0);
        AddTone(s, i * 0.075, 0.12, hz, hz * 1.3, Wave::Triangle, 0.5f, 0.003, 0.04);
    }
    Normalize(s, 0.75f);
    return s;
}

Samples Groan()
{
    Samples s;
    std::size_t n = Count(1.2);
    s.resize(n, 0.0f);
    double phase = 0;
    float low = 0;
    Noise breath(31);
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // The pitch swings 14 Hz around 82 Hz while sinking 10 Hz per second; over 1.2 s it stays
        // above 55 Hz.
        double f = 82 + 14 * std::sin(2 * kPi * 2.3 * t) - 10 * t;
        phase += f / kSampleRate;
        // The breath is mixed in before the low-pass, so voice and noise are dulled together.
        float raw = Oscillator(Wave::Saw, phase) + 0.25f * breath.Next();
        low += 0.08f * (raw - low);
        // Both factors are 1 between 0.15 and 0.9 s; before that the level rises, after it falls
        // to silence.
        float env = static_cast<float>(std::min(1.0, t / 0.15) * std::min(1.0, (1.2 - t) / 0.3));
        s[i] = low * env;
    }
    Normalize(s, 0.8f);
    return s;
}

Samples Knock(int count)
{
    Samples s;
    for (int i = 0; i < count; ++i) {
        AddTone(s, i * 0.16, 0.14, 240, 150, Wave::Sine, 0.9f, 0.001, 0.035);
        // The seed depends on the index, so two knocks do not carry the same noise.
        AddNoise(s, i * 0.16, 0.06, 0.5f, 0.0005, 0.012, 0.35f, 41 + static_cast<std::uint32_t>(i));
    }
    Normalize(s, 0.85f);
    return s;
}

// One second of soft scratching that repeats without a seam: the modulation runs whole cycles and the
// noise is cross-faded with its own beginning.
Samples Scratch()
{
    const std::size_t n = Count(1.0);
    const std::size_t fade = Count(0.05);
    Samples raw;
    // The extra 0.05 s supplies raw[n + i] for the cross-fade, and the huge decay time keeps the
    // level flat once the brief attack is over.
    AddNoise(raw, 0, 1.05, 1.0f, 0.0001, 1e9, 0.25f, 53);
    Samples s(n);
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        float value = raw[i];
        if (i < fade) {
            float w = static_cast<float>(i) / static_cast<float>(fade);
            // At i = 0 the value is raw[n], the natural successor of raw[n - 1] at the loop's end;
            // over the fade the weight moves to raw[i].
            value = raw[i] * w + raw[n + i] * (1 - w);
        }
        // Eight cycles fit exactly into the one second, so the level, between 0.1 and 1, meets
        // itself at the seam.
        float pulse = static_cast<float>(0.55 + 0.45 * std::sin(2 * kPi * 8 * t));
        s[i] = value * pulse;
    }
    Normalize(s, 0.5f);
    return s;
}

Samples Rustle()
{
    Samples s;
    AddNoise(s, 0, 0.55, 0.9f, 0.12, 0.15, 0.45f, 61);
    AddNoise(s, 0.1, 0.4, 0.6f, 0.05, 0.1, 0.8f, 67);
    // A short chirp rising from 520 to 880 Hz lies over the two noise layers and ends before the
    // first of them does.
    AddTone(s, 0.32, 0.12, 520, 880, Wave::Sine, 0.6f, 0.002, 0.04);
    Normalize(s, 0.75f);
    return s;
}

// A looping track: chords, a bass line and a lead over `bars` bars of 4 beats; the length is exactly whole
// bars and every note ends inside it, so the loop point is silent-to-silent at the envelope level.
struct Track {
    double bpm;
    std::vector<std::vector<int>> chords;  // one chord per bar
    std::vector<int> lead;                 // one note per eighth, 0 = rest
    bool minor;
};

Samples Music(const Track& track, std::uint32_t seed)
{
    const double beat = 60.0 / track.bpm;
    const std::size_t bars = track.chords.size();
    // At 104 beats per minute, eight bars are 32 beats of about 0.577 s, some 18.46 s in total.
    const double length = bars * 4 * beat;
    Samples s(Count(length), 0.0f);
    for (std::size_t bar = 0; bar < bars; ++bar) {
        double at = bar * 4 * beat;
        for (int note : track.chords[bar]) {
            AddTone(s, at, 4 * beat - 0.02, NoteHz(note), NoteHz(note), Wave::Triangle, 0.12f, 0.08, 2.5);
        }
        // The first note of a chord serves as its root, played an octave lower, so a chord must
        // not be empty and its order matters.
        int root = track.chords[bar][0] - 12;
        for (int b = 0; b < 4; ++b) {
            // `minor` affects only the bass: the second and fourth beats move up seven semitones,
            // a fifth, instead of repeating the root.
            int note = track.minor && b % 2 == 1 ? root + 7 : root;
            AddTone(s, at + b * beat, beat * 0.9, NoteHz(note), NoteHz(note), Wave::Square, 0.16f, 0.005, beat * 0.5);
            AddTone(s, at + b * beat, 0.12, 110, 45, Wave::Sine, 0.35f, 0.001, 0.05);  // soft kick
            AddNoise(s, at + b * beat + beat / 2, 0.05, 0.08f, 0.001, 0.015, 0.9f,
                     seed + static_cast<std::uint32_t>(bar * 4 + b));  // hat on the off-beat
        }
    }
    for (std::size_t i = 0; i < track.lead.size(); ++i) {
        int note = track.lead[i];
        if (note != 0) {
            // Index 3 starts at 1.5 beats. A length of 0.45 beat stays under the half beat between
            // entries, so lead notes do not overlap.
            AddTone(s, i * beat / 2, beat * 0.45, NoteHz(note), NoteHz(note), Wave::Sine, 0.22f, 0.01, beat * 0.35);
        }
    }
    // Any note reaching past the last bar, such as one from a lead with too many entries, would
    // have lengthened the buffer; this restores the exact loop length.
    s.resize(Count(length));
    Normalize(s, 0.7f);
    return s;
}

Track LobbyTrack()
{
    // C - Am - F - G, twice; a calm tune over it.
    Track t{104, {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}, {}, false};
    // Eight bars need 64 entries, 32 in each row; the rests at the end keep the lead away from the
    // loop point.
    t.lead = {72, 0, 74, 76, 0, 79, 76, 0, 72, 0, 71, 72, 0, 69, 0, 0, 69, 0, 72, 76, 0, 77, 76, 0, 74, 0, 72, 71, 0, 67, 0, 0,
              72, 0, 74, 76, 0, 79, 81, 0, 79, 0, 76, 72, 0, 69, 0, 0, 69, 0, 72, 74, 0, 76, 74, 0, 71, 0, 74, 72, 0, 0, 0, 0};
    return t;
}

Track GameTrack()
{
    // Am - F - G - E: a tense ostinato.
    Track t{126, {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {52, 56, 59}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {52, 56, 59}}, {}, true};
    t.lead = {69, 72, 76, 72, 69, 72, 76, 77, 65, 69, 72, 69, 65, 69, 72, 74, 67, 71, 74, 71, 67, 71, 74, 76, 68, 71, 76, 71, 68, 0, 0, 0,
              81, 0, 79, 76, 0, 72, 76, 0, 77, 0, 76, 72, 0, 69, 72, 0, 74, 0, 76, 74, 0, 71, 67, 0, 71, 0, 68, 64, 0, 0, 0, 0};
    return t;
}

} // namespace

// Builds the whole set anew on each call. WriteAll makes file names from these names, so they must
// be unique. The three entries with a third value of true are the ones made to repeat.
std::vector<Sound> GameSounds()
{
    return {
        {"ui_click", Click()},
        {"ui_window_open", Arpeggio({72, 79}, 0.06, Wave::Triangle)},
        {"ui_window_close", Arpeggio({79, 72}, 0.06, Wave::Triangle)},
        {"game_win", Fanfare()},
        {"game_lose", SadTrombone()},
        {"game_win_units", Cheer()},
        {"game_lose_units", Groan()},
        {"fence_start", Knock(1)},
        {"fence_finish", Knock(2)},
        {"fence_draw_loop", Scratch(), true},
        {"bush_open", Rustle()},
        {"music_lobby", Music(LobbyTrack(), 101), true},
        {"music_game", Music(GameTrack(), 202), true},
    };
}

std::vector<std::uint8_t> EncodeWav(const Samples& samples)
{
    // Must equal the number of bytes put before the samples: the buffer does not grow, so another
    // header field without a larger size here would write past its end.
    constexpr std::size_t kHeaderSize = 44;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    // Sized once and filled by index: the header and the samples are all known up front.
    std::vector<std::uint8_t> bytes(kHeaderSize + dataSize);
    std::size_t at = 0;
    auto put32 = [&](std::uint32_t v) {
        // Shifting out the lowest byte first gives the little-endian order WAV requires, whatever
        // the machine's own order.
        for (int i = 0; i < 4; ++i) {
            bytes[at++] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    auto put16 = [&](std::uint16_t v) {
        bytes[at++] = static_cast<std::uint8_t>(v);
        bytes[at++] = static_cast<std::uint8_t>(v >> 8);
    };
    // The array type admits only literals of four characters plus the terminator, so the space in
    // "fmt " cannot be dropped unnoticed.
    auto tag = [&](const char (&text)[5]) {
        for (int i = 0; i < 4; ++i) {
            bytes[at++] = static_cast<std::uint8_t>(text[i]);
        }
    };
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes plus the data.
    put32(36 + dataSize);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(kSampleRate);
    // Bytes per second: one channel of two bytes per sample. This, the 2 and the 16 below must
    // change together with the sample format.
    put32(kSampleRate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(dataSize);
    for (float s : samples) {
        // A value outside -1..1 would not fit into 16 bits after scaling; 1 becomes 32767 and -1
        // becomes -32767.
        float clipped = std::clamp(s, -1.0f, 1.0f);
        put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clipped * 32767.0f))));
    }
    return bytes;
}

// Stops at the first failure and leaves the files already written in place. An existing directory
// is no error, and existing files of the same names are replaced.
bool WriteAll(const std::filesystem::path& dir)
{
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "fenceline-synth: cannot create %s: %s\n", dir.c_str(), error.message().c_str());
        return false;
    }
    for (const Sound& sound : GameSounds()) {
        std::vector<std::uint8_t> bytes = EncodeWav(sound.samples);
        std::filesystem::path file = dir / (sound.name + ".wav");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Covers a failed open too, since a stream that did not open is still in its failed state
        // after the write.
        if (!out) {
            std::fprintf(stderr, "fenceline-synth: cannot write %s\n", file.c_str());
            return false;
        }
    }
    return true;
}

} // namespace Synth
