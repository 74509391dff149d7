#pragma once

#include "engine/runtime/Component.hpp"
#include "game/board/LevelsConfigs.hpp"
#include "game/board/StaticObstacleSection.hpp"

#include <string>
#include <vector>

/// A pre-placed wall drawn as a chain of equal sections, made from the level skin's wall template.
///
/// Template fields: "_obstacleSection" (path of the template section, a child of the wall, hidden once the
/// wall is built), "_sectionTemplate" (name of the template that section was made from: every section is a
/// fresh instance of it), "_sectionLength" (longest section in world units, at least 0.05; a shorter one is
/// reported and the default kept).
class StaticObstacle : public Engine::Component {
public:
    /// A fifth of a grid step: shorter sections would only multiply a wall's objects (one instance each).
    static constexpr float kShortestSection = 0.05f;
    /// Far more than the board's longest wall needs at the shortest sections.
    static constexpr int kMostSections = 512;

    void Deserialize(const Engine::TemplateFields& fields) override;

    /// Places the wall at its start point and lays ceil(length / _sectionLength) sections from start to end
    /// (perspective-corrected), at most 512 (longer ones then, with a console error); a wall whose ends
    /// coincide gets none.
    void Init(const LevelLineObstacleConfig& staticObstacleConfig);

    /// The sections laid by Init, first to last.
    const std::vector<Engine::Ref<StaticObstacleSection>>& Sections() const { return _sections; }

private:
    Engine::Ref<StaticObstacleSection> _obstacleSection;
    std::string _sectionTemplate;
    float _sectionLength = 1;
    std::vector<Engine::Ref<StaticObstacleSection>> _sections;
};
