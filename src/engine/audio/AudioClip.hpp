#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace Engine::Audio {

/// What a sound file holds, read from its headers without decoding it: enough to know how long it plays
/// whether or not an audio device is open.
struct AudioFormat {
    double lengthSeconds = 0;
    int frequency = 0;  ///< sample frames per second
    int channels = 0;
};

/// A sound that sources and one-shots play: a WAV (RIFF PCM, float, or a compressed encoding with a
/// "fact" chunk) or an Ogg Vorbis / Ogg Opus file. Clips are immutable and shared; the audio system keeps
/// the decoded samples of the clips it loaded.
class AudioClip {
public:
    AudioClip(std::string name, std::filesystem::path path, AudioFormat format);

    /// Reads the file's headers; nullptr with `error` set when the file is missing, truncated or of a kind
    /// that is not supported.
    static std::shared_ptr<const AudioClip> FromFile(const std::filesystem::path& path, std::string name,
                                                     std::string& error);

    const std::string& Name() const { return _name; }
    const std::filesystem::path& Path() const { return _path; }
    double Length() const { return _format.lengthSeconds; }
    int Frequency() const { return _format.frequency; }
    int Channels() const { return _format.channels; }

private:
    std::string _name;
    std::filesystem::path _path;
    AudioFormat _format;
};

} // namespace Engine::Audio
