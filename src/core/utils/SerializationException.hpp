#pragma once

#include "core/errors/Exception.hpp"
#include "core/utils/CompositeFormat.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace Quillhaven::QuillCore::Utils {

/// A failure to write or read serialized data. An application error: it rejects tasks instead of
/// escaping them. With values, the message is composite-formatted ({0}, {1}, ...).
class SerializationException : public ExceptionType<SerializationException> {
public:
    static constexpr std::string_view FullTypeName = "Quillhaven.QuillCore.Utils.SerializationException";

    explicit SerializationException(std::string message) : ExceptionType(std::move(message)) {}
    template <class... Values>
        requires(sizeof...(Values) > 0)
    SerializationException(std::string_view message, const Values&... values)
        : ExceptionType(CompositeFormat(message, values...))
    {
    }
    SerializationException(ExceptionPtr inner, std::string message)
        : ExceptionType(std::move(message), std::move(inner))
    {
    }
    template <class... Values>
        requires(sizeof...(Values) > 0)
    SerializationException(ExceptionPtr inner, std::string_view message, const Values&... values)
        : ExceptionType(CompositeFormat(message, values...), std::move(inner))
    {
    }
};

} // namespace Quillhaven::QuillCore::Utils
