#pragma once

#include "engine/runtime/GameObject.hpp"

#include <functional>
#include <string>
#include <vector>

namespace Engine {

class ComponentLifecycle;
class ObjectTemplate;
class Runtime;
struct TemplateNode;

/// Makes the object tree of a template: objects with their names, active flags and transforms, the
/// components by registered type, nested templates in place of the nodes that name them. Every component's
/// Deserialize runs once the whole tree exists (so its object paths resolve), and the activations of the
/// new components wait until then too.
class TemplateInstantiator {
public:
    TemplateInstantiator(Runtime& runtime, ComponentLifecycle& lifecycle) : _runtime(runtime), _lifecycle(lifecycle) {}

    /// The tree under `parent` (nullptr: a root of the current scene).
    ObjectRef Instantiate(const ObjectTemplate& objectTemplate, GameObject* parent);

private:
    ObjectRef BuildNode(const TemplateNode& node, const std::string& templateName, GameObject* parent,
                        GameObject* templateRoot, int depth);

    Runtime& _runtime;
    ComponentLifecycle& _lifecycle;
    std::vector<std::function<void()>> _deserialize;
};

} // namespace Engine
