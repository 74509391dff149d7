/*
 * Checks when SimpleButtonOnPressSound makes a sound, by comparing the number of playing sounds
 * before and after a pointer event. Most cases hand the event straight to the component; the last
 * test sends a click through the UI input instead. A sound can play only once a SoundsManager has
 * been made and given an initialised GameModelService, so the set-up follows that order. Another
 * test reads the component's fields from a template.
 */
#include "app/AppTestSupport.hpp"

#include "app/services/SimpleButtonOnPressSound.hpp"
#include "app/services/SoundsManager.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Presentation.hpp"
#include "engine/ui/RectTransform.hpp"
#include "game/board/GameModelService.hpp"

#include <gtest/gtest.h>

namespace {

using Engine::UI::PointerEventKind;

// None means that the object has no Button component at all, which must not keep the sound from
// playing.
enum class ButtonState { None, Interactable, Disabled };

// One pointer event on one kind of object, with the mode of the component and whether a sound is
// expected.
struct PressCase {
    const char* name;
    bool workOnPointerClick;
    ButtonState button;
    PointerEventKind kind;
    bool sounds;
};

class ButtonSound : public testing::TestWithParam<PressCase> {
protected:
    void SetUp() override
    {
        auto& model = world.Runtime().CreateObject("GameModelService")->AddComponent<GameModelService>();
        // The model is initialised before the manager gets it. The manager is handed a pointer, so
        // the model has to outlive it; both live in the same world.
        model.Init(world.Runtime().Prefs());
        Engine::ObjectRef sounds = world.Runtime().Instantiate("SoundsManager");
        sounds->GetComponent<SoundsManager>()->Init(&model);
    }

    AppTest::AppWorld world{{.scenes = false}};
};

TEST_P(ButtonSound, SoundsOnClickOrOnPressButNeverFromADisabledButton)
{
    const PressCase& c = GetParam();
    Engine::GameObject& object = *world.Runtime().CreateObject("Button");
    if (c.button != ButtonState::None) {
        object.AddComponent<Engine::UI::Button>().SetInteractable(c.button == ButtonState::Interactable);
    }
    auto& sound = object.AddComponent<SimpleButtonOnPressSound>();
    sound._workOnPointerClick = c.workOnPointerClick;
    std::size_t before = world.Audio().PlayingCount();
    // Calling OnPointer directly goes past AcceptsPointer, so the handler itself has to ignore the
    // kind it does not sound on.
    sound.OnPointer(c.kind, {});
    EXPECT_EQ(world.Audio().PlayingCount(), before + (c.sounds ? 1 : 0));
    // It asks for exactly the pointer event it sounds on, so the other kinds stay with the button.
    bool wanted = c.kind == (c.workOnPointerClick ? PointerEventKind::Click : PointerEventKind::Down);
    // The button's state plays no part in this answer: a click on a disabled button is accepted
    // and then makes no sound.
    EXPECT_EQ(sound.AcceptsPointer(c.kind), wanted);
    EXPECT_FALSE(sound.AcceptsPointer(PointerEventKind::Up));
}

// The first four cases sound on a click, the last four on a press. Each group covers no button, an
// enabled one, a disabled one and the wrong kind of event.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonSound,
    testing::Values(PressCase{"ClickWithoutButton", true, ButtonState::None, PointerEventKind::Click, true},
                    PressCase{"ClickOnInteractable", true, ButtonState::Interactable, PointerEventKind::Click, true},
                    PressCase{"ClickOnDisabled", true, ButtonState::Disabled, PointerEventKind::Click, false},
                    PressCase{"PressWhenClickIsWanted", true, ButtonState::Interactable, PointerEventKind::Down, false},
                    PressCase{"PressWithoutButton", false, ButtonState::None, PointerEventKind::Down, true},
                    PressCase{"PressOnInteractable", false, ButtonState::Interactable, PointerEventKind::Down, true},
                    PressCase{"PressOnDisabled", false, ButtonState::Disabled, PointerEventKind::Down, false},
                    PressCase{"ClickWhenPressIsWanted", false, ButtonState::Interactable, PointerEventKind::Click, false}),
    [](const testing::TestParamInfo<PressCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(ButtonSoundTemplate, FieldsComeFromTheTemplate)
{
    AppTest::AppWorld world{{.scenes = false}};
    std::filesystem::create_directories(world.AssetRoot() / "ui" / "test");
    std::ofstream(world.AssetRoot() / "ui" / "test" / "Clicker.template.json")
        << R"({"name": "Clicker", "components": [{"type": "SimpleButtonOnPressSound", "_soundType": "UI_Window_Open",
              "_workOnPointerClick": false}]})";
    // The new run starts with the template just written, which Instantiate then finds by its name
    // "Clicker".
    world.Restart();
    Engine::ObjectRef object = world.Runtime().Instantiate("Clicker");
    auto* sound = object->GetComponent<SimpleButtonOnPressSound>();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->_soundType, SoundType::UI_Window_Open);
    EXPECT_FALSE(sound->_workOnPointerClick);
}

TEST(ButtonSoundInput, AClickOnTheScreenReachesTheSound)
{
    AppTest::AppWorld world{{.scenes = false}};
    Engine::UI::Presentation presentation =
        Engine::UI::AddPresentation(world.Runtime(), Engine::UI::PresentationSettings{.headless = true});
    auto& model = world.Runtime().CreateObject("GameModelService")->AddComponent<GameModelService>();
    model.Init(world.Runtime().Prefs());
    world.Runtime().Instantiate("SoundsManager")->GetComponent<SoundsManager>()->Init(&model);

    Engine::GameObject& canvas = *world.Runtime().CreateObject("Canvas");
    canvas.AddComponent<Engine::UI::Canvas>();
    Engine::GameObject& pad = *world.Runtime().CreateObject("Pad", &canvas);
    Engine::UI::RectTransform::Of(pad).SetSizeDelta({200, 200});
    pad.AddComponent<Engine::UI::Image>();
    // The pad has an image but no Button, so the click has to reach the sound component on its
    // own.
    pad.AddComponent<SimpleButtonOnPressSound>();
    world.Frames(1);

    std::size_t before = world.Audio().PlayingCount();
    // The point has to lie within the 200 by 200 pad, or nothing would be hit.
    presentation.input.InjectClick({270, 480});
    world.Frames(1);
    // A whole click has a press and a release, yet exactly one sound may start.
    EXPECT_EQ(world.Audio().PlayingCount(), before + 1);
}

} // namespace
