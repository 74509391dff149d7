/*
 * Extends, prints and samples anything std::begin and std::end can walk. Extending hands the
 * source and the extra element to an AppendedRange, whereas printing and sampling walk the source
 * at once. Those two come as a pair of overloads: the pointer one settles the null case and
 * forwards to the reference one, which does the work.
 */
#pragma once

#include "core/utils/AppendedRange.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <iterator>
#include <optional>
#include <random>
#include <type_traits>
#include <string>
#include <utility>

namespace Quillhaven::QuillCore::Utils {

class EnumerableExtensions {
public:
    // The element type as read through a const source, without const or reference. As a parameter
    // type it is not deduced, so an argument converts to it: a string literal can be appended to a
    // range of std::string.
    template <class Range>
    using ValueOf = std::remove_cvref_t<decltype(*std::begin(std::declval<const Range&>()))>;

    template <class Range>
    static AppendedRange<Range, ValueOf<Range>> Append(const Range& source, ValueOf<Range> element)
    {
        return AppendedRange<Range, ValueOf<Range>>(source, std::move(element), false);
    }
    template <class Range>
    static AppendedRange<Range, ValueOf<Range>> Prepend(const Range& source, ValueOf<Range> element)
    {
        return AppendedRange<Range, ValueOf<Range>>(source, std::move(element), true);
    }

    /// bgn, the elements' text forms separated by sep, then end; a null part is left out. An absent
    /// source gives an absent text.
    template <class Range>
    static std::optional<std::string> ShowAsString(const Range* source, const char* sep = ",",
                                                   const char* bgn = "[", const char* end = "]")
    {
        if (source == nullptr) {
            return std::nullopt;
        }
        return ShowAsString(*source, sep, bgn, end);
    }
    // Without this constraint a non-const pointer would match the reference overload better than
    // the const pointer one, and the null check would be bypassed.
    template <class Range>
        requires(!std::is_pointer_v<Range>)
    static std::string ShowAsString(const Range& source, const char* sep = ",", const char* bgn = "[",
                                    const char* end = "]")
    {
        // Building a std::string from a null pointer is undefined, so null becomes empty text
        // here.
        std::string out = bgn != nullptr ? bgn : "";
        bool first = true;
        for (const auto& element : source) {
            // With a null separator the elements run together: 1, 2, 3 gives [123].
            if (!first && sep != nullptr) {
                out += sep;
            }
            first = false;
            out += fmt::format("{}", element);
        }
        if (end != nullptr) {
            out += end;
        }
        return out;
    }

    /// A uniformly drawn element (from a freshly seeded generator), or a value-initialised one for an
    /// absent or empty source.
    template <class Range>
    static auto GetRandomElement(const Range* source)
    {
        using Value = ValueOf<Range>;
        if (source == nullptr) {
            return Value{};
        }
        return GetRandomElement(*source);
    }
    template <class Range>
        requires(!std::is_pointer_v<Range>)
    static auto GetRandomElement(const Range& source)
    {
        using Value = ValueOf<Range>;
        auto count = static_cast<std::size_t>(std::distance(std::begin(source), std::end(source)));
        // Must come before the draw, as count - 1 would wrap to the largest size_t for an empty
        // source.
        if (count == 0) {
            return Value{};
        }
        std::mt19937_64 generator{std::random_device{}()};
        // Both bounds are inclusive, so three elements give an index from 0 to 2.
        std::uniform_int_distribution<std::size_t> pick(0, count - 1);
        auto it = std::begin(source);
        std::advance(it, static_cast<std::ptrdiff_t>(pick(generator)));
        return Value(*it);
    }
};

} // namespace Quillhaven::QuillCore::Utils
