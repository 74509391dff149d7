#pragma once

#include "engine/runtime/Math.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Engine {

/// One component of a template node: its registered type name and its editor-set fields.
struct TemplateComponent {
    std::string type;
    nlohmann::json fields;  // every key of the component's object except "type"
};

/// One object of a template. A node may instead name another template ("template"), instantiated in its
/// place; the node's own name, active flag and transform then override the other template's root.
struct TemplateNode {
    std::string name;
    bool active = true;
    Vector3 position;
    float rotation = 0;
    Vector3 scale{1, 1, 1};
    std::string templateName;
    bool hasName = false;
    bool hasTransform = false;
    std::vector<TemplateComponent> components;
    std::vector<TemplateNode> children;
};

/// An object tree described as data:
///   {"name": "Zombie", "active": true, "position": [x, y, z], "rotation": degrees, "scale": [x, y, z],
///    "components": [{"type": "SpriteRenderer", "picture": "zombie"}],
///    "children": [{...}, {"template": "Indicator", "position": [0, 1, 0]}]}
/// Component fields that refer to other objects of the tree hold paths of names from the template's root
/// ("View/Body"; "" or "." is the root itself).
class ObjectTemplate {
public:
    /// How deeply objects may nest in one template, the root being the first level; the shipped ones use
    /// under ten.
    static constexpr int kMaxLevels = 64;

    /// Raises Json::JsonError naming the template and the problem.
    static ObjectTemplate Parse(const std::string& text, const std::string& name);

    const std::string& Name() const { return _name; }
    const TemplateNode& Root() const { return _root; }

private:
    std::string _name;
    TemplateNode _root;
};

} // namespace Engine
