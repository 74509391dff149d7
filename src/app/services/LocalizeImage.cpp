/*
 * Uses the translation of a key as a picture name, which SetSprite looks up among the resources
 * before handing it to the image.
 */
#include "app/services/LocalizeImage.hpp"

#include "app/services/LocalizationManager.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/Image.hpp"

namespace Localization {

void LocalizeImage::Deserialize(const Engine::TemplateFields& fields)
{
    fields.Read("_key", _key);
    if (fields.Has("_image")) {
        _image = fields.ComponentAt<Engine::UI::Image>("_image");
    }
}

void LocalizeImage::FindTarget() { UseOwnComponentIfUnset(_image); }

void LocalizeImage::SetSprite()
{
    Engine::UI::Image* image = _image.Get();
    // Without an image or a key the method leaves whatever picture the template set.
    if (image == nullptr || _key.empty()) {
        return;
    }
    std::string name = LocalizationManager::Localize(_key);
    bool exists = GetRuntime().GetResources().Find(name, Engine::ResourceKind::Picture).has_value();
    image->SetPicture(exists ? name : std::string());
}

} // namespace Localization
