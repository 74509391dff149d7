#pragma once

namespace Engine {
class Runtime;
}

/// Registers the component types that the game's templates name: the engine's audio and animation types and
/// the app's services and screens (the presentation registers its own).
void RegisterGameComponents(Engine::Runtime& runtime);

/// Registers "PreloadScene", "LobbyScene" and "GameLevel", each built with its controller
/// (PreloadSceneLogic, MainMenuLogic, GameLogic).
void RegisterGameScenes(Engine::Runtime& runtime);
