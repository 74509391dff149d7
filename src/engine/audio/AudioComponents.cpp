/*
 * Ties the template type string "AudioSource" to its component class in the given registry.
 */
#include "engine/audio/AudioComponents.hpp"

#include "engine/audio/AudioSource.hpp"
#include "engine/runtime/ComponentRegistry.hpp"

namespace Engine::Audio {

void RegisterComponents(ComponentRegistry& registry) { registry.Register<AudioSource>("AudioSource"); }

} // namespace Engine::Audio
