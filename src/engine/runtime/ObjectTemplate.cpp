#include "engine/runtime/ObjectTemplate.hpp"

#include "engine/runtime/JsonRecord.hpp"

namespace Engine {

namespace {

Vector3 ReadVector(const nlohmann::json& value, const std::string& where, Vector3 fallback)
{
    if (value.is_null()) {
        return fallback;
    }
    if (!value.is_array() || value.size() < 2 || value.size() > 3) {
        throw Json::FieldError(where, "expected [x, y] or [x, y, z]");
    }
    for (const auto& item : value) {
        if (!item.is_number()) {
            throw Json::FieldError(where, "expected numbers");
        }
    }
    return {value[0].get<float>(), value[1].get<float>(), value.size() == 3 ? value[2].get<float>() : fallback.z};
}

TemplateNode ReadNode(const nlohmann::json& json, const std::string& path)
{
    if (!json.is_object()) {
        throw Json::FieldError(path, "expected an object");
    }
    TemplateNode node;
    if (auto it = json.find("name"); it != json.end()) {
        if (!it->is_string()) {
            throw Json::FieldError(path + "name", "expected a text");
        }
        node.name = it->get<std::string>();
        node.hasName = true;
    }
    if (auto it = json.find("template"); it != json.end()) {
        if (!it->is_string()) {
            throw Json::FieldError(path + "template", "expected a text");
        }
        node.templateName = it->get<std::string>();
    }
    if (auto it = json.find("active"); it != json.end()) {
        if (!it->is_boolean()) {
            throw Json::FieldError(path + "active", "expected true or false");
        }
        node.active = it->get<bool>();
    }
    node.hasTransform = json.contains("position") || json.contains("rotation") || json.contains("scale");
    node.position = ReadVector(json.value("position", nlohmann::json()), path + "position", {});
    node.scale = ReadVector(json.value("scale", nlohmann::json()), path + "scale", {1, 1, 1});
    if (auto it = json.find("rotation"); it != json.end()) {
        if (!it->is_number()) {
            throw Json::FieldError(path + "rotation", "expected a number");
        }
        node.rotation = it->get<float>();
    }
    if (auto it = json.find("components"); it != json.end()) {
        if (!it->is_array()) {
            throw Json::FieldError(path + "components", "expected a list");
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            const auto& item = (*it)[i];
            std::string where = path + "components[" + std::to_string(i) + "]";
            if (!item.is_object() || !item.contains("type") || !item["type"].is_string()) {
                throw Json::FieldError(where, "expected an object with a \"type\" text");
            }
            TemplateComponent component{item["type"].get<std::string>(), item};
            component.fields.erase("type");
            node.components.push_back(std::move(component));
        }
    }
    if (auto it = json.find("children"); it != json.end()) {
        if (!it->is_array()) {
            throw Json::FieldError(path + "children", "expected a list");
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            node.children.push_back(ReadNode((*it)[i], path + "children[" + std::to_string(i) + "]."));
        }
    }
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
        result._root = ReadNode(json, "");
    } catch (const Json::FieldError& error) {
        throw Json::JsonError(name + ": invalid template at " + (error.Path().empty() ? "root" : error.Path()) + ": " +
                              error.Problem());
    }
    if (!result._root.hasName) {
        result._root.name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    }
    return result;
}

} // namespace Engine
