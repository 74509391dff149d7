/*
 * Writes small WAVE and Ogg files, built byte by byte, and checks what AudioClip::FromFile reads
 * from them. Good files must give the length, frequency and channel count that follow from their
 * headers and page positions. Bad ones must give no clip and a message that names the problem. The
 * first table runs as a parameterized suite with one named test per file, the second as a loop
 * inside a single test.
 */
#include "engine/audio/AudioClip.hpp"

#include "engine/audio/TestSounds.hpp"

#include "common/TempDir.hpp"

#include <gtest/gtest.h>

using namespace AudioTest;
using Engine::Audio::AudioClip;

namespace {

// The label also becomes the test's name, so two labels must still differ once their punctuation
// has been replaced.
struct LengthCase {
    const char* label;
    Bytes file;
    double seconds;
    int frequency;
    int channels;
};

// The count is in bytes, not audio frames: one second of mono 32-bit sound at 48000 Hz takes 48000
// * 4.
Bytes Samples(std::size_t count) { return Bytes(count, 0); }

std::vector<LengthCase> LengthCases()
{
    const WaveFormat stereo{1, 2, 44100, 16};
    const WaveFormat adpcm{2, 1, 22050, 4, 256};
    const WaveFormat floats{3, 1, 48000, 32};
    // The count is stored low byte first: 0x5622 is 22050, one second at this rate. The 100 data
    // bytes of that file say nothing about its length.
    Bytes fact{0x22, 0x56, 0, 0};  // 22050 frames
    // Uncompressed length is data bytes over bytes per second: 8000 bytes at 8000 Hz, mono and 16
    // bits, last 0.5 s. For the cut file the 4000 bytes present count, not the declared size. Ogg
    // length comes from the last page of the same stream that has a position, all ones meaning
    // none: 11025 / 22050 = 0.5, and the page of stream 9 is ignored. Opus first subtracts its
    // pre-skip: (48312 - 312) / 48000 = 1.
    return {
        {"pcm mono", ToneWave(0.25), 0.25, 8000, 1},
        {"pcm stereo", ToneWave(0.5, stereo), 0.5, 44100, 2},
        {"float", Wave({Chunk("fmt ", FormatChunk(floats)), Chunk("data", Samples(48000 * 4))}), 1.0, 48000, 1},
        {"compressed with a sample count", Wave({Chunk("fmt ", FormatChunk(adpcm)), Chunk("fact", fact),
                                                 Chunk("data", Samples(100))}), 1.0, 22050, 1},
        {"chunks before the format", Wave({Chunk("LIST", Samples(7)), Chunk("fmt ", FormatChunk({})),
                                           Chunk("data", Samples(8000))}), 0.5, 8000, 1},
        {"data cut short of its declared size", Wave({Chunk("fmt ", FormatChunk({})),
                                                      Chunk("data", Samples(4000), 0xFFFFFFFFu)}), 0.25, 8000, 1},
        {"vorbis", Concat({OggPage(0, 7, 0, VorbisIdentification(2, 44100)), OggPage(0, 7, 1, Samples(40)),
                           OggPage(88200, 7, 2, Samples(300))}), 2.0, 44100, 2},
        {"vorbis, last page without a position", Concat({OggPage(0, 7, 0, VorbisIdentification(1, 22050)),
                                                          OggPage(11025, 7, 1, Samples(20)),
                                                          OggPage(~std::uint64_t{0}, 7, 2, Samples(20))}),
         0.5, 22050, 1},
        {"vorbis, other stream's page last", Concat({OggPage(0, 7, 0, VorbisIdentification(1, 8000)),
                                                      OggPage(8000, 7, 1, Samples(20)),
                                                      OggPage(999999, 9, 0, Samples(20))}), 1.0, 8000, 1},
        {"opus counts 48 kHz after its pre-skip", Concat({OggPage(0, 3, 0, OpusHead(2, 312)),
                                                           OggPage(48312, 3, 1, Samples(30))}), 1.0, 48000, 2},
    };
}

class ClipLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ClipLengthTest, LengthAndFormatComeFromTheHeaders)
{
    TestCommon::TempDir dir;
    const LengthCase& c = GetParam();
    WriteFile(dir / "clip.bin", c.file);
    std::string error;
    auto clip = AudioClip::FromFile(dir / "clip.bin", "clip", error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_NEAR(clip->Length(), c.seconds, 1e-9);
    EXPECT_EQ(clip->Frequency(), c.frequency);
    EXPECT_EQ(clip->Channels(), c.channels);
    EXPECT_EQ(clip->Name(), "clip");
}

// GoogleTest accepts only letters, digits and underscores in these names, so each other character
// of a label becomes an underscore.
INSTANTIATE_TEST_SUITE_P(Files, ClipLengthTest, ::testing::ValuesIn(LengthCases()),
                         [](const auto& param) {
                             std::string name = param.param.label;
                             for (char& ch : name) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

// The problem is a part of the expected message, so the rest of the wording may change freely.
struct BadCase {
    const char* label;
    Bytes file;
    const char* problem;
};

TEST(ClipFileTest, UnreadableFilesGiveNoClipAndSayWhy)
{
    WaveFormat silent{1, 0, 8000, 16};
    WaveFormat adpcm{2, 1, 22050, 4, 256};
    // Ten bytes are fewer than the 16 that the basic format fields of a WAVE file take up.
    Bytes shortFormat(10, 1);
    // The order of checks shows in the messages: an unknown container is refused first, then
    // missing or short chunks, then unusable values. The rate of 3,000,000,000 fits the header's
    // unsigned 32-bit field but exceeds 2,147,483,647, the largest signed 32-bit number.
    const std::vector<BadCase> cases{
        {"empty", {}, "not a WAVE or Ogg"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "not a WAVE or Ogg"},
        {"riff of another kind", Concat({{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}}), "not a WAVE"},
        {"no data", Wave({Chunk("fmt ", FormatChunk({}))}), "no data chunk"},
        {"no format", Wave({Chunk("data", Bytes(10))}), "no format chunk"},
        {"format cut short", Wave({Chunk("fmt ", shortFormat), Chunk("data", Bytes(10))}), "truncated"},
        {"no channels", Wave({Chunk("fmt ", FormatChunk(silent)), Chunk("data", Bytes(10))}), "no channels"},
        {"compressed without a count", Wave({Chunk("fmt ", FormatChunk(adpcm)), Chunk("data", Bytes(10))}),
         "without a sample count"},
        {"ogg page cut short", Bytes{'O', 'g', 'g', 'S', 0, 2, 0, 0}, "truncated"},
        {"ogg of another codec", OggPage(0, 1, 0, Bytes{0x80, 't', 'h', 'e', 'o', 'r', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         "neither Vorbis nor Opus"},
        {"ogg without positions", Concat({OggPage(~std::uint64_t{0}, 1, 0, VorbisIdentification(1, 8000)),
                                           OggPage(~std::uint64_t{0}, 1, 1, Bytes(5))}), "no page with a position"},
        {"vorbis without a rate", OggPage(0, 1, 0, VorbisIdentification(1, 0)), "no sample rate"},
        // Rates beyond what a clip's frequency can hold are refused, not wrapped or cast out of range.
        {"vorbis at three gigahertz", Concat({OggPage(0, 1, 0, VorbisIdentification(1, 3'000'000'000u)),
                                              OggPage(3'000'000'000u, 1, 1, Samples(20))}), "sample rate"},
        {"wave at three gigahertz",
         Wave({Chunk("fmt ", FormatChunk(WaveFormat{1, 1, 3'000'000'000u, 16})), Chunk("data", Bytes(10))}),
         "sample rate"},
    };
    TestCommon::TempDir dir;
    for (const BadCase& c : cases) {
        WriteFile(dir / "bad.bin", c.file);
        // A fresh string for each case keeps an earlier message from satisfying a later check.
        std::string error;
        EXPECT_EQ(AudioClip::FromFile(dir / "bad.bin", "bad", error), nullptr) << c.label;
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.label << ": " << error;
    }
    std::string error;
    // A missing file takes the same way out as a malformed one: a null clip and a message, not an
    // exception.
    EXPECT_EQ(AudioClip::FromFile(dir / "absent.wav", "absent", error), nullptr);
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

} // namespace
