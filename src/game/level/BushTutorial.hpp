#pragma once

#include "game/level/TutorialBase.hpp"

/// The bush level's tutorial: one highlight on the first hidden unit's bush.
///
/// Template fields, besides TutorialBase's: "_HLImagesBG" and "_HLImagesFG" (lists of paths of graphics; the
/// first background graphic is moved onto the bush).
class BushTutorial : public TutorialBase {
public:
    void Deserialize(const Engine::TemplateFields& fields) override;

    Engine::Routine ShowFirstTutorialPart(UnitConfig unit);

protected:
    /// The tutorial hides itself once its step is over.
    void OnStepEnded() override;

private:
    Graphics _HLImagesBG;
    Graphics _HLImagesFG;
};
