/*
 * Writes whole numbers with their digits in separated groups. Both pretty forms pass one shared
 * format, built on first use, to Format, which groups the magnitude and adds the sign last.
 */
#include "core/utils/IntExtensions.hpp"

#include <algorithm>

namespace Quillhaven::QuillCore::Utils {

const NumberFormat& IntExtensions::PrettyNumberFormat()
{
    static const NumberFormat format{.GroupSeparator = " "};
    return format;
}

std::string IntExtensions::ToPrettyString(std::int32_t value) { return Format(value, PrettyNumberFormat()); }
std::string IntExtensions::ToPrettyString(std::int64_t value) { return Format(value, PrettyNumberFormat()); }

std::string IntExtensions::Format(std::int64_t value, const NumberFormat& format)
{
    // The magnitude is taken in unsigned arithmetic so that the most negative value has one too.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    // A group size below 1 counts as 1, which keeps the remainder below from dividing by zero.
    int groupSize = std::max(format.GroupSize, 1);
    // The leftmost group takes the remainder: 1234567 has 7 % 3 = 1, giving 1, 234, 567. For
    // 123456 the remainder is 0, so a full group leads.
    std::size_t lead = digits.size() % static_cast<std::size_t>(groupSize);
    if (lead == 0) {
        lead = static_cast<std::size_t>(groupSize);
    }
    out.append(digits, 0, lead);
    for (std::size_t i = lead; i < digits.size(); i += static_cast<std::size_t>(groupSize)) {
        out += format.GroupSeparator;
        out.append(digits, i, static_cast<std::size_t>(groupSize));
    }
    return value < 0 ? format.NegativeSign + out : out;
}

} // namespace Quillhaven::QuillCore::Utils
