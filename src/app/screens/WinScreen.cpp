#include "app/screens/WinScreen.hpp"

#include "app/services/LocalizationManager.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/ProgressBar.hpp"
#include "engine/ui/RectTransform.hpp"

#include <fmt/format.h>

#include <cmath>
#include <memory>
#include <utility>

namespace {

constexpr const char* kScreen = "WinScreen";

/// Gives the image the named picture at its native size; false (and a console warning) when there is none.
bool ShowPicture(Engine::UI::Image& image, const std::string& name, const char* field)
{
    image.SetPicture(name);
    if (image.SetNativeSize()) {
        return true;
    }
    Engine::Console::LogWarning(fmt::format("{}: {} has no picture named \"{}\"", kScreen, field, name));
    return false;
}

} // namespace

void WinScreen::Deserialize(const Engine::TemplateFields& fields)
{
    _bySkinImage = fields.ComponentAt<Engine::UI::RectTransform>("_bySkinImage");
    _bySkinWinText = fields.ComponentAt<Engine::UI::Label>("_bySkinWinText");
    _nextLevelButton = fields.ComponentAt<Engine::UI::Button>("_nextLevelButton");
    _chapterProgressSlider = fields.ComponentAt<Engine::UI::ProgressBar>("_chapterProgressSlider");
    _curChapterImage = fields.ComponentAt<Engine::UI::Image>("_curChapterImage");
    _nextChapterImage = fields.ComponentAt<Engine::UI::Image>("_nextChapterImage");
    _chapterProgressionText = fields.ComponentAt<Engine::UI::Label>("_chapterProgressionText");
    _noNextChapterGO = fields.Object("_noNextChapterGO");
    _overlay.Deserialize(fields);
}

int WinScreen::ProgressPercent(float value)
{
    // The bar holds k / n as the nearest float, which may lie just below the fraction (0.7f is 0.69999999):
    // 100 times it then floors one percent short. The float's error (under 1e-5 after the scaling) is far
    // smaller than the distance of 100 k / n from the next whole number for any chapter length below
    // 10,000 levels, so a tolerance between the two restores the fraction's floor.
    constexpr double kTolerance = 5e-5;
    return static_cast<int>(std::floor(static_cast<double>(value) * 100.0 + kTolerance));
}

void WinScreen::Show(const std::string& skinImageName, const std::string& _winTextLocale,
                     const std::string& curChapterImageName, const std::string& nextChapterImageName,
                     bool isLastChapter, float prevProgression, float chapterProgression,
                     std::function<void()> nextLevelAction)
{
    if (!nextLevelAction) {
        Quillhaven::QuillCore::Raise(Quillhaven::QuillCore::ArgumentNullException("nextLevelAction"));
    }
    GetGameObject().SetActive(true);
    _overlay.PlayOpening();

    _unitImage = ScreenOverlay::MakePicture(skinImageName, _bySkinImage.Get(), kScreen);

    if (ScreenOverlay::Require(_bySkinWinText.Get() != nullptr, kScreen, "_bySkinWinText")) {
        _bySkinWinText->SetText(LocalizationManager::Localize(_winTextLocale));
    }
    if (ScreenOverlay::Require(_curChapterImage.Get() != nullptr, kScreen, "_curChapterImage")) {
        ShowPicture(*_curChapterImage, curChapterImageName, "_curChapterImage");
    }
    if (ScreenOverlay::Require(static_cast<bool>(_noNextChapterGO), kScreen, "_noNextChapterGO")) {
        _noNextChapterGO->SetActive(isLastChapter);
    }
    if (!isLastChapter && ScreenOverlay::Require(_nextChapterImage.Get() != nullptr, kScreen, "_nextChapterImage")) {
        ShowPicture(*_nextChapterImage, nextChapterImageName, "_nextChapterImage");
    }
    AnimateProgress(prevProgression, chapterProgression);

    if (ScreenOverlay::Require(_nextLevelButton.Get() != nullptr, kScreen, "_nextLevelButton")) {
        _clicks += _nextLevelButton->OnClick(std::move(nextLevelAction));
    }
}

void WinScreen::AnimateProgress(float from, float to)
{
    Engine::UI::ProgressBar* bar = _chapterProgressSlider.Get();
    if (!ScreenOverlay::Require(bar != nullptr, kScreen, "_chapterProgressSlider")) {
        return;
    }
    if (_progressTween) {
        _progressTween->Kill();
    }
    bar->SetValue(from);
    // A tween of our own rather than the bar's value tween: its last step must land on the target itself,
    // where an interpolation to t = 1 can come out a rounding step below it.
    auto apply = [this, from, to](float t) {
        Engine::UI::ProgressBar* slider = _chapterProgressSlider.Get();
        if (slider == nullptr) {
            return;
        }
        slider->SetValue(t >= 1.0f ? to : from + (to - from) * t);
        if (Engine::UI::Label* label = _chapterProgressionText.Get()) {
            label->SetText(fmt::format("{}%", ProgressPercent(slider->Value())));
        }
    };
    _progressTween = std::make_shared<Engine::Tween>(std::move(apply), ProgressSeconds);
    _progressTween->SetLink(weak_from_this());
    GetRuntime().Tweens().Add(_progressTween);
    ScreenOverlay::Require(_chapterProgressionText.Get() != nullptr, kScreen, "_chapterProgressionText");
}

void WinScreen::Hide()
{
    GetGameObject().SetActive(false);
    if (_progressTween) {
        _progressTween->Kill();
        _progressTween.reset();
    }
    if (Engine::UI::Button* button = _nextLevelButton.Get()) {
        button->RemoveAllListeners();
    }
    _clicks.Clear();
    if (_unitImage) {
        _unitImage->Destroy();
    }
    _unitImage = {};
}
