#pragma once

#include "core/analytics/QuillAnalyticsEvent.hpp"
#include "core/errors/Exception.hpp"

#include <string>

namespace Quillhaven::QuillCore::AnalyticsSystem {

/// The "errors" event that reports an error of the library or the game.
class QuillAnalyticsErrorEvent : public QuillAnalyticsEvent {
public:
    QuillAnalyticsErrorEvent() : QuillAnalyticsEvent("errors") {}

    /// "subtype" = the error's short type name; "stack_head" = the first stack-trace line directly followed
    /// by the second. An error without a stack trace gives an empty "stack_head" and the console error
    /// "exception.StackTrace is null!".
    QuillAnalyticsErrorEvent& SetException(const Exception& e);
    /// "descr_string" = the first MaxStringLength UTF-16 code units of descr (never half a character).
    QuillAnalyticsErrorEvent& SetDescription(const std::string& descr);

    /// The first two lines of a stack trace joined without separator (lines end at line feeds).
    static std::string StackHead(const std::string& stackTrace);

protected:
    std::string_view ClassName() const override { return "QuillAnalyticsErrorEvent"; }
};

} // namespace Quillhaven::QuillCore::AnalyticsSystem
