#pragma once

#include "core/utils/SerializationException.hpp"
#include "core/utils/TextEncoding.hpp"
#include "core/utils/TypeExtentions.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace Quillhaven::QuillCore::Utils {

/// How JSON text is written. Everything not named here is nlohmann-json's default (enumerations as
/// numbers, shortest round-trip numbers, UTF-8 kept as it is).
struct JsonSettings {
    bool Indented = false;
    int IndentSize = 2;
    char IndentChar = ' ';
    /// Escape everything outside ASCII as \uXXXX.
    bool EnsureAscii = false;
};

/// JSON over nlohmann-json for any type it can convert: types with to_json / from_json (the
/// NLOHMANN_DEFINE_TYPE_* macros included), standard containers, and the JSON values themselves. Types
/// convertible to nlohmann::ordered_json keep their member order; the others go through nlohmann::json.
/// A null std::shared_ptr, raw pointer or std::optional is an absent object. Every failure is a
/// SerializationException with the cause as inner error.
class JsonLibrarySerializer {
public:
    /// The deepest nesting of arrays and objects read: copying and writing a JSON value recurse once per
    /// level, so a deeper text would end in a stack overflow rather than in an error.
    static constexpr int MaxNesting = 256;

    explicit JsonLibrarySerializer(bool prettyFormatting, TextEncoding encoding = TextEncoding::Utf8);
    explicit JsonLibrarySerializer(JsonSettings settings, TextEncoding encoding = TextEncoding::Utf8);

    const JsonSettings& Settings() const { return _settings; }
    TextEncoding Encoding() const { return _encoding; }

    template <class T>
    std::string SerializeString(const T& obj) const
    {
        try {
            if constexpr (IsNullable<T>) {
                if (!obj) {
                    return "null";
                }
                return SerializeString(*obj);
            } else {
                return Dump(ToNode(obj));
            }
        } catch (const SerializationException&) {
            throw;
        } catch (...) {
            RaiseSerializeFailure(TextOf(obj));
        }
    }

    template <class T>
    Bytes Serialize(const T& obj) const
    {
        if constexpr (IsNullable<T>) {
            if (!obj) {
                Raise(SerializationException("Object to serialize is NULL"));
            }
        }
        std::string text = SerializeString(obj);
        try {
            return EncodeText(text, _encoding);
        } catch (...) {
            RaiseSerializeFailure(TextOf(obj));
        }
    }

    /// Reads the data as a T; a JSON null gives an absent result.
    template <class T>
    std::optional<T> Deserialize(const Bytes& data) const
    {
        std::string text;
        try {
            text = DecodeText(data, _encoding);
        } catch (...) {
            RaiseDeserializeFailure(std::string(data.begin(), data.end()), TypeExtentions::ReadableName<T>());
        }
        return DeserializeString<T>(text);
    }
    template <class T>
    std::optional<T> DeserializeString(std::string_view text) const
    {
        try {
            auto node = ParseNode<NodeType<T>>(text);
            if (node.is_null()) {
                return std::nullopt;
            }
            return node.template get<T>();
        } catch (...) {
            RaiseDeserializeFailure(std::string(text), TypeExtentions::ReadableName<T>());
        }
    }
    template <class T, class Json>
        requires nlohmann::detail::is_basic_json<Json>::value
    std::optional<T> Deserialize(const Json& node) const
    {
        try {
            if (node.is_null()) {
                return std::nullopt;
            }
            return node.template get<T>();
        } catch (...) {
            RaiseDeserializeFailure(node.dump(), TypeExtentions::ReadableName<T>());
        }
    }
    /// The untyped form: the parsed JSON value, member order kept.
    nlohmann::ordered_json Deserialize(const Bytes& data) const;

    /// Fills an existing object from JSON (for JSON values: a merge of the members).
    template <class T>
    void Populate(std::string_view text, T& obj) const
    {
        try {
            Populate(ParseNode<NodeType<T>>(text), obj);
        } catch (const SerializationException&) {
            throw;
        } catch (...) {
            RaiseDeserializeFailure(std::string(text), TypeExtentions::ReadableName<T>());
        }
    }
    template <class Json, class T>
        requires nlohmann::detail::is_basic_json<Json>::value
    void Populate(const Json& node, T& obj) const
    {
        try {
            if constexpr (nlohmann::detail::is_basic_json<T>::value) {
                obj.merge_patch(T(node));
            } else {
                node.get_to(obj);
            }
        } catch (...) {
            RaiseDeserializeFailure(node.dump(), TypeExtentions::ReadableName<T>());
        }
    }

private:
    template <class T>
    static constexpr bool IsNullable =
        (std::is_pointer_v<T> && !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>)
        || requires(const T& t) {
        typename T::element_type;
        { static_cast<bool>(t) };
        *t;
    } || requires { typename T::value_type; requires std::is_same_v<T, std::optional<typename T::value_type>>; };

    template <class T>
    struct NodeTypeOf {
        using type = std::conditional_t<std::is_constructible_v<nlohmann::ordered_json, const T&>,
                                        nlohmann::ordered_json, nlohmann::json>;
    };
    template <class T>
        requires nlohmann::detail::is_basic_json<T>::value
    struct NodeTypeOf<T> {
        using type = T;
    };
    template <class T>
    using NodeType = typename NodeTypeOf<T>::type;

    template <class T>
    static decltype(auto) ToNode(const T& obj)
    {
        if constexpr (nlohmann::detail::is_basic_json<T>::value) {
            return (obj);
        } else {
            return NodeType<T>(obj);
        }
    }

    /// The parse stops at the first array or object that opens deeper than MaxNesting.
    template <class Json>
    static Json ParseNode(std::string_view text)
    {
        return Json::parse(text.begin(), text.end(), [](int depth, typename Json::parse_event_t event, Json&) {
            const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
            if (opens && depth >= MaxNesting) {
                throw std::length_error(fmt::format("arrays and objects nest more than {} levels deep", MaxNesting));
            }
            return true;
        });
    }

    template <class Json>
    std::string Dump(const Json& node) const
    {
        int indent = _settings.Indented ? _settings.IndentSize : -1;
        return node.dump(indent, _settings.IndentChar, _settings.EnsureAscii);
    }

    /// The object's text form for messages: its fmt form when it has one, else its type name.
    template <class T>
    static std::string TextOf(const T& obj)
    {
        if constexpr (fmt::is_formattable<T>::value) {
            try {
                return fmt::format("{}", obj);
            } catch (...) {
                return TypeExtentions::ReadableName<T>();
            }
        } else {
            return TypeExtentions::ReadableName<T>();
        }
    }

    [[noreturn]] static void RaiseSerializeFailure(const std::string& objectText);
    [[noreturn]] static void RaiseDeserializeFailure(const std::string& text, const std::string& typeName);

    JsonSettings _settings;
    TextEncoding _encoding;
};

} // namespace Quillhaven::QuillCore::Utils
