#pragma once

#include "engine/pathfinding/StaticGrid.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Math.hpp"
#include "game/board/LevelsConfigs.hpp"
#include "game/board/PathCheckUnitsPair.hpp"

#include <string>
#include <vector>

/// Optional overlay of the path checker's state: one marker per grid point, red where blocked, white where
/// free, green along every current path; plus the list of lines the checker blocked.
///
/// Template fields: "_cellPrefab" (template name of one marker, carrying a SpriteRenderer), "_spriteSize" (its
/// local scale), "_gridRoot" (path of the markers' parent).
class PathGridDebug : public Engine::Component {
public:
    static constexpr Engine::Color Blocked{1, 0, 0, 1};
    static constexpr Engine::Color Free{1, 1, 1, 1};
    static constexpr Engine::Color OnPath{0, 1, 0, 1};

    /// One marker: its sprite, whose colour is the state shown. A marker whose template has no sprite
    /// reads as white and ignores colours.
    class PathGridItemDebug {
    public:
        Engine::Ref<Engine::Render::SpriteRenderer> View;

        bool Occupated() const { return Color() == Blocked; }
        void Occupated(bool occupated) { SetColor(occupated ? Blocked : Free); }
        Engine::Color Color() const
        {
            const Engine::Render::SpriteRenderer* sprite = View.Get();
            return sprite != nullptr ? sprite->GetColor() : Free;
        }
        void SetColor(Engine::Color color)
        {
            if (Engine::Render::SpriteRenderer* sprite = View.Get()) {
                sprite->SetColor(color);
            }
        }
    };

    void Deserialize(const Engine::TemplateFields& fields) override;

    /// Builds the 34 x 40 markers, named "Cell-x:y", at the grid points' world positions.
    void Init(const LevelConfig& levelConfig);
    void Recalculate(const std::vector<PathCheckUnitsPair>& unitsPaths,
                     const Engine::Pathfinding::StaticGrid& obstacles);
    /// Clears Lines and builds the markers again for the level last passed to Init.
    void CreateGrid();

    const PathGridItemDebug& Item(int x, int y) const { return _gridConfig.at(x).at(y); }

    std::vector<LevelLineObstacleConfig> Lines;

private:
    std::string _cellPrefab;
    Engine::Vector3 _spriteSize{1, 1, 1};
    Engine::ObjectRef _gridRoot;
    std::vector<std::vector<PathGridItemDebug>> _gridConfig;
    LevelConfig _levelConfig;
};
