#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Object.hpp"

namespace Localization {

/// What the localized components share: when the component is created it finds its target (on the same
/// object when the template names none), follows every change of language and shows the translation once;
/// its handler goes with it, so a destroyed component is never refreshed.
class LocalizedComponent : public Engine::Component {
public:
    void Awake() override;
    void OnDestroy() override;

    /// Shows the translation of the component's key in its target.
    virtual void Refresh() = 0;

protected:
    /// Fills the target reference, before the first refresh.
    virtual void FindTarget() = 0;

    /// Sets `target` to the component of its type on this object, unless the template has set one.
    template <class T>
    void UseOwnComponentIfUnset(Engine::Ref<T>& target) const
    {
        if (!target) {
            if (T* own = GetGameObject().GetComponent<T>()) {
                target = Engine::RefTo(*own);
            }
        }
    }

private:
    Engine::Subscription _languageChanged;
};

} // namespace Localization
