#pragma once

#include "core/utils/TypeExtentions.hpp"
#include "engine/runtime/Object.hpp"

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace Quillhaven::QuillCore::Utils {

class ObjectExtensions {
public:
    /// max when value > max, else min when value < min, else value (so min wins nothing when min > max).
    template <class T>
    static const T& Clamp(const T& value, const T& min, const T& max)
    {
        if (max < value) {
            return max;
        }
        if (value < min) {
            return min;
        }
        return value;
    }

    /// "null" for an absent object; a scene object or a component: its hierarchy path and " (type)";
    /// anything else: its readable (dynamic) type name.
    template <class T>
    static std::string EngineName(const T* obj)
    {
        if (obj == nullptr) {
            return "null";
        }
        if constexpr (std::is_base_of_v<Engine::Object, T>) {
            return EngineObjectName(*obj);
        } else if constexpr (std::is_polymorphic_v<T>) {
            return TypeExtentions::ReadableName(typeid(*obj));
        } else {
            return TypeExtentions::ReadableName<T>();
        }
    }
    template <class T>
    static std::string EngineName(const std::shared_ptr<T>& obj)
    {
        return EngineName(obj.get());
    }

private:
    static std::string EngineObjectName(const Engine::Object& obj);
};

} // namespace Quillhaven::QuillCore::Utils
