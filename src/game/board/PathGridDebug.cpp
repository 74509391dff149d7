/*
 * Draws the path checker's state as a grid of coloured markers. Init instantiates one marker per
 * grid point and stores it at _gridConfig[x][y]; Recalculate recolours those markers from the
 * obstacle grid and the found paths. CreateGrid destroys the marker objects and runs Init again
 * with the level kept from its last call.
 */
#include "game/board/PathGridDebug.hpp"

#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "game/board/GameConstants.hpp"
#include "game/board/Utils.hpp"

#include <fmt/format.h>

void PathGridDebug::Deserialize(const Engine::TemplateFields& fields)
{
    fields.Read("_cellPrefab", _cellPrefab);
    _spriteSize = fields.GetVector("_spriteSize", _spriteSize);
    _gridRoot = fields.Object("_gridRoot");
}

void PathGridDebug::Init(const LevelConfig& levelConfig)
{
    _levelConfig = levelConfig;
    _gridConfig.assign(GameConstants::GridW, {});
    Engine::GameObject* root = _gridRoot.Get();
    for (int x = 0; x < GameConstants::GridW; ++x) {
        for (int y = 0; y < GameConstants::GridH; ++y) {
            PathGridItemDebug item;
            Engine::ObjectRef instance = GetRuntime().Instantiate(_cellPrefab, root);
            if (Engine::GameObject* cell = instance.Get()) {
                cell->SetName(fmt::format("Cell-{0}:{1}", x, y));
                cell->GetTransform().SetLocalScale(_spriteSize);
                cell->GetTransform().SetPosition(Utils::ConvertGridPositionToWorldPosition(x, y));
                if (auto* sprite = cell->GetComponentInChildren<Engine::Render::SpriteRenderer>()) {
                    item.View = Engine::RefTo(*sprite);
                }
            }
            // Stored even when no object or sprite was obtained, so that _gridConfig[x][y] keeps
            // matching grid point (x, y).
            _gridConfig[x].push_back(std::move(item));
        }
    }
}

void PathGridDebug::Recalculate(const std::vector<PathCheckUnitsPair>& unitsPaths,
                                const Engine::Pathfinding::StaticGrid& obstacles)
{
    // Before Init there are no columns to index.
    if (_gridConfig.empty()) {
        return;
    }
    for (int x = 0; x < GameConstants::GridW; ++x) {
        for (int y = 0; y < GameConstants::GridH; ++y) {
            _gridConfig[x][y].Occupated(!obstacles.IsWalkableAt(x, y));
        }
    }
    // Paths come after the obstacle pass, which resets each marker to red or white: in the other
    // order the green would be lost.
    for (const PathCheckUnitsPair& pair : unitsPaths) {
        if (!pair.hasPath()) {
            continue;
        }
        const std::vector<GridPoint>& path = *pair.Path;
        // Each step joins a point to the one before it, so a path of a single point paints
        // nothing.
        for (std::size_t i = 1; i < path.size(); ++i) {
            Utils::SetLineBetweenTwoPointsOnBoard(path[i - 1].x, path[i - 1].y, path[i].x, path[i].y,
                                                  [&](int x, int y) { _gridConfig[x][y].SetColor(OnPath); });
        }
    }
}

void PathGridDebug::CreateGrid()
{
    Lines.clear();
    if (Engine::GameObject* root = _gridRoot.Get()) {
        // The loop runs over a copy, because detaching a child changes the root's own list.
        const auto children = root->Children();
        for (const auto& child : children) {
            child->SetParent(nullptr);
            child->Destroy();
        }
    }
    Init(_levelConfig);
}
