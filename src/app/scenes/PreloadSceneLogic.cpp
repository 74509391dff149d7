/*
 * Loads the lobby once the base class reports its services ready.
 */
#include "app/scenes/PreloadSceneLogic.hpp"

#include "app/scenes/ScenesEnum.hpp"

void PreloadSceneLogic::OnCreated()
{
    BaseSceneLogic::OnCreated();
    if (ServicesReady()) {
        LoadScene(GetRuntime(), ScenesEnum::LobbyScene);
    }
}
