/*
 * Turns the interface trees into one flat list of placed nodes and finds the node under a point in
 * it. BuildUILayout picks the enabled root canvases, sorts them and lets Visit add their
 * descendants depth first, each placed from its parent's finished node without walking back up the
 * tree. RaycastUI reads the list from the back, so what is drawn last is hit first. Nodes hold
 * plain object pointers, so a list must not be used once its objects are gone.
 */
#include "engine/ui/UILayout.hpp"

#include "engine/ui/Canvas.hpp"
#include "engine/ui/PointerEvents.hpp"
#include "engine/ui/ScrollList.hpp"
#include "engine/ui/VerticalLayout.hpp"
#include "engine/runtime/Runtime.hpp"

#include <algorithm>
#include <cmath>

namespace Engine::UI {

namespace {

// No clip means no limit, so the box alone counts. Areas that do not meet get a size of 0 instead
// of a negative one: x from 0 to 10 and from 20 to 30 give x0 = 20, x1 = 10 and width 0.
std::optional<PixelRect> Intersect(const std::optional<PixelRect>& clip, const PixelRect& box)
{
    if (!clip) {
        return box;
    }
    float x0 = std::max(clip->x, box.x);
    float y0 = std::max(clip->y, box.y);
    float x1 = std::min(clip->x + clip->width, box.x + box.width);
    float y1 = std::min(clip->y + clip->height, box.y + box.height);
    return PixelRect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The result is an upright box around all four corners, so a rotated rectangle gets a box larger
// than itself, and a clip made from it lets through more than the rectangle covers.
PixelRect ScreenBox(const Affine2& toScreen, const UIRect& rect)
{
    Vector2 corners[4] = {toScreen.Apply({rect.x, rect.y}), toScreen.Apply({rect.XMax(), rect.y}),
                          toScreen.Apply({rect.XMax(), rect.YMax()}), toScreen.Apply({rect.x, rect.YMax()})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vector2& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// `self` is the node of `object`, passed by value: `out` grows while the children are visited.
void Visit(GameObject& object, UINode self, std::vector<UINode>& out)
{
    // Has to run before the children are placed below: a placement changed after that would not
    // reach this list.
    if (auto* layout = object.GetComponent<VerticalLayout>(); layout != nullptr && layout->IsActiveAndEnabled()) {
        layout->Apply();
    }
    // A list clips its descendants, not itself: its own node keeps the clip from above. Nested
    // lists narrow the area step by step.
    std::optional<PixelRect> childClip = self.clip;
    if (auto* list = object.GetComponent<ScrollList>(); list != nullptr && list->IsActiveAndEnabled() && list->Clip()) {
        childClip = Intersect(self.clip, ScreenBox(self.toScreen, self.rect));
    }
    auto children = object.Children();
    for (const auto& child : children) {
        if (!child->ActiveSelf() || child->IsDestroyRequested()) {
            continue;
        }
        UINode node;
        node.object = child.get();
        node.canvasScale = self.canvasScale;
        node.clip = childClip;
        Vector2 at;
        if (const auto* rect = child->GetComponent<RectTransform>()) {
            RectPlacement placed = rect->PlaceIn(self.rect);
            at = placed.localPosition;
            node.rect = placed.rect;
        } else {
            node.rect = self.rect;
        }
        const Transform& transform = child->GetTransform();
        Vector3 scale = transform.LocalScale();
        node.toScreen = self.toScreen * Affine2::FromTRS(at.x, at.y, transform.LocalRotationZ(), scale.x, scale.y);
        out.push_back(node);
        Visit(*child, node, out);
    }
}

// One enabled target among the components is enough. RaycastTarget is a separate base beside
// Component, as in ScrollList, hence the dynamic cast.
bool CatchesPointer(const GameObject& object)
{
    for (const auto& component : object.Components()) {
        auto* target = dynamic_cast<const RaycastTarget*>(component.get());
        if (target != nullptr && component->Enabled() && !component->IsDestroyRequested() && target->IsRaycastTarget()) {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<UINode> BuildUILayout(Runtime& runtime)
{
    std::vector<Canvas*> canvases;
    for (Canvas* canvas : runtime.FindObjectsOfType<Canvas>()) {
        if (canvas->Enabled() && canvas->IsRoot()) {
            canvases.push_back(canvas);
        }
    }
    // Stable, so canvases with equal sorting order stay in the order the runtime listed them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->SortingOrder() < b->SortingOrder(); });
    std::vector<UINode> nodes;
    for (Canvas* canvas : canvases) {
        UINode root;
        root.object = &canvas->GetGameObject();
        root.toScreen = canvas->ToScreen();
        root.rect = canvas->Rect();
        root.canvasScale = canvas->ScaleFactor();
        nodes.push_back(root);
        Visit(*root.object, root, nodes);
    }
    return nodes;
}

// The result points into `nodes`, so it is valid only while that vector lives unchanged. A node
// that catches nothing is passed over, and the search goes on to those beneath it.
const UINode* RaycastUI(const std::vector<UINode>& nodes, Render::ScreenPoint point)
{
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        const UINode& node = *it;
        // The clip is in screen pixels, so the point is tested against it before being mapped into
        // the node's own space.
        if (node.clip && (point.x < node.clip->x || point.y < node.clip->y || point.x > node.clip->x + node.clip->width ||
                          point.y > node.clip->y + node.clip->height)) {
            continue;
        }
        if (!CatchesPointer(*node.object)) {
            continue;
        }
        const Affine2& m = node.toScreen;
        if (std::abs(m.a * m.d - m.b * m.c) < 1e-12f) {
            continue;  // scaled to nothing: covers no pixel
        }
        Vector2 local = m.Inverse().Apply(point.ToVector());
        if (node.rect.Contains(local)) {
            return &node;
        }
    }
    return nullptr;
}

} // namespace Engine::UI
