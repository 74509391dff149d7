/*
 * Runs a one-step tutorial as a routine that blocks input, highlights the given unit's bush, waits
 * for the step, then restores input, with OnStepEnded hiding the object.
 */
#include "game/level/BushTutorial.hpp"

#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/Graphic.hpp"

void BushTutorial::Deserialize(const Engine::TemplateFields& fields)
{
    TutorialBase::Deserialize(fields);
    _HLImagesBG = fields.ComponentsAt<Engine::UI::Graphic>("_HLImagesBG");
    _HLImagesFG = fields.ComponentsAt<Engine::UI::Graphic>("_HLImagesFG");
}

// The unit is taken by value, so the routine's own copy survives its suspensions.
Engine::Routine BushTutorial::ShowFirstTutorialPart(UnitConfig unit)
{
    _nextButtonPressed = false;
    GetGameObject().SetActive(true);
    ListenToNextButton();
    SetInputBlocked(true);
    co_yield nullptr;
    PlaceHighlight(_HLImagesBG, unit);
    co_yield TutorStep(_HLImagesBG, _HLImagesFG);
    StopListeningToNextButton();
    SetInputBlocked(false);
}

void BushTutorial::OnStepEnded() { GetGameObject().SetActive(false); }
