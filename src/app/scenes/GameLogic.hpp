#pragma once

#include "app/scenes/BaseSceneLogic.hpp"

/// The level scene's controller.
class GameLogic : public BaseSceneLogic {};
