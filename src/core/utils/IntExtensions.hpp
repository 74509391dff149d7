#pragma once

#include <cstdint>
#include <string>

namespace Quillhaven::QuillCore::Utils {

/// How whole numbers are written: the invariant form with a configurable digit grouping.
struct NumberFormat {
    std::string NegativeSign = "-";
    std::string GroupSeparator = ",";
    int GroupSize = 3;
};

class IntExtensions {
public:
    /// The invariant format with a single space as the group separator.
    static const NumberFormat& PrettyNumberFormat();

    /// Digits grouped by three with spaces: 1234567 -> "1 234 567", -1234 -> "-1 234".
    static std::string ToPrettyString(std::int32_t value);
    static std::string ToPrettyString(std::int64_t value);
    static std::string Format(std::int64_t value, const NumberFormat& format);
};

} // namespace Quillhaven::QuillCore::Utils
