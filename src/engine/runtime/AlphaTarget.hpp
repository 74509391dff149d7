#pragma once

namespace Engine {

/// Something drawn with an opacity (sprites, images, labels). Animations and fades reach opacity through it
/// without knowing the drawing layer.
class AlphaTarget {
public:
    virtual ~AlphaTarget() = default;
    virtual float Alpha() const = 0;
    virtual void SetAlpha(float alpha) = 0;
};

} // namespace Engine
