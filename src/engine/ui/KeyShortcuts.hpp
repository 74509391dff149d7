#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"

#include <map>
#include <string>
#include <vector>

namespace Engine::UI {

/// Keys that press buttons: a key press clicks the first button of its list that a click could reach now
/// (shown, interactable and not covered by anything that catches the pointer), through the input system,
/// so a key does exactly what a click on that button does. A key whose buttons are all out of reach does
/// nothing.
///
/// Template fields ("KeyShortcuts"): "keys", an object from key names (as the input system names them:
/// "Escape", "R", "Return", "Ctrl+Q") to lists of paths of buttons, searched from this component's object.
class KeyShortcuts : public Component {
public:
    /// A pointer of its own, so that a key's click never disturbs a drag of the mouse or a finger.
    static constexpr int kKeyPointer = -2;

    void Deserialize(const TemplateFields& fields) override;
    void OnEnable() override;
    void OnDisable() override;

    void Bind(const std::string& key, std::vector<std::string> buttonPaths);
    /// Clicks the first reachable button bound to the key; false when there is none.
    bool Press(const std::string& key);

private:
    std::map<std::string, std::vector<std::string>> _keys;
    Subscription _keyDown;
};

} // namespace Engine::UI
