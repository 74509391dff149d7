#include "engine/audio/AlsaErrors.hpp"

#include <alsa/asoundlib.h>

namespace Engine::Audio {

namespace {

// What failed reaches the player through SDL's error text in the audio system's warning.
void Ignore(const char*, int, const char*, int, const char*, ...) {}

} // namespace

// SDL loads the same shared libasound at run time, so the handler set here is the one its calls meet.
QuietAlsaErrors::QuietAlsaErrors() { snd_lib_error_set_handler(&Ignore); }

QuietAlsaErrors::~QuietAlsaErrors() { snd_lib_error_set_handler(nullptr); }

} // namespace Engine::Audio
