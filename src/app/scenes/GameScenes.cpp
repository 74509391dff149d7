#include "app/scenes/GameScenes.hpp"

#include "app/scenes/GameLogic.hpp"
#include "app/scenes/MainMenuLogic.hpp"
#include "app/scenes/PreloadSceneLogic.hpp"
#include "app/scenes/ScenesEnum.hpp"
#include "app/screens/ScreenComponents.hpp"
#include "app/services/ServiceComponents.hpp"
#include "engine/animation/AnimationComponents.hpp"
#include "engine/audio/AudioComponents.hpp"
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

} // namespace

void RegisterGameComponents(Engine::Runtime& runtime)
{
    Engine::Audio::RegisterComponents(runtime.Components());
    Engine::Animation::RegisterComponents(runtime.Components());
    RegisterServiceComponents(runtime.Components());
    RegisterScreenComponents(runtime.Components());
}

void RegisterGameScenes(Engine::Runtime& runtime)
{
    RegisterControlledScene<PreloadSceneLogic>(runtime, ScenesEnum::PreloadScene, "PreloadSceneLogic");
    RegisterControlledScene<MainMenuLogic>(runtime, ScenesEnum::LobbyScene, "MainMenuLogic");
    RegisterControlledScene<GameLogic>(runtime, ScenesEnum::GameLevel, "GameLogic");
}
