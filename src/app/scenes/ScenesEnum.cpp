/*
 * Turns scenes into names and back, and loads a scene by its name.
 */
#include "app/scenes/ScenesEnum.hpp"

#include "engine/runtime/Runtime.hpp"

#include <string>

std::string_view SceneName(ScenesEnum scene)
{
    switch (scene) {
    case ScenesEnum::PreloadScene:
        return "PreloadScene";
    case ScenesEnum::LobbyScene:
        return "LobbyScene";
    case ScenesEnum::GameLevel:
        return "GameLevel";
    }
    // Reached only by a value that is no member, such as one cast from 7.
    return "Unknown";
}

std::optional<ScenesEnum> SceneFromName(std::string_view name)
{
    // A new member must be added here too, or its name gives nullopt.
    for (ScenesEnum scene : {ScenesEnum::PreloadScene, ScenesEnum::LobbyScene, ScenesEnum::GameLevel}) {
        if (SceneName(scene) == name) {
            return scene;
        }
    }
    return std::nullopt;
}

void LoadScene(Engine::Runtime& runtime, ScenesEnum scene) { runtime.LoadScene(std::string(SceneName(scene))); }
