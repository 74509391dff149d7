#pragma once

#include "common/MessageOf.hpp"
#include "core/errors/AggregateException.hpp"
#include "core/errors/Exception.hpp"

#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::QuillTasks::Testing {

/// An application error: outside the system family, so continuations reject with it.
class GameError : public ExceptionType<GameError> {
public:
    static constexpr std::string_view FullTypeName = "Fenceline.Tests.GameError";
    using ExceptionType::ExceptionType;
};

/// How many aggregate errors wrap the first reason, following the first inner error each time.
inline int AggregateDepth(ExceptionPtr error)
{
    int depth = 0;
    while (auto aggregate = std::dynamic_pointer_cast<const AggregateException>(error)) {
        ++depth;
        error = aggregate->InnerExceptions().empty() ? nullptr : aggregate->InnerExceptions().front();
    }
    return depth;
}

/// The first error inside all the aggregate wrapping.
inline ExceptionPtr Innermost(ExceptionPtr error)
{
    while (auto aggregate = std::dynamic_pointer_cast<const AggregateException>(error)) {
        error = aggregate->InnerExceptions().empty() ? nullptr : aggregate->InnerExceptions().front();
    }
    return error;
}

using TestCommon::MessageOf;

} // namespace Quillhaven::QuillCore::QuillTasks::Testing
