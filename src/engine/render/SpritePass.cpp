/*
 * Gathers the enabled sprites that have a picture and some opacity, sorts them back to front, and
 * sends each to the context as one quad. Sorting comes before any texture is asked for, and each
 * texture is requested at the size the sprite will cover on screen. A sprite whose size or texture
 * is missing is skipped and not counted.
 */
#include "engine/render/SpritePass.hpp"

#include "engine/render/Camera.hpp"
#include "engine/render/PictureCache.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/runtime/Runtime.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Engine::Render {

void SpritePass::Draw(RenderContext& context, Runtime& runtime)
{
    Camera* camera = Camera::Main(runtime);
    if (camera == nullptr) {
        return;
    }
    struct Item {
        SpriteRenderer* sprite;
        float z;
    };
    std::vector<Item> items;
    for (SpriteRenderer* sprite : runtime.FindObjectsOfType<SpriteRenderer>()) {
        if (sprite->Enabled() && !sprite->Picture().empty() && sprite->Alpha() > 0) {
            items.push_back({sprite, sprite->GetTransform().Position().z});
        }
    }
    // Later items cover earlier ones: at equal order, z 5 is drawn before z 1. Stability keeps
    // sprites that tie on both in the order they were found.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.sprite->SortingOrder() != b.sprite->SortingOrder()) {
            return a.sprite->SortingOrder() < b.sprite->SortingOrder();
        }
        return a.z > b.z;
    });
    const Affine2 worldToScreen = camera->WorldToScreenMatrix();
    std::int64_t drawn = 0;
    for (const Item& item : items) {
        SpriteRenderer& sprite = *item.sprite;
        Vector2 size;
        if (sprite.HasSize()) {
            size = sprite.Size();
        } else {
            auto native = context.Pictures().NativeSize(sprite.Picture());
            if (!native) {
                continue;
            }
            size = {native->x / sprite.PixelsPerUnit(), native->y / sprite.PixelsPerUnit()};
        }
        if (size.x == 0 || size.y == 0) {
            continue;
        }
        Affine2 toScreen = worldToScreen * sprite.GetTransform().WorldMatrix();
        // The length of a matrix column is the scale along that axis whatever the rotation: width
        // 2 with column (30, 40) covers 2 * 50 = 100 pixels.
        float pixelWidth = std::abs(size.x) * std::sqrt(toScreen.a * toScreen.a + toScreen.b * toScreen.b);
        float pixelHeight = std::abs(size.y) * std::sqrt(toScreen.c * toScreen.c + toScreen.d * toScreen.d);
        const Texture* texture = context.Pictures().TextureFor(context, sprite.Picture(), pixelWidth, pixelHeight);
        if (texture == nullptr) {
            continue;
        }
        Vector2 pivot = sprite.Pivot();
        // The pivot lands on the object's origin: width 2 with pivot 0.5 spans -1 to 1.
        float x0 = -pivot.x * size.x;
        float y0 = -pivot.y * size.y;
        context.DrawQuad(texture, ScreenQuad::Of(toScreen, x0, y0, x0 + size.x, y0 + size.y), sprite.GetColor());
        ++drawn;
    }
    context.Stats().spritesDrawn = drawn;
}

} // namespace Engine::Render
