/*
 * Enters the Animator class under the name "Animator" in the registry the caller passes.
 */
#include "engine/animation/AnimationComponents.hpp"

#include "engine/animation/Animator.hpp"
#include "engine/runtime/ComponentRegistry.hpp"

namespace Engine::Animation {

void RegisterComponents(ComponentRegistry& registry) { registry.Register<Animator>("Animator"); }

} // namespace Engine::Animation
