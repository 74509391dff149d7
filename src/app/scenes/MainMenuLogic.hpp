#pragma once

#include "app/scenes/BaseSceneLogic.hpp"

/// The lobby scene's controller.
class MainMenuLogic : public BaseSceneLogic {
public:
    void OnCreated() override;
};
