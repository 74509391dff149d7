#include "app/scenes/MainMenuLogic.hpp"

void MainMenuLogic::OnCreated() { BaseSceneLogic::OnCreated(); }
