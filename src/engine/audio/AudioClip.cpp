/*
 * Works out a sound's length, sample rate and channel count from its container headers. FromFile
 * loads the whole file, picks the WAVE or Ogg reader by the first four bytes and wraps the result
 * in a shared clip. Both readers return nullopt with the reason in `error`, to which FromFile
 * prepends the path. The U16, U32 and U64 helpers do no bounds checks, so a reader must establish
 * that the bytes exist before calling them.
 */
#include "engine/audio/AudioClip.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

namespace Engine::Audio {

namespace {

using Bytes = std::vector<unsigned char>;

// Little-endian: the bytes 44 AC give 0xAC44, which is 44100.
std::uint16_t U16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

std::uint32_t U32(const Bytes& b, std::size_t at)
{
    // Each byte is widened before its shift; a top byte of 0x80 or more would not fit a signed int
    // after << 24.
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint64_t U64(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint64_t>(U32(b, at)) | (static_cast<std::uint64_t>(U32(b, at + 4)) << 32);
}

bool Tag(const Bytes& b, std::size_t at, const char* tag)
{
    // Checks the range itself, so it may be asked about an offset near the end or about an empty
    // buffer.
    std::size_t length = std::strlen(tag);
    return at + length <= b.size() && std::memcmp(b.data() + at, tag, length) == 0;
}

// A clip's frequency is an int; a header naming more than that is damaged, not a real rate.
constexpr std::uint32_t kMaxFrequency = static_cast<std::uint32_t>(std::numeric_limits<int>::max());

constexpr std::uint16_t kWavePcm = 1;
constexpr std::uint16_t kWaveFloat = 3;
constexpr std::uint16_t kWaveExtensible = 0xFFFE;

std::optional<AudioFormat> ReadWave(const Bytes& b, std::string& error)
{
    // FromFile has already matched "RIFF" at 0; the size field between the two tags is not
    // consulted.
    if (b.size() < 12 || !Tag(b, 8, "WAVE")) {
        error = "not a WAVE file";
        return std::nullopt;
    }
    bool haveFormat = false;
    std::uint16_t encoding = 0;
    std::uint16_t channels = 0;
    std::uint32_t frequency = 0;
    std::uint16_t blockAlign = 0;
    std::optional<std::uint32_t> factFrames;
    std::optional<std::uint64_t> dataBytes;
    std::size_t at = 12;
    // Each chunk is a 4-byte tag, a 32-bit size and a body. Requiring the 8 header bytes here also
    // keeps the subtraction for `available` from going below zero.
    while (at + 8 <= b.size()) {
        std::uint64_t size = U32(b, at + 4);
        std::size_t body = at + 8;
        std::uint64_t available = b.size() - body;
        if (Tag(b, at, "fmt ")) {
            if (size < 16 || available < 16) {
                error = "the format chunk is truncated";
                return std::nullopt;
            }
            // Offsets within the chunk: encoding 0, channels 2, sample rate 4, block size 12. The
            // 16 bytes checked above cover all of them.
            encoding = U16(b, body);
            channels = U16(b, body + 2);
            frequency = U32(b, body + 4);
            blockAlign = U16(b, body + 12);
            haveFormat = true;
        } else if (Tag(b, at, "fact") && size >= 4 && available >= 4) {
            factFrames = U32(b, body);
        } else if (Tag(b, at, "data")) {
            // Streamed files leave the size open (0xFFFFFFFF); a cut file holds less than it claims.
            dataBytes = std::min(size, available);
        }
        // Bodies are padded to an even length, so a size of 5 advances by 6. The sum is 64-bit
        // because 0xFFFFFFFF + 1 would wrap to 0 in 32 bits.
        const std::uint64_t padded = size + (size & 1);
        // The walk goes on past a data chunk that precedes the format chunk, and ends once both
        // are known. A "fact" chunk after that point is not read.
        if ((dataBytes && haveFormat) || padded > available) {
            break;
        }
        at = body + static_cast<std::size_t>(padded);
    }
    if (!haveFormat) {
        error = "the file has no format chunk";
        return std::nullopt;
    }
    if (!dataBytes) {
        error = "the file has no data chunk";
        return std::nullopt;
    }
    // Block size and sample rate are divisors below, so zero must be turned away here.
    if (channels == 0 || frequency == 0 || blockAlign == 0) {
        error = "the format chunk names no channels, no sample rate or no block size";
        return std::nullopt;
    }
    if (frequency > kMaxFrequency) {
        error = "the format chunk names an impossible sample rate of " + std::to_string(frequency) + " Hz";
        return std::nullopt;
    }
    double frames = 0;
    // In these encodings one block is one sample frame: 176400 data bytes at 4 bytes a block are
    // 44100 frames, one second at 44100 Hz. A compressed block holds many frames, hence the "fact"
    // count in the next branch.
    if (encoding == kWavePcm || encoding == kWaveFloat || encoding == kWaveExtensible) {
        frames = static_cast<double>(*dataBytes / blockAlign);
    } else if (factFrames) {
        frames = *factFrames;
    } else {
        error = "compressed WAVE encoding " + std::to_string(encoding) + " without a sample count";
        return std::nullopt;
    }
    return AudioFormat{frames / frequency, static_cast<int>(frequency), channels};
}

// The fixed part of a page header; the segment table follows it, one byte per segment.
constexpr std::size_t kOggHeader = 27;

// Where the pages' bodies start; nullopt when the page at `at` is not a whole, valid page header.
std::optional<std::size_t> OggBody(const Bytes& b, std::size_t at)
{
    if (at + kOggHeader > b.size() || !Tag(b, at, "OggS") || b[at + 4] != 0) {
        return std::nullopt;
    }
    // With 3 segments the body starts 27 + 3 = 30 bytes into the page. The body itself need not be
    // complete.
    std::size_t segments = b[at + 26];
    if (at + kOggHeader + segments > b.size()) {
        return std::nullopt;
    }
    return at + kOggHeader + segments;
}

std::optional<AudioFormat> ReadOgg(const Bytes& b, std::string& error)
{
    std::optional<std::size_t> body = OggBody(b, 0);
    if (!body) {
        error = "the first Ogg page is truncated";
        return std::nullopt;
    }
    // Identifies the logical stream, so that the search from the end skips pages of other streams
    // in the same file.
    const std::uint32_t serial = U32(b, 14);
    int channels = 0;
    double frequency = 0;
    std::uint64_t skipped = 0;
    // The sample rate occupies bytes 12 to 15 of the identification packet, hence the 16 bytes
    // required.
    if (Tag(b, *body, "\x01vorbis") && *body + 16 <= b.size()) {
        channels = b[*body + 11];
        frequency = U32(b, *body + 12);
    } else if (Tag(b, *body, "OpusHead") && *body + 16 <= b.size()) {
        channels = b[*body + 9];
        // Opus positions include these lead-in samples, which a decoder drops; they are taken off
        // the length below.
        skipped = U16(b, *body + 10);
        frequency = 48000;  // Opus positions count 48 kHz frames whatever the input rate was
    } else {
        error = "the Ogg stream is neither Vorbis nor Opus";
        return std::nullopt;
    }
    if (channels == 0 || frequency == 0) {
        error = "the Ogg stream names no channels or no sample rate";
        return std::nullopt;
    }
    if (frequency > kMaxFrequency) {
        error = "the Ogg stream names an impossible sample rate of " +
                std::to_string(static_cast<std::uint32_t>(frequency)) + " Hz";
        return std::nullopt;
    }
    // The length is the position of the last page of this stream that finishes a packet.
    constexpr std::uint64_t kNoPosition = ~std::uint64_t{0};
    std::optional<std::uint64_t> last;
    // Searches backwards from the last offset where a header fits: in 100 bytes the first one
    // tried is 73, since 73 + 27 = 100. The decrement sits in the condition because an unsigned
    // index cannot go below 0 to end the loop.
    for (std::size_t at = b.size() >= kOggHeader ? b.size() - kOggHeader + 1 : 0; at-- > 0;) {
        if (b[at] != 'O' || !OggBody(b, at) || U32(b, at + 14) != serial) {
            continue;
        }
        std::uint64_t position = U64(b, at + 6);
        // An all-ones position marks a page on which no packet ends, so an earlier page has to
        // supply the length.
        if (position != kNoPosition) {
            last = position;
            break;
        }
    }
    if (!last) {
        error = "the Ogg stream has no page with a position";
        return std::nullopt;
    }
    // The comparison keeps the unsigned subtraction from wrapping. An Opus position of 48312 with
    // 312 skipped leaves 48000 frames, one second.
    double frames = *last > skipped ? static_cast<double>(*last - skipped) : 0.0;
    return AudioFormat{frames / frequency, static_cast<int>(frequency), channels};
}

} // namespace

AudioClip::AudioClip(std::string name, std::filesystem::path path, AudioFormat format)
    : _name(std::move(name)), _path(std::move(path)), _format(format)
{
}

std::shared_ptr<const AudioClip> AudioClip::FromFile(const std::filesystem::path& path, std::string name,
                                                     std::string& error)
{
    // Opened at the end so that tellg gives the size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot open " + path.string();
        return nullptr;
    }
    // One read of the known size: a byte-wise copy of a music file was a visible part of start-up.
    const std::streamoff size = in.tellg();
    // tellg reports failure as -1, which becomes an empty buffer here instead of a huge
    // allocation.
    Bytes bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = "cannot read " + path.string();
        return nullptr;
    }
    std::optional<AudioFormat> format;
    if (Tag(bytes, 0, "RIFF")) {
        format = ReadWave(bytes, error);
    } else if (Tag(bytes, 0, "OggS")) {
        format = ReadOgg(bytes, error);
    } else {
        error = "not a WAVE or Ogg file";
    }
    if (!format) {
        error = path.string() + ": " + error;
        return nullptr;
    }
    return std::make_shared<const AudioClip>(std::move(name), path, *format);
}

} // namespace Engine::Audio
