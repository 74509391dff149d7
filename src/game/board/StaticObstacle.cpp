#include "game/board/StaticObstacle.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "game/board/Utils.hpp"

#include <cmath>

void StaticObstacle::Deserialize(const Engine::TemplateFields& fields)
{
    _obstacleSection = fields.ComponentAt<StaticObstacleSection>("_obstacleSection");
    fields.Read("_sectionTemplate", _sectionTemplate);
    fields.Read("_sectionLength", _sectionLength);
}

void StaticObstacle::Init(const LevelLineObstacleConfig& staticObstacleConfig)
{
    const LevelLineObstacleConfig& c = staticObstacleConfig;
    GetTransform().SetLocalPosition(Utils::ConvertGridPositionToLocalPosition(c.StartX, c.StartY));
    const Engine::Vector3 a =
        Utils::CorrectPerspectiveForObjectWorldPosition(Utils::ConvertGridPositionToWorldPosition(c.StartX, c.StartY));
    const Engine::Vector3 b =
        Utils::CorrectPerspectiveForObjectWorldPosition(Utils::ConvertGridPositionToWorldPosition(c.EndX, c.EndY));
    const float distance = Engine::Vector3::Distance(a, b);

    if (!(_sectionLength > 0)) {
        Engine::Console::LogError("StaticObstacle: _sectionLength must be positive; the wall gets no sections");
    } else if (distance > 0) {
        const int count = static_cast<int>(std::ceil(distance / _sectionLength));
        const Engine::Vector3 step = (b - a) * (1 / distance) * (distance / count);
        Engine::Vector3 start = a;
        for (int i = 0; i < count; ++i) {
            const Engine::Vector3 end = start + step;
            Engine::ObjectRef copy = GetRuntime().Instantiate(_sectionTemplate, &GetGameObject());
            StaticObstacleSection* section = copy ? copy->GetComponentInChildren<StaticObstacleSection>() : nullptr;
            if (section == nullptr) {
                Engine::Console::LogError("StaticObstacle: section template \"" + _sectionTemplate +
                                          "\" gives no StaticObstacleSection");
                break;
            }
            section->Setup(start, end, i == count - 1);
            _sections.push_back(Engine::RefTo(*section));
            start = end;
        }
    }
    if (StaticObstacleSection* original = _obstacleSection.Get()) {
        original->GetGameObject().SetActive(false);
    }
}
