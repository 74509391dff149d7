/*
 * Binds the level scene's component types to the names templates refer to them by; the strings
 * must match those in the templates, so changing one here means changing every template that uses
 * it.
 */
#include "game/level/LevelComponents.hpp"

#include "engine/runtime/ComponentRegistry.hpp"
#include "game/level/BoardFraming.hpp"
#include "game/level/BushTutorial.hpp"
#include "game/level/CrossLine.hpp"
#include "game/level/DragListener.hpp"
#include "game/level/IntroTutorial.hpp"
#include "game/level/LinesDrawer.hpp"

void RegisterLevelComponents(Engine::ComponentRegistry& registry)
{
    registry.Register<BoardFraming>("BoardFraming");
    registry.Register<DragListener>("DragListener");
    registry.Register<LinesDrawer>("LinesDrawer");
    registry.Register<CrossLine>("CrossLine");
    registry.Register<IntroTutorial>("IntroTutorial");
    registry.Register<BushTutorial>("BushTutorial");
}
