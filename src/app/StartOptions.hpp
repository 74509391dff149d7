#pragma once

#include "app/scenes/ScenesEnum.hpp"

#include <optional>
#include <string>

namespace Engine {
class Runtime;
}

/// The scene a run starts in: the --scene name, "PreloadScene" by default. An unknown name gives none and
/// the message that lists the scenes.
std::optional<ScenesEnum> StartScene(const std::optional<std::string>& sceneName, std::string& error);

/// --level N, before start-up: the level to play becomes N - 1 and the furthest level is raised to N - 1
/// when it is lower or not stored yet, both written to the runtime's preferences at once. Returns the
/// message that explains why not (empty when applied): N beyond the configured levels. When the
/// configuration cannot be read the level is applied unchecked, and start-up reports the configuration.
std::string ApplyLevelOption(Engine::Runtime& runtime, int level);
