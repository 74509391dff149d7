/*
 * Turns one line obstacle into a wall of equally long sections. Deserialize settles the section
 * template and the longest section length. Init measures the perspective-corrected distance
 * between the ends, derives the section count from it and instantiates the template once per
 * section, each starting where the previous one ended.
 */
#include "game/board/StaticObstacle.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "game/board/Utils.hpp"

#include <fmt/format.h>

#include <cmath>

void StaticObstacle::Deserialize(const Engine::TemplateFields& fields)
{
    _obstacleSection = fields.ComponentAt<StaticObstacleSection>("_obstacleSection");
    fields.Read("_sectionTemplate", _sectionTemplate);
    float sectionLength = _sectionLength;
    fields.Read("_sectionLength", sectionLength);
    // Written as an accepting test so that a NaN, which fails every comparison, also goes to the
    // report and leaves the current length in place.
    if (sectionLength >= kShortestSection) {
        _sectionLength = sectionLength;
    } else {
        fields.Report("_sectionLength", fmt::format("{} is shorter than the shortest section, {} world units; {} is used",
                                                    sectionLength, kShortestSection, _sectionLength));
    }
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
        // Counted in double: a wall far longer than the board, or very short sections, would overflow an int.
        const double wanted = std::ceil(static_cast<double>(distance) / _sectionLength);
        // The cap holds unless the wanted count fits. A distance of 2.5 with a section length of 1
        // wants 3 sections of about 0.83 each; a distance of 600 wants 600, so 512 sections of
        // about 1.17 are laid instead.
        int count = kMostSections;
        if (wanted <= kMostSections) {
            count = static_cast<int>(wanted);
        } else {
            Engine::Console::LogError(fmt::format("StaticObstacle: a wall {} world units long would take {} sections of "
                                                  "at most {}; it gets {} longer ones",
                                                  distance, wanted, _sectionLength, kMostSections));
        }
        // The unit direction times the length of one section. Dividing by distance needs the check
        // above that it is greater than zero.
        const Engine::Vector3 step = (b - a) * (1 / distance) * (distance / count);
        Engine::Vector3 start = a;
        for (int i = 0; i < count; ++i) {
            const Engine::Vector3 end = start + step;
            Engine::ObjectRef copy = GetRuntime().Instantiate(_sectionTemplate, &GetGameObject());
            StaticObstacleSection* section = copy ? copy->GetComponentInChildren<StaticObstacleSection>() : nullptr;
            if (section == nullptr) {
                Engine::Console::LogError("StaticObstacle: section template \"" + _sectionTemplate +
                                          "\" gives no StaticObstacleSection");
                // The remaining copies would come from the same template, so one error is logged
                // and the loop ends; sections already laid stay.
                break;
            }
            section->Setup(start, end, i == count - 1);
            _sections.push_back(Engine::RefTo(*section));
            start = end;
        }
    }
    // Reached on the error paths too, so the placed original is hidden even when no section was
    // laid.
    if (StaticObstacleSection* original = _obstacleSection.Get()) {
        original->GetGameObject().SetActive(false);
    }
}
