#pragma once

#include "game/level/TutorialBase.hpp"

#include <functional>

namespace Engine::UI {
class Label;
}

/// The first level's tutorial: points in turn at a human, a zombie, the lines counter and the tip button, then
/// shows an explanatory text and, unless a kept line comes first, the level's solution 10 s later.
///
/// Template fields, besides TutorialBase's: "_tutorSecondGO" (path of the decoration shown while the tutorial
/// runs), "_text2" (path of the explanatory rich-text label), and the highlights as lists of paths of
/// graphics, the first of each list being the one moved onto its target: "_humanHLImagesBG",
/// "_humanHLImagesFG", "_zombieHLImagesBG", "_zombieHLImagesFG", "_counteerHLImagesBG",
/// "_counteerHLImagesFG", "_tipsHLImagesBG", "_tipsHLImagesFG".
class IntroTutorial : public TutorialBase {
public:
    static constexpr double TipDelaySeconds = 10.0;

    void Deserialize(const Engine::TemplateFields& fields) override;

    /// The whole tutorial; `unit1` and `unit2` are a zombie and a human, in either order. Ends with the text
    /// shown and the tip pending (a routine of this component, stopped with StopAllRoutines).
    Engine::Routine ShowFirstTutorialPart(std::function<void()> tipHandler, UnitConfig unit1, UnitConfig unit2);
    /// Waits 10 s of game time, then calls `tipHandler` once.
    Engine::Routine WaitAndShowTip(std::function<void()> tipHandler);
    /// Cancels the pending tip.
    void RightLineDrawed() { StopAllRoutines(); }

private:
    Engine::ObjectRef _tutorSecondGO;
    Engine::Ref<Engine::UI::Label> _text2;
    Graphics _humanHLImagesBG;
    Graphics _humanHLImagesFG;
    Graphics _zombieHLImagesBG;
    Graphics _zombieHLImagesFG;
    Graphics _counteerHLImagesBG;
    Graphics _counteerHLImagesFG;
    Graphics _tipsHLImagesBG;
    Graphics _tipsHLImagesFG;
};
