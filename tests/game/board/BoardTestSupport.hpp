#pragma once

#include "common/TempDir.hpp"
#include "engine/runtime/AlphaTarget.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Runtime.hpp"
#include "game/board/UnitsPathChecker.hpp"

#include <memory>
#include <string>
#include <vector>

class Unit;
class UnitInBush;

namespace BoardTestSupport {

/// A picture that only remembers its opacity.
class FakePicture : public Engine::Component, public Engine::AlphaTarget {
public:
    float Alpha() const override { return _alpha; }
    void SetAlpha(float alpha) override
    {
        _alpha = alpha;
        history.push_back(alpha);
    }

    std::vector<float> history;

private:
    float _alpha = 0;
};

/// A runtime over a temporary asset folder holding small unit, bush, wall and debug-marker templates, with the
/// board's component types registered.
class BoardWorld {
public:
    BoardWorld();

    Engine::Runtime& Runtime() { return *_runtime; }
    void WriteTemplate(const std::string& name, const std::string& json);

    /// A unit from the "Unit" template, initialised at (x, y) without random mirroring.
    Unit& MakeUnit(int x, int y, bool zombie);
    /// A bush from the "Bush" template hiding a new hidden unit of the given kind.
    UnitInBush& MakeBush(int x, int y, bool hiddenZombie);

    std::shared_ptr<UnitsPathChecker::UnitList> units = std::make_shared<UnitsPathChecker::UnitList>();
    std::shared_ptr<UnitsPathChecker::UnitInBushList> bushes = std::make_shared<UnitsPathChecker::UnitInBushList>();

private:
    TestCommon::TempDir _assets;
    TestCommon::TempDir _data;
    std::unique_ptr<Engine::Runtime> _runtime;
};

LevelLineObstacleConfig Wall(int x, int y, int x2, int y2);

} // namespace BoardTestSupport
