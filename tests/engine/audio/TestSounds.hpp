#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace AudioTest {

using Bytes = std::vector<unsigned char>;

struct WaveFormat {
    std::uint16_t encoding = 1;  // PCM
    std::uint16_t channels = 1;
    std::uint32_t frequency = 8000;
    std::uint16_t bitsPerSample = 16;
    std::uint16_t blockAlign = 0;  // 0: channels x bytes per sample, as PCM has it
};

/// The body of a "fmt " chunk.
Bytes FormatChunk(const WaveFormat& format);
/// One RIFF chunk; `declaredSize` overrides the size written in its header.
Bytes Chunk(const std::string& id, const Bytes& body, std::optional<std::uint32_t> declaredSize = std::nullopt);
/// "RIFF" <size> "WAVE" followed by the chunks.
Bytes Wave(const std::vector<Bytes>& chunks);
/// A playable PCM file of the given length (a quiet tone).
Bytes ToneWave(double seconds, const WaveFormat& format = {});

/// An Ogg page with one packet.
Bytes OggPage(std::uint64_t position, std::uint32_t serial, std::uint32_t sequence, const Bytes& packet);
/// The first packet of a Vorbis or an Opus stream.
Bytes VorbisIdentification(std::uint8_t channels, std::uint32_t frequency);
Bytes OpusHead(std::uint8_t channels, std::uint16_t preSkip);

Bytes Concat(const std::vector<Bytes>& parts);
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);

} // namespace AudioTest
