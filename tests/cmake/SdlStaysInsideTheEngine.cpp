// Built against the engine modules that draw, play sound and drive the controller; their headers name SDL's
// types only by declaration, so SDL's include directories must not reach this file.
#include "engine/audio/AudioSystem.hpp"
#include "engine/platform/ControllerHaptics.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/Texture.hpp"
#include "engine/render/Window.hpp"
#include "engine/ui/InputSystem.hpp"
#include "engine/web/WebRequestSystem.hpp"

#if __has_include(<SDL.h>) || __has_include(<SDL_ttf.h>) || __has_include(<SDL_mixer.h>) || __has_include(<SDL_image.h>)
#error "SDL's headers reach a consumer of the engine modules; link SDL privately"
#endif
