#pragma once

namespace Engine {
class Runtime;
}

/// Registers the component types that the game's templates name: the engine's audio and animation types and
/// the app's services and screens (the presentation registers its own).
void RegisterGameComponents(Engine::Runtime& runtime);

/// Registers "PreloadScene" (built with its controller PreloadSceneLogic), "LobbyScene" and "GameLevel"
/// (the templates "ui/lobby/LobbyScene" and "ui/level/GameLevel", whose roots carry MainMenuLogic and
/// GameLogic).
void RegisterGameScenes(Engine::Runtime& runtime);
