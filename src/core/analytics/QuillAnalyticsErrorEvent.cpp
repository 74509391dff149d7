/*
 * Fills an error event from an exception and a free description. The exception supplies its short
 * type name and the head of its stack trace, and the description is cut to the length limit before
 * it is stored. Parameters are added without overriding, so setting the same part twice on one
 * event raises.
 */
#include "core/analytics/QuillAnalyticsErrorEvent.hpp"

#include "core/utils/TextEncoding.hpp"
#include "engine/runtime/Console.hpp"

namespace Quillhaven::QuillCore::AnalyticsSystem {

namespace {

/// The longest prefix of the UTF-8 text that takes at most maxUnits UTF-16 code units.
std::string_view PrefixOfUtf16Units(std::string_view text, std::size_t maxUnits)
{
    std::size_t pos = 0;
    std::size_t units = 0;
    while (pos < text.size()) {
        std::size_t next = pos;
        char32_t codePoint = Utils::ReadCodePoint(text, next);
        // Code points above 0xFFFF take two UTF-16 units; an invalid one counts as one. With
        // maxUnits 3, two letters followed by an emoji would need 4 units, so only the letters are
        // kept.
        std::size_t width = codePoint != Utils::InvalidCodePoint && codePoint > 0xFFFF ? 2 : 1;
        if (units + width > maxUnits) {
            break;
        }
        units += width;
        pos = next;
    }
    return text.substr(0, pos);
}

} // namespace

std::string QuillAnalyticsErrorEvent::StackHead(const std::string& stackTrace)
{
    std::size_t firstEnd = stackTrace.find('\n');
    if (firstEnd == std::string::npos) {
        return stackTrace;
    }
    // For "A\nB\nC", firstEnd is 1 and secondEnd is 3, so one character is taken from position 2
    // and the result is "AB". With no second line feed, the rest of the text is taken.
    std::size_t secondEnd = stackTrace.find('\n', firstEnd + 1);
    std::string head = stackTrace.substr(0, firstEnd);
    head += stackTrace.substr(firstEnd + 1, secondEnd == std::string::npos ? std::string::npos : secondEnd - firstEnd - 1);
    return head;
}

QuillAnalyticsErrorEvent& QuillAnalyticsErrorEvent::SetException(const Exception& e)
{
    AddEventParameter(std::string(AnalyticsConstants::SubTypeKey), e.ShortTypeName(),
                      std::string(AnalyticsConstants::SubTypePostfix), false);
    std::string stackHead;
    if (e.StackTrace().empty()) {
        Engine::Console::LogError("exception.StackTrace is null!");
    } else {
        stackHead = StackHead(e.StackTrace());
    }
    // An empty head is still accepted, because only std::monostate counts as a missing value.
    AddEventParameter(std::string(AnalyticsConstants::StackHeadKey), std::move(stackHead),
                      std::string(AnalyticsConstants::StackHeadPostfix), false);
    return *this;
}

QuillAnalyticsErrorEvent& QuillAnalyticsErrorEvent::SetDescription(const std::string& descr)
{
    std::string_view kept = PrefixOfUtf16Units(descr, static_cast<std::size_t>(AnalyticsConstants::MaxStringLength));
    AddEventParameter(std::string(AnalyticsConstants::DescrStringKey), std::string(kept),
                      std::string(AnalyticsConstants::DescrStringPostfix), false);
    return *this;
}

} // namespace Quillhaven::QuillCore::AnalyticsSystem
