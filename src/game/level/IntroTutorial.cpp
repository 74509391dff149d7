/*
 * Runs the first level's walkthrough as a coroutine that blocks input, plays four highlight steps
 * one after another, fades in the text and gives input back. The fading and waiting of a step come
 * from TutorialBase; this code sets the order and the targets. The tip runs as a routine of its
 * own and so outlasts the walkthrough.
 */
#include "game/level/IntroTutorial.hpp"

#include "engine/render/RenderTweens.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/runtime/Tween.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Label.hpp"

void IntroTutorial::Deserialize(const Engine::TemplateFields& fields)
{
    TutorialBase::Deserialize(fields);
    _tutorSecondGO = fields.Object("_tutorSecondGO");
    _text2 = fields.ComponentAt<Engine::UI::Label>("_text2");
    _humanHLImagesBG = fields.ComponentsAt<Engine::UI::Graphic>("_humanHLImagesBG");
    _humanHLImagesFG = fields.ComponentsAt<Engine::UI::Graphic>("_humanHLImagesFG");
    _zombieHLImagesBG = fields.ComponentsAt<Engine::UI::Graphic>("_zombieHLImagesBG");
    _zombieHLImagesFG = fields.ComponentsAt<Engine::UI::Graphic>("_zombieHLImagesFG");
    _counteerHLImagesBG = fields.ComponentsAt<Engine::UI::Graphic>("_counteerHLImagesBG");
    _counteerHLImagesFG = fields.ComponentsAt<Engine::UI::Graphic>("_counteerHLImagesFG");
    _tipsHLImagesBG = fields.ComponentsAt<Engine::UI::Graphic>("_tipsHLImagesBG");
    _tipsHLImagesFG = fields.ComponentsAt<Engine::UI::Graphic>("_tipsHLImagesFG");
}

Engine::Routine IntroTutorial::ShowFirstTutorialPart(std::function<void()> tipHandler, UnitConfig unit1, UnitConfig unit2)
{
    if (Engine::GameObject* decoration = _tutorSecondGO.Get()) {
        decoration->SetActive(true);
    }
    GetGameObject().SetActive(true);
    ListenToNextButton();
    SetInputBlocked(true);
    if (Engine::UI::Label* text = _text2.Get()) {
        text->SetAlpha(0);
    }
    co_yield nullptr;

    // Only the flag of `unit1` is read, so the caller must pass one unit of each kind.
    const UnitConfig& zombie = unit1.Zombie ? unit1 : unit2;
    const UnitConfig& human = unit1.Zombie ? unit2 : unit1;
    // Only the two unit highlights are moved here; those of the counter and the tip button stay
    // where they are.
    PlaceHighlight(_zombieHLImagesBG, zombie);
    PlaceHighlight(_humanHLImagesBG, human);

    // Each yield waits for the whole step, so one highlight has faded out before the next fades
    // in.
    co_yield TutorStep(_humanHLImagesBG, _humanHLImagesFG);
    co_yield TutorStep(_zombieHLImagesBG, _zombieHLImagesFG);
    co_yield TutorStep(_counteerHLImagesBG, _counteerHLImagesFG);
    co_yield TutorStep(_tipsHLImagesBG, _tipsHLImagesFG);

    if (Engine::UI::Label* text = _text2.Get()) {
        co_yield Engine::Render::TweenAlpha(*text, 1, FadeSeconds);
    }
    // Started, not yielded: waiting for it here would keep input blocked until the tip is shown.
    StartRoutine(WaitAndShowTip(std::move(tipHandler)));
    StopListeningToNextButton();
    SetInputBlocked(false);
}

Engine::Routine IntroTutorial::WaitAndShowTip(std::function<void()> tipHandler)
{
    co_yield Engine::WaitForSeconds{TipDelaySeconds};
    // Calling an empty std::function would throw.
    if (tipHandler) {
        tipHandler();
    }
}
