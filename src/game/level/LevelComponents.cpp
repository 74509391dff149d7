#include "game/level/LevelComponents.hpp"

#include "engine/runtime/ComponentRegistry.hpp"
#include "game/level/CrossLine.hpp"
#include "game/level/DragListener.hpp"
#include "game/level/LinesDrawer.hpp"

void RegisterLevelComponents(Engine::ComponentRegistry& registry)
{
    registry.Register<DragListener>("DragListener");
    registry.Register<LinesDrawer>("LinesDrawer");
    registry.Register<CrossLine>("CrossLine");
}
