/*
 * Turns the JSON text of a template into a tree of TemplateNode values, checking the keys it knows
 * on the way. Parse hands the document to ReadNode, which reads one object and calls itself for
 * the children, giving each a NodePlace linked to its parent's. A wrong value raises
 * Json::FieldError with the path of the field, and Parse turns that into a Json::JsonError which
 * also names the template. Other keys of a node are passed over silently, and a reference to
 * another template is only recorded here, not followed.
 */
#include "engine/runtime/ObjectTemplate.hpp"

#include "engine/runtime/JsonRecord.hpp"

#include <string_view>

namespace Engine {

namespace {

// Where a node sits in its template, as a chain up to the root. The text of a field's path
// ("children[2].children[0].name") is made only for a problem, so a deep tree costs no ever longer copies.
struct NodePlace {
    // Null for the root. Otherwise it points at the place held by the parent's ReadNode call, so a
    // NodePlace is usable only while that call is still running.
    const NodePlace* parent = nullptr;
    std::size_t index = 0;  // among the parent's children
    int level = 1;          // the root is level 1

    // The walk up meets the innermost index first, so the indexes are written in reverse: {0, 2}
    // becomes "children[2].children[0].". The root adds nothing, so its own fields appear as the
    // bare field name.
    std::string Path(std::string_view field) const
    {
        std::vector<std::size_t> indexes;
        for (const NodePlace* at = this; at->parent != nullptr; at = at->parent) {
            indexes.push_back(at->index);
        }
        std::string path;
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
            path += "children[" + std::to_string(*it) + "].";
        }
        return path.append(field);
    }
};

// With two numbers, z comes from the fallback: a scale of [3, 4] gives (3, 4, 1).
Vector3 ReadVector(const nlohmann::json& value, const NodePlace& place, const char* field, Vector3 fallback)
{
    if (value.is_null()) {
        return fallback;
    }
    if (!value.is_array() || value.size() < 2 || value.size() > 3) {
        throw Json::FieldError(place.Path(field), "expected [x, y] or [x, y, z]");
    }
    // Checked before the conversion below, since a text there would raise the JSON library's own
    // error, which has no path and which Parse does not catch.
    for (const auto& item : value) {
        if (!item.is_number()) {
            throw Json::FieldError(place.Path(field), "expected numbers");
        }
    }
    return {value[0].get<float>(), value[1].get<float>(), value.size() == 3 ? value[2].get<float>() : fallback.z};
}

// The shared null value makes a missing key and an explicit null look the same to ReadVector;
// being static, it can be returned by reference.
const nlohmann::json& Member(const nlohmann::json& json, const char* key)
{
    static const nlohmann::json absent;
    auto it = json.find(key);
    return it == json.end() ? absent : *it;
}

TemplateNode ReadNode(const nlohmann::json& json, const NodePlace& place)
{
    if (!json.is_object()) {
        // The fault is the node itself, so the path is built from the parent: a bad third child of
        // the root is "children[2]". A bad root has an empty path, which Parse prints as "root".
        throw Json::FieldError(place.parent == nullptr ? "" : place.parent->Path("children[" + std::to_string(place.index) + "]"),
                               "expected an object");
    }
    TemplateNode node;
    if (auto it = json.find("name"); it != json.end()) {
        if (!it->is_string()) {
            throw Json::FieldError(place.Path("name"), "expected a text");
        }
        node.name = it->get<std::string>();
        // Set even for an empty text. A root with "name": "" therefore becomes "Object" below and
        // does not take the template's name in Parse.
        node.hasName = true;
    }
    if (auto it = json.find("template"); it != json.end()) {
        if (!it->is_string()) {
            throw Json::FieldError(place.Path("template"), "expected a text");
        }
        node.templateName = it->get<std::string>();
    }
    if (auto it = json.find("active"); it != json.end()) {
        if (!it->is_boolean()) {
            throw Json::FieldError(place.Path("active"), "expected true or false");
        }
        node.active = it->get<bool>();
    }
    // Goes by the presence of the keys, so "position": null also counts as a transform, though the
    // values stay at their defaults.
    node.hasTransform = json.contains("position") || json.contains("rotation") || json.contains("scale");
    node.position = ReadVector(Member(json, "position"), place, "position", {});
    node.scale = ReadVector(Member(json, "scale"), place, "scale", {1, 1, 1});
    if (auto it = json.find("rotation"); it != json.end()) {
        if (!it->is_number()) {
            throw Json::FieldError(place.Path("rotation"), "expected a number");
        }
        node.rotation = it->get<float>();
    }
    if (auto it = json.find("components"); it != json.end()) {
        if (!it->is_array()) {
            throw Json::FieldError(place.Path("components"), "expected a list");
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            const auto& item = (*it)[i];
            if (!item.is_object() || !item.contains("type") || !item["type"].is_string()) {
                throw Json::FieldError(place.Path("components[" + std::to_string(i) + "]"),
                                       "expected an object with a \"type\" text");
            }
            // The component gets its own copy of the whole object, so erasing "type" leaves the
            // parsed document unchanged.
            TemplateComponent component{item["type"].get<std::string>(), item};
            component.fields.erase("type");
            node.components.push_back(std::move(component));
        }
    }
    if (auto it = json.find("children"); it != json.end()) {
        if (!it->is_array()) {
            throw Json::FieldError(place.Path("children"), "expected a list");
        }
        // Tested before descending, which also bounds the recursion. A node on level 64 may still
        // carry an empty list.
        if (!it->empty() && place.level >= ObjectTemplate::kMaxLevels) {
            throw Json::FieldError(place.Path("children"), "objects nest more than " +
                                                               std::to_string(ObjectTemplate::kMaxLevels) + " levels deep");
        }
        node.children.reserve(it->size());
        for (std::size_t i = 0; i < it->size(); ++i) {
            node.children.push_back(ReadNode((*it)[i], NodePlace{&place, i, place.level + 1}));
        }
    }
    // A node that names a template keeps its empty name, so that "Object" does not pass for a name
    // given to it.
    if (node.name.empty() && node.templateName.empty()) {
        node.name = "Object";
    }
    return node;
}

} // namespace

ObjectTemplate ObjectTemplate::Parse(const std::string& text, const std::string& name)
{
    nlohmann::json json = Json::Parse(text, name);
    ObjectTemplate result;
    result._name = name;
    try {
        result._root = ReadNode(json, NodePlace{});
    } catch (const Json::FieldError& error) {
        throw Json::JsonError(name + ": invalid template at " + (error.Path().empty() ? "root" : error.Path()) + ": " +
                              error.Problem());
    }
    // Uses the part after the last slash: "enemies/Zombie" gives "Zombie". This replaces the
    // "Object" that ReadNode may have filled in, and hasName stays false because the data gave no
    // name.
    if (!result._root.hasName) {
        result._root.name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    }
    return result;
}

} // namespace Engine
