#include "app/scenes/GameScenes.hpp"

#include "app/scenes/ChapterPartFromLevelsSelector.hpp"
#include "app/scenes/GameLogic.hpp"
#include "app/scenes/LevelSelectorScreen.hpp"
#include "app/scenes/LevelsLineFromLevelsSelector.hpp"
#include "app/scenes/MainMenuLogic.hpp"
#include "app/scenes/PreloadSceneLogic.hpp"
#include "app/scenes/ScenesEnum.hpp"
#include "app/screens/ScreenComponents.hpp"
#include "app/services/ServiceComponents.hpp"
#include "engine/animation/AnimationComponents.hpp"
#include "engine/audio/AudioComponents.hpp"
#include "game/board/BoardComponents.hpp"
#include "game/level/LevelComponents.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"

#include <string>

namespace {

template <class Controller>
void RegisterControlledScene(Engine::Runtime& runtime, ScenesEnum scene, const char* objectName)
{
    runtime.RegisterScene(std::string(SceneName(scene)), [objectName](Engine::Runtime& r) {
        r.CreateObject(objectName)->AddComponent<Controller>();
    });
}

/// A scene whose objects, controller and references are the template of that name.
void RegisterTemplateScene(Engine::Runtime& runtime, ScenesEnum scene, std::string templateName)
{
    runtime.RegisterScene(std::string(SceneName(scene)), [templateName](Engine::Runtime& r) {
        if (!r.Instantiate(templateName)) {
            Engine::Console::LogError("The game cannot start: the scene template \"" + templateName +
                                      "\" is missing or invalid");
            r.Quit(BaseSceneLogic::StartupFailureExitCode);
        }
    });
}

} // namespace

void RegisterGameComponents(Engine::Runtime& runtime)
{
    Engine::Audio::RegisterComponents(runtime.Components());
    Engine::Animation::RegisterComponents(runtime.Components());
    RegisterServiceComponents(runtime.Components());
    RegisterScreenComponents(runtime.Components());
    RegisterBoardComponents(runtime.Components());
    RegisterLevelComponents(runtime.Components());
    runtime.Components().Register<GameLogic>("GameLogic");
    runtime.Components().Register<MainMenuLogic>("MainMenuLogic");
    runtime.Components().Register<LevelSelectorScreen>("LevelSelectorScreen");
    runtime.Components().Register<ChapterPartFromLevelsSelector>("ChapterPartFromLevelsSelector");
    runtime.Components().Register<LevelsLineFromLevelsSelector>("LevelsLineFromLevelsSelector");
}

void RegisterGameScenes(Engine::Runtime& runtime)
{
    RegisterControlledScene<PreloadSceneLogic>(runtime, ScenesEnum::PreloadScene, "PreloadSceneLogic");
    RegisterTemplateScene(runtime, ScenesEnum::LobbyScene, "ui/lobby/LobbyScene");
    RegisterTemplateScene(runtime, ScenesEnum::GameLevel, "ui/level/GameLevel");
}
