#pragma once

#include "app/services/LocalizedComponent.hpp"

#include <string>

namespace Engine::UI {
class Image;
}

namespace Localization {

/// Shows the picture whose resource name is the translated text of a key (a picture per language), and
/// follows every change of language. A name that names no picture leaves the image without one.
///
/// Template fields ("LocalizeImage"): "_key"; "_image" (path of the image; default the image on the same
/// object).
class LocalizeImage : public LocalizedComponent {
public:
    void Deserialize(const Engine::TemplateFields& fields) override;
    void Refresh() override { SetSprite(); }

    void SetSprite();

    Engine::Ref<Engine::UI::Image> _image;
    std::string _key;

protected:
    void FindTarget() override;
};

} // namespace Localization
