/*
 * Builds small WAV, Ogg, Vorbis and Opus byte sequences in memory and writes them to disk as test
 * input. The Put helpers append little-endian numbers and text to a growing buffer. Larger pieces
 * are nested from smaller ones: a format body goes into a chunk, chunks go into a RIFF file, and
 * ToneWave does all of it for a playable tone. Sizes and block alignment can be overridden, so
 * that a test can also build headers that disagree with their content.
 */
#include "engine/audio/TestSounds.hpp"

#include <cmath>
#include <fstream>

namespace AudioTest {

namespace {

// Low byte first: 0x1234 becomes 34 12.
void Put16(Bytes& out, std::uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

// Low half first, so 0x12345678 becomes 78 56 34 12 on any host.
void Put32(Bytes& out, std::uint32_t v)
{
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

void PutText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

} // namespace

Bytes FormatChunk(const WaveFormat& format)
{
    // A non-zero value is taken as given, even if it does not fit the other fields. Otherwise 2
    // channels of 16 bits give 2 * 16 / 8 = 4 bytes per frame.
    const std::uint16_t blockAlign = format.blockAlign != 0 ? format.blockAlign
                                                            : static_cast<std::uint16_t>(format.channels * format.bitsPerSample / 8);
    Bytes body;
    Put16(body, format.encoding);
    Put16(body, format.channels);
    Put32(body, format.frequency);
    // Bytes per second: 8000 Hz with 2-byte frames gives 16000.
    Put32(body, format.frequency * blockAlign);
    Put16(body, blockAlign);
    Put16(body, format.bitsPerSample);
    return body;
}

Bytes Chunk(const std::string& id, const Bytes& body, std::optional<std::uint32_t> declaredSize)
{
    Bytes out;
    PutText(out, id);
    Put32(out, declaredSize.value_or(static_cast<std::uint32_t>(body.size())));
    out.insert(out.end(), body.begin(), body.end());
    // RIFF chunks start at even offsets, so an odd body gets a padding byte that the size leaves
    // out: 3 bytes are declared as 3 but take up 4. With a declared size the body is left exactly
    // as passed.
    if (body.size() % 2 == 1 && !declaredSize) {
        out.push_back(0);
    }
    return out;
}

Bytes Wave(const std::vector<Bytes>& chunks)
{
    Bytes content = Concat(chunks);
    Bytes out;
    PutText(out, "RIFF");
    // The RIFF size counts what follows it: the 4 bytes of "WAVE" plus the chunks, but not the 8
    // bytes before.
    Put32(out, static_cast<std::uint32_t>(content.size() + 4));
    PutText(out, "WAVE");
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes ToneWave(double seconds, const WaveFormat& format)
{
    // Rounded to whole frames: 0.25 s at 8000 Hz is 2000 frames.
    const auto frames = static_cast<std::size_t>(std::llround(seconds * format.frequency));
    Bytes samples;
    for (std::size_t i = 0; i < frames; ++i) {
        // The peak of 2000 out of 32767 keeps the tone quiet. Samples are written as 16 bits, so
        // the length comes out right for 16-bit formats.
        const auto value = static_cast<std::int16_t>(2000 * std::sin(2 * 3.14159265 * 440 * i / format.frequency));
        for (int c = 0; c < format.channels; ++c) {
            Put16(samples, static_cast<std::uint16_t>(value));
        }
    }
    return Wave({Chunk("fmt ", FormatChunk(format)), Chunk("data", samples)});
}

Bytes OggPage(std::uint64_t position, std::uint32_t serial, std::uint32_t sequence, const Bytes& packet)
{
    Bytes out;
    PutText(out, "OggS");
    out.push_back(0);  // version
    // Marks the page that begins a stream, which is sequence 0.
    out.push_back(sequence == 0 ? 0x02 : 0x00);
    Put32(out, static_cast<std::uint32_t>(position & 0xFFFFFFFFu));
    Put32(out, static_cast<std::uint32_t>(position >> 32));
    Put32(out, serial);
    Put32(out, sequence);
    Put32(out, 0);  // checksum: not looked at when reading the length
    std::vector<unsigned char> lacing;
    std::size_t left = packet.size();
    // A packet's length is a run of 255s closed by a smaller value: 600 gives 255, 255, 90. An
    // exact multiple needs a closing 0, so 255 gives 255, 0.
    while (left >= 255) {
        lacing.push_back(255);
        left -= 255;
    }
    lacing.push_back(static_cast<unsigned char>(left));
    // The count is a single byte, so a packet must stay within 65024 bytes (254 * 255 + 254).
    out.push_back(static_cast<unsigned char>(lacing.size()));
    out.insert(out.end(), lacing.begin(), lacing.end());
    out.insert(out.end(), packet.begin(), packet.end());
    return out;
}

Bytes VorbisIdentification(std::uint8_t channels, std::uint32_t frequency)
{
    Bytes out{0x01};
    PutText(out, "vorbis");
    Put32(out, 0);
    out.push_back(channels);
    Put32(out, frequency);
    Put32(out, 0);
    Put32(out, 128000);
    Put32(out, 0);
    out.push_back(0xB8);
    out.push_back(0x01);
    return out;
}

Bytes OpusHead(std::uint8_t channels, std::uint16_t preSkip)
{
    Bytes out;
    PutText(out, "OpusHead");
    out.push_back(1);
    out.push_back(channels);
    Put16(out, preSkip);
    // The rate of the source material. Opus counts positions at 48 kHz regardless, so a reader
    // must not use this value to work out the length.
    Put32(out, 44100);
    Put16(out, 0);
    out.push_back(0);
    return out;
}

Bytes Concat(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps newline bytes in the data from being translated on platforms that do so.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace AudioTest
