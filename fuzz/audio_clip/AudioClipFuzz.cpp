// Sound file headers (WAV and Ogg), read from a scratch file as the audio layer reads a clip.
//
// Properties: a refused file gives no clip and an error naming the file; a taken one has a sample rate, a
// channel count and a finite, non-negative length.

#include "common/FuzzCheck.hpp"
#include "common/ScratchDir.hpp"
#include "engine/audio/AudioClip.hpp"

#include <cmath>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path file = Fuzz::ScratchDir() / "clip.wav";
    Fuzz::WriteFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    std::string error;
    auto clip = Engine::Audio::AudioClip::FromFile(file, "audio/clip", error);
    if (!clip) {
        FUZZ_CHECK(error.find(file.string()) != std::string::npos, "the error does not name the file: " + error);
        return 0;
    }
    FUZZ_CHECK(clip->Frequency() > 0 && clip->Channels() > 0, "a clip without sample rate or channels");
    FUZZ_CHECK(std::isfinite(clip->Length()) && clip->Length() >= 0, "clip length " + std::to_string(clip->Length()));
    return 0;
}
