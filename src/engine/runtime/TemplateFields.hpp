#pragma once

#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/JsonRecord.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Engine {

/// The editor-set fields of one component in a template, handed to Component::Deserialize once the whole
/// object tree exists. Object references are paths from the instance root; a bad value logs a console error
/// naming the template, the component type and the field, and leaves the field at its default.
class TemplateFields {
public:
    TemplateFields(const nlohmann::json& fields, GameObject& root, std::string templateName, std::string componentType);

    const nlohmann::json& Json() const { return _fields; }
    bool Has(const char* key) const { return _fields.contains(key); }
    Runtime& GetRuntime() const { return _root.GetRuntime(); }
    const std::string& TemplateName() const { return _templateName; }

    /// Reads a plain value (number, bool, text, list, optional, record) into `out`, leaving it when absent.
    template <class T>
    void Read(const char* key, T& out) const
    {
        try {
            Json::ReadField(_fields, key, out);
        } catch (const Json::FieldError& error) {
            Report(error.Path(), error.Problem());
        }
    }
    template <class T>
    T Get(const char* key, T fallback) const
    {
        Read(key, fallback);
        return fallback;
    }

    Vector3 GetVector(const char* key, Vector3 fallback) const;
    Color GetColor(const char* key, Color fallback) const;

    /// The object at the path held by `key`; an empty handle when absent or not found.
    ObjectRef Object(const char* key) const;
    std::vector<ObjectRef> Objects(const char* key) const;
    template <class T>
    Ref<T> ComponentAt(const char* key) const
    {
        ObjectRef object = Object(key);
        T* component = object ? object->GetComponent<T>() : nullptr;
        if (object && component == nullptr) {
            Report(key, "the object has no component of the expected type");
        }
        return component != nullptr ? RefTo(*component) : Ref<T>();
    }
    template <class T>
    std::vector<Ref<T>> ComponentsAt(const char* key) const
    {
        std::vector<Ref<T>> result;
        for (const ObjectRef& object : Objects(key)) {
            T* component = object ? object->GetComponent<T>() : nullptr;
            if (component == nullptr) {
                Report(key, "an object of the list has no component of the expected type");
                continue;
            }
            result.push_back(RefTo(*component));
        }
        return result;
    }

    void Report(const std::string& field, const std::string& problem) const;

private:
    GameObject* Resolve(const std::string& path, const char* key) const;

    const nlohmann::json& _fields;
    GameObject& _root;
    std::string _templateName;
    std::string _componentType;
};

} // namespace Engine
