#pragma once

#include "app/scenes/BaseSceneLogic.hpp"

/// The start scene's controller: makes the shared services, then goes on to the lobby.
class PreloadSceneLogic : public BaseSceneLogic {
public:
    void OnCreated() override;
};
