/*
 * Reads typed values from one component's JSON fields and turns object paths into handles relative
 * to the instance root. The readers treat an absent key and a null alike, returning the fallback
 * or an empty result without a message. Anything else is checked for shape first, and a mismatch
 * goes through Report before the same default is returned. Object and Objects share Resolve for
 * their path lookups. The JSON and the root are held by reference, so both must outlive the
 * reader.
 */
#include "engine/runtime/TemplateFields.hpp"

#include "engine/runtime/Console.hpp"

namespace Engine {

TemplateFields::TemplateFields(const nlohmann::json& fields, GameObject& root, std::string templateName,
                               std::string componentType)
    : _fields(fields), _root(root), _templateName(std::move(templateName)), _componentType(std::move(componentType))
{
}

void TemplateFields::Report(const std::string& field, const std::string& problem) const
{
    Console::LogError("template " + _templateName + ", component " + _componentType + ", field " + field + ": " +
                      problem);
}

Vector3 TemplateFields::GetVector(const char* key, Vector3 fallback) const
{
    auto it = _fields.find(key);
    if (it == _fields.end() || it->is_null()) {
        return fallback;
    }
    // The array and size tests come first because indexing a const json array does not check
    // bounds.
    if (!it->is_array() || it->size() < 2 || it->size() > 3 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
        (it->size() == 3 && !(*it)[2].is_number())) {
        Report(key, "expected [x, y] or [x, y, z]");
        return fallback;
    }
    // With two elements z comes from the fallback: [3, 4] with a fallback z of 5 gives (3, 4, 5).
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), it->size() == 3 ? (*it)[2].get<float>() : fallback.z};
}

Color TemplateFields::GetColor(const char* key, Color fallback) const
{
    auto it = _fields.find(key);
    if (it == _fields.end() || it->is_null()) {
        return fallback;
    }
    // "#rrggbb" or "#rrggbbaa", or [r, g, b(, a)] with channels 0..1.
    if (it->is_string()) {
        std::string text = it->get<std::string>();
        if ((text.size() == 7 || text.size() == 9) && text[0] == '#') {
            // An exception from stoul is swallowed so that control falls through to the shared
            // Report and fallback at the end.
            try {
                unsigned long value = std::stoul(text.substr(1), nullptr, 16);
                // Six digits carry no alpha, so they are shifted up and an opaque byte is added:
                // "#ff8000" becomes 0xff8000ff, which is red 1, green 128/255, blue 0, alpha 1.
                if (text.size() == 7) {
                    value = (value << 8) | 0xffu;
                }
                return {((value >> 24) & 0xffu) / 255.0f, ((value >> 16) & 0xffu) / 255.0f,
                        ((value >> 8) & 0xffu) / 255.0f, (value & 0xffu) / 255.0f};
            } catch (const std::exception&) {
            }
        }
    } else if (it->is_array() && (it->size() == 3 || it->size() == 4)) {
        // Every channel is checked before the conversion, since get<float> throws on a text or a
        // list.
        bool numbers = true;
        for (const auto& channel : *it) {
            numbers = numbers && channel.is_number();
        }
        if (numbers) {
            return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
                    it->size() == 4 ? (*it)[3].get<float>() : 1.0f};
        }
    }
    Report(key, "expected \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
    return fallback;
}

GameObject* TemplateFields::Resolve(const std::string& path, const char* key) const
{
    if (path.empty() || path == ".") {
        return &_root;
    }
    GameObject* found = _root.FindByPath(path);
    if (found == nullptr) {
        Report(key, "no object at path \"" + path + "\"");
    }
    return found;
}

ObjectRef TemplateFields::Object(const char* key) const
{
    auto it = _fields.find(key);
    if (it == _fields.end() || it->is_null()) {
        return {};
    }
    if (!it->is_string()) {
        Report(key, "expected an object path text");
        return {};
    }
    GameObject* object = Resolve(it->get<std::string>(), key);
    return object != nullptr ? object->Self() : ObjectRef();
}

std::vector<ObjectRef> TemplateFields::Objects(const char* key) const
{
    std::vector<ObjectRef> result;
    auto it = _fields.find(key);
    if (it == _fields.end() || it->is_null()) {
        return result;
    }
    if (!it->is_array()) {
        Report(key, "expected a list of object paths");
        return result;
    }
    // A bad entry is reported and skipped while the others are kept, so the result can be shorter
    // than the list and its indexes need not match the JSON's.
    for (const auto& item : *it) {
        if (!item.is_string()) {
            Report(key, "expected a list of object paths");
            continue;
        }
        if (GameObject* object = Resolve(item.get<std::string>(), key)) {
            result.push_back(object->Self());
        }
    }
    return result;
}

} // namespace Engine
