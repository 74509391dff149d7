/*
 * Holds the serializer's constructors, its untyped read and the two helpers that turn a failure
 * into a SerializationException. Both helpers wrap std::current_exception, so they must be called
 * from inside a catch block.
 */
#include "core/utils/JsonLibrarySerializer.hpp"

#include <exception>

namespace Quillhaven::QuillCore::Utils {

JsonLibrarySerializer::JsonLibrarySerializer(bool prettyFormatting, TextEncoding encoding)
    : _settings{.Indented = prettyFormatting}, _encoding(encoding)
{
}

JsonLibrarySerializer::JsonLibrarySerializer(JsonSettings settings, TextEncoding encoding)
    : _settings(settings), _encoding(encoding)
{
}

nlohmann::ordered_json JsonLibrarySerializer::Deserialize(const Bytes& data) const
{
    // Declared outside the try so the handler can quote it; while it is still empty, as after a
    // failed decode, the raw bytes are quoted instead.
    std::string text;
    try {
        text = DecodeText(data, _encoding);
        return ParseNode<nlohmann::ordered_json>(text);
    } catch (...) {
        RaiseDeserializeFailure(text.empty() ? std::string(data.begin(), data.end()) : text, "object");
    }
}

void JsonLibrarySerializer::RaiseSerializeFailure(const std::string& objectText)
{
    Raise(SerializationException(ToException(std::current_exception()), "Failed to serialize {0}", objectText));
}

void JsonLibrarySerializer::RaiseDeserializeFailure(const std::string& text, const std::string& typeName)
{
    Raise(SerializationException(ToException(std::current_exception()),
                                 "Failed to deserialize {0} to object of type {1}", text, typeName));
}

} // namespace Quillhaven::QuillCore::Utils
