#pragma once

#include "engine/ui/Graphic.hpp"

#include <optional>
#include <string>

namespace Engine::UI {

/// A picture stretched over its element's rectangle, tinted by its colour; without a picture it fills the
/// rectangle with its colour.
///
/// Template fields ("Image"): "picture" (resource name); "nativeSize" (bool: once made, take the picture's
/// native size); "preserveAspect" (bool: fit the picture inside the rectangle without stretching it);
/// "color", "alpha", "raycastTarget" (default true).
class Image : public Graphic {
public:
    Image() : Graphic(true) {}

    void Deserialize(const TemplateFields& fields) override;
    void Awake() override;

    const std::string& Picture() const { return _picture; }
    void SetPicture(std::string name) { _picture = std::move(name); }
    bool PreserveAspect() const { return _preserveAspect; }
    void SetPreserveAspect(bool preserve) { _preserveAspect = preserve; }

    /// The picture's size in pixels (canvas units at native size); nullopt without a picture.
    std::optional<Vector2> NativeSize() const;
    /// Gives the rectangle the picture's native size (its anchors are kept); false without a picture.
    bool SetNativeSize();

    void Draw(UIDrawContext& context, const Affine2& toScreen, const UIRect& rect) override;

private:
    std::string _picture;
    bool _preserveAspect = false;
    bool _nativeSizeOnAwake = false;
};

} // namespace Engine::UI
