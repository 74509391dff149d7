#pragma once

#include "app/screens/ScreenOverlay.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Tween.hpp"

#include <functional>
#include <string>

namespace Engine::UI {
class Button;
class Image;
class Label;
class ProgressBar;
class RectTransform;
}

/// The victory overlay of the level scene: the level skin's picture and text, the chapter's progress bar
/// counting up from the progress before the level to the progress after it, and the next-level button.
/// Hidden until Show.
///
/// Template fields ("WinScreen"), each the path of an object of the screen's template: "_bySkinImage"
/// (rectangle), "_bySkinWinText" (label), "_nextLevelButton" (button), "_chapterProgressSlider" (progress
/// bar), "_curChapterImage", "_nextChapterImage" (images), "_chapterProgressionText" (label),
/// "_noNextChapterGO" (object); optional "_background" (graphic faded in) and "_panel" (rectangle popped in).
class WinScreen : public Engine::Component {
public:
    static constexpr double ProgressSeconds = 1.0;

    void Deserialize(const Engine::TemplateFields& fields) override;

    /// Shows the screen; `nextLevelAction` runs on every click of the next button (an empty one is refused
    /// with an argument-null error before anything changes). `nextChapterImageName` is not looked up when
    /// `isLastChapter`.
    void Show(const std::string& skinImageName, const std::string& _winTextLocale,
              const std::string& curChapterImageName, const std::string& nextChapterImageName, bool isLastChapter,
              float prevProgression, float chapterProgression, std::function<void()> nextLevelAction);
    /// Hides the screen, removes the next button's click handlers and destroys the skin picture.
    void Hide();

    /// The whole percent a bar value shows: ⌊100 v⌋ of the fraction the float stands for, so that a progress
    /// of 7/10 (stored as 0.69999999) shows 70.
    static int ProgressPercent(float value);

    Engine::Ref<Engine::UI::RectTransform> _bySkinImage;
    Engine::Ref<Engine::UI::Label> _bySkinWinText;
    Engine::Ref<Engine::UI::Button> _nextLevelButton;
    Engine::Ref<Engine::UI::ProgressBar> _chapterProgressSlider;
    Engine::Ref<Engine::UI::Image> _curChapterImage;
    Engine::Ref<Engine::UI::Image> _nextChapterImage;
    Engine::Ref<Engine::UI::Label> _chapterProgressionText;
    Engine::ObjectRef _noNextChapterGO;
    /// The skin picture made by Show; empty before it and after Hide.
    Engine::ObjectRef _unitImage;

private:
    void AnimateProgress(float from, float to);

    ScreenOverlay _overlay;
    Engine::SubscriptionSet _clicks;
    Engine::TweenHandle _progressTween;
};
