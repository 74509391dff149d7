/*
 * Builds a template's objects in two passes. BuildNode walks the nodes recursively, creates
 * objects and components, and queues one step per component in _deserialize; Instantiate then runs
 * the queue, when every path target exists. BeginBuild and EndBuild must enclose both passes,
 * because the activations wait for the end of the build.
 */
#include "engine/runtime/TemplateInstantiator.hpp"

#include "engine/runtime/ComponentLifecycle.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/ObjectTemplate.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"

namespace Engine {

namespace {

// Counts templates nested in templates, not the depth of children: only the step into an inner
// template adds one.
constexpr int kMaxTemplateDepth = 16;

} // namespace

ObjectRef TemplateInstantiator::Instantiate(const ObjectTemplate& objectTemplate, GameObject* parent)
{
    _lifecycle.BeginBuild();
    ObjectRef root = BuildNode(objectTemplate.Root(), objectTemplate.Name(), parent, nullptr, 0);
    // Steps run in the order they were queued: an inner template's components before those the
    // outer node adds, and a parent's before its children's.
    for (auto& step : _deserialize) {
        step();
    }
    _deserialize.clear();
    _lifecycle.EndBuild();
    return root;
}

ObjectRef TemplateInstantiator::BuildNode(const TemplateNode& node, const std::string& templateName,
                                          GameObject* parent, GameObject* templateRoot, int depth)
{
    Resources& resources = _runtime.GetResources();
    ObjectRef object;
    if (!node.templateName.empty()) {
        auto inner = depth < kMaxTemplateDepth ? resources.LoadTemplate(node.templateName) : nullptr;
        if (inner) {
            // Templates are cached by the resources, so the field texts the steps refer to stay alive.
            object = BuildNode(inner->Root(), inner->Name(), parent, nullptr, depth + 1);
            if (node.hasName) {
                object->SetName(node.name);
            }
        } else if (depth >= kMaxTemplateDepth) {
            Console::LogError("template " + templateName + ": templates nest too deeply (does a template use itself?)");
        } else {
            Console::LogError("template " + templateName + ": the template \"" + node.templateName + "\" it uses is missing");
        }
    }
    // Must be read before the fallback below fills object, or a plain object would pass for an
    // inner template's root.
    bool fromInner = static_cast<bool>(object);
    // Also reached when the inner template could not be used: a plain object takes its place, so
    // the node's components and children still get built.
    if (!object) {
        object = _runtime.CreateObject(node.name.empty() ? node.templateName : node.name, parent);
    }
    GameObject& created = *object;
    if (templateRoot == nullptr) {
        templateRoot = &created;
    }
    // An inner template keeps its own root transform unless the node sets one.
    if (!fromInner || node.hasTransform) {
        created.GetTransform().SetLocalPosition(node.position);
        created.GetTransform().SetLocalRotationZ(node.rotation);
        created.GetTransform().SetLocalScale(node.scale);
    }
    if (!node.active) {
        created.SetActive(false);
    }
    for (const auto& component : node.components) {
        Component* added = _runtime.Components().Create(component.type, created);
        if (added == nullptr) {
            Console::LogError("template " + templateName + ": component type \"" + component.type + "\" is not registered");
            continue;
        }
        // The step holds weak handles, so a component or root that is gone by then is skipped. The
        // fields are captured as a plain pointer into the template, which must therefore stay
        // alive until the queue has run.
        std::weak_ptr<Component> weak = std::static_pointer_cast<Component>(added->shared_from_this());
        ObjectRef rootRef = templateRoot->Self();
        _deserialize.push_back([weak, rootRef, fields = &component.fields, type = component.type, templateName]() {
            auto target = weak.lock();
            GameObject* root = rootRef.Get();
            if (!target || root == nullptr) {
                return;
            }
            TemplateFields reader(*fields, *root, templateName, type);
            ComponentLifecycle::Guarded("Deserialize", *target, [&] { target->Deserialize(reader); });
        });
    }
    for (const auto& child : node.children) {
        BuildNode(child, templateName, &created, templateRoot, depth);
    }
    return object;
}

} // namespace Engine
