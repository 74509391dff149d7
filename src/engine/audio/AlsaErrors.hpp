#pragma once

namespace Engine::Audio {

/// While alive, libasound's own error lines ("ALSA lib confmisc.c:855:(parse_card) cannot find card '0'")
/// stay off the terminal. SDL reaches ALSA while it looks for a sound device, and on a machine without a
/// sound card libasound would print a dozen of them before the audio system's one warning says the same.
class QuietAlsaErrors {
public:
    QuietAlsaErrors();
    ~QuietAlsaErrors();
    QuietAlsaErrors(const QuietAlsaErrors&) = delete;
    QuietAlsaErrors& operator=(const QuietAlsaErrors&) = delete;
};

} // namespace Engine::Audio
