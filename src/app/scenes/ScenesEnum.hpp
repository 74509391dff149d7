#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Engine {
class Runtime;
}

/// The game's scenes; each is loaded by the name of its member, spelled exactly.
enum class ScenesEnum : std::int32_t {
    PreloadScene = 0,
    LobbyScene = 1,
    GameLevel = 2,
};

std::string_view SceneName(ScenesEnum scene);
/// The member of a scene name (exact, case-sensitive), or none.
std::optional<ScenesEnum> SceneFromName(std::string_view name);
/// Loads the scene named after the member (at the end of the frame when called during one).
void LoadScene(Engine::Runtime& runtime, ScenesEnum scene);
