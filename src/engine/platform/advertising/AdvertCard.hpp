#pragma once

#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Object.hpp"

#include <functional>
#include <string>

namespace Engine {
class Runtime;
}

namespace Engine::UI {
class Button;
class Label;
}

namespace Engine::Platform {

struct AdvertCardContent {
    std::string title = "Advertisement";
    std::string detail;            ///< a smaller line under the title (the ad unit and placement)
    double closeCountdownSeconds = 3;
};

/// The full-screen card a desktop advert is shown as: a dimmed backdrop that takes every tap, a panel with
/// the title, and in its corner first the seconds left and then a close control. The card's objects are
/// kept across scene loads and drawn over every other canvas; they are destroyed with the card.
class AdvertCard {
public:
    static constexpr int SortingOrder = 32000;

    AdvertCard(Runtime& runtime, const AdvertCardContent& content, std::function<void()> onClick,
               std::function<void()> onClose);
    ~AdvertCard();
    AdvertCard(const AdvertCard&) = delete;
    AdvertCard& operator=(const AdvertCard&) = delete;

    /// Counts the countdown down; the close control appears once it has run out.
    void Advance(double seconds);
    bool CloseAvailable() const { return _remaining <= 0; }
    double SecondsLeft() const { return _remaining > 0 ? _remaining : 0; }

    GameObject* Root() const { return _root.Get(); }
    /// The close control's button (shown once the countdown has run out), for tools and tests.
    UI::Button* CloseButton() const;
    UI::Button* BackdropButton() const;
    /// The text in the panel's corner: the seconds left, or empty once the close control shows.
    std::string CountdownText() const;

private:
    void Refresh();

    ObjectRef _root;
    Ref<UI::Label> _countdown;
    ObjectRef _close;
    Ref<UI::Button> _closeButton;
    Ref<UI::Button> _backdropButton;
    double _remaining = 0;
    int _shownSeconds = -1;
};

} // namespace Engine::Platform
