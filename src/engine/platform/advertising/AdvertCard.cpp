/*
 * Builds the advert card out of UI objects and runs the countdown that holds back its close
 * control. The constructor creates the object tree, ties the two callbacks to the backdrop and
 * close buttons, and calls Refresh so that the first display matches the countdown. After that
 * Advance lowers _remaining, and Refresh turns it into the corner text and the close control's
 * visibility. The objects belong to the runtime's scene, so the card holds references and looks
 * them up at each use.
 */
#include "engine/platform/advertising/AdvertCard.hpp"

#include "engine/runtime/Runtime.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/RectTransform.hpp"

#include <cmath>

namespace Engine::Platform {

namespace {

constexpr Color kBackdrop{0.04f, 0.05f, 0.08f, 0.94f};
constexpr Color kPanel{0.97f, 0.95f, 0.89f, 1};
constexpr Color kInk{0.12f, 0.13f, 0.16f, 1};
constexpr Color kMuted{0.42f, 0.42f, 0.45f, 1};
constexpr Color kCloseFill{0.12f, 0.13f, 0.16f, 0.9f};

// Equal anchors place an element of the given size around one point of the parent. Anchors {0, 0}
// to {1, 1} with a zero size make it fill the parent, as the backdrop does.
GameObject& Element(Runtime& runtime, const char* name, GameObject& parent, Vector2 anchorMin, Vector2 anchorMax,
                    Vector2 position, Vector2 size)
{
    GameObject& object = *runtime.CreateObject(name, &parent);
    UI::RectTransform& rect = UI::RectTransform::Of(object);
    rect.SetAnchors(anchorMin, anchorMax);
    rect.SetAnchoredPosition(position);
    rect.SetSizeDelta(size);
    return object;
}

UI::Label& Text(GameObject& object, const std::string& text, float size, Color color, bool bold)
{
    auto& label = object.AddComponent<UI::Label>();
    label.SetText(text);
    label.SetFontSize(size);
    label.SetColor(color);
    label.SetBold(bold);
    return label;
}

} // namespace

AdvertCard::AdvertCard(Runtime& runtime, const AdvertCardContent& content, std::function<void()> onClick,
                       std::function<void()> onClose)
    : _remaining(content.closeCountdownSeconds)
{
    const Vector2 center{0.5f, 0.5f};
    GameObject& root = *runtime.CreateObject("AdvertCard");
    runtime.DontDestroyOnLoad(root);
    _root = root.Self();
    root.AddComponent<UI::Canvas>().SetSortingOrder(SortingOrder);
    auto& scaler = root.AddComponent<UI::CanvasScaler>();
    scaler.SetReferenceResolution({1080, 1920});
    scaler.SetMatchWidthOrHeight(0.5f);

    // The backdrop catches every tap, so nothing of the game below reacts while the advert shows.
    GameObject& backdrop = Element(runtime, "Backdrop", root, {0, 0}, {1, 1}, {}, {0, 0});
    backdrop.AddComponent<UI::Image>().SetColor(kBackdrop);
    auto& backdropButton = backdrop.AddComponent<UI::Button>();
    // Three equal colours, so the backdrop does not change its look when it is tapped.
    backdropButton.SetColors(Color::White(), Color::White(), Color::White());
    backdropButton.AddListener(std::move(onClick));
    _backdropButton = RefTo(backdropButton);

    GameObject& panel = Element(runtime, "Panel", backdrop, center, center, {0, 0}, {860, 1240});
    auto& panelImage = panel.AddComponent<UI::Image>();
    panelImage.SetColor(kPanel);
    // The panel's image takes no taps itself, so a tap on it counts as one on the backdrop, the
    // advert.
    panelImage.SetRaycastTarget(false);
    Text(Element(runtime, "Title", panel, center, center, {0, 120}, {780, 160}), content.title, 84, kInk, true);
    Text(Element(runtime, "Detail", panel, center, center, {0, -10}, {780, 100}), content.detail, 34, kMuted, false);
    _countdown = RefTo(Text(Element(runtime, "Countdown", panel, {1, 1}, {1, 1}, {-80, -80}, {120, 120}), "", 56,
                            kMuted, true));

    // The close control sits over the panel's corner, on the card's top level so it draws above it.
    // A touch target of the size phones ask for (144 units on the 1080-wide canvas).
    GameObject& close = Element(runtime, "Close", root, center, center, {340, 530}, {144, 144});
    close.AddComponent<UI::Image>().SetColor(kCloseFill);
    auto& closeButton = close.AddComponent<UI::Button>();
    closeButton.AddListener(std::move(onClose));
    _closeButton = RefTo(closeButton);
    Text(Element(runtime, "Label", close, {0, 0}, {1, 1}, {}, {0, 0}), "\u00d7", 100, Color::White(), true);
    _close = close.Self();
    // _shownSeconds starts at -1, which no countdown gives, so this first call always sets the
    // text and hides or shows the close control.
    Refresh();
}

AdvertCard::~AdvertCard()
{
    // The root may already be gone or on its way out, for instance when the runtime destroyed it
    // first.
    if (GameObject* root = _root.Get(); root != nullptr && !root->IsDestroyRequested()) {
        root->Destroy();
    }
}

void AdvertCard::Advance(double seconds)
{
    // Once the countdown has reached 0 nothing more happens here, so the close control is not
    // hidden again.
    if (_remaining > 0 && seconds > 0) {
        _remaining -= seconds;
        // Frame deltas arrive as floats; a countdown that is this close to its end has ended.
        if (_remaining < 1e-4) {
            _remaining = 0;
        }
        Refresh();
    }
}

void AdvertCard::Refresh()
{
    // Rounds up, so 2.4 seconds left shows 3 and the last second shows 1. The small allowance
    // absorbs float error: 2.00005 left shows 2, not 3.
    int shown = _remaining > 0 ? static_cast<int>(std::ceil(_remaining - 1e-4)) : 0;
    // Advance may call this every frame, but the label and the close control are touched only when
    // the whole number changes.
    if (shown == _shownSeconds) {
        return;
    }
    _shownSeconds = shown;
    if (UI::Label* label = _countdown.Get()) {
        label->SetText(shown > 0 ? std::to_string(shown) : std::string());
    }
    // Active exactly when the number shown is 0, so the seconds and the close control take turns
    // in the corner.
    if (GameObject* close = _close.Get()) {
        close->SetActive(shown == 0);
    }
}

UI::Button* AdvertCard::CloseButton() const { return _closeButton.Get(); }
UI::Button* AdvertCard::BackdropButton() const { return _backdropButton.Get(); }

std::string AdvertCard::CountdownText() const
{
    const UI::Label* label = _countdown.Get();
    // The label can be gone before the card is, and the text then reads as empty.
    return label != nullptr ? label->Text() : std::string();
}

} // namespace Engine::Platform
