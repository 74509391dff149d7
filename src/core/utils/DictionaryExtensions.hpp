/*
 * Adds, subtracts, compares, sums and prints maps entry by entry; addition and subtraction change
 * their first argument in place, the rest only read. Arithmetic on values goes through Wrapped, so
 * integer overflow behaves alike in sums and differences, while comparison takes its tolerance
 * from DefaultEpsilon unless the caller passes one. Lookups use find, so a missing key enters a
 * map only where emplace is called.
 */
#pragma once

#include "core/errors/Exception.hpp"
#include "core/errors/SystemExceptions.hpp"

#include <fmt/format.h>

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

namespace Quillhaven::QuillCore::Utils {

/// Helpers over map-like containers (std::map, std::unordered_map, nlohmann::ordered_map ...) with number
/// values. Integer arithmetic wraps on overflow, as the platform's unchecked arithmetic does.
class DictionaryExtensions {
public:
    // Merges term2 into term1: a shared key gets the sum, a key only in term2 is copied over.
    // {a:1} plus {a:2, b:3} leaves {a:3, b:3}.
    template <class Map>
    static void AddValues(Map& term1, const Map& term2)
    {
        for (const auto& [key, value] : term2) {
            auto it = term1.find(key);
            if (it == term1.end()) {
                term1.emplace(key, value);
            } else {
                it->second = Wrapped(it->second, value, true);
            }
        }
    }

    /// Subtracts every value of subtrahend from the same key of minuend. A key minuend lacks takes
    /// defaultValue first; without a default it raises a key-not-found error naming the key. With
    /// removeKeyIfZero, integer results of 0 remove their key.
    template <class Map>
    static void SubtractValues(Map& minuend, const Map& subtrahend,
                               std::optional<typename Map::mapped_type> defaultValue,
                               bool removeKeyIfZero = false)
    {
        for (const auto& [key, value] : subtrahend) {
            auto it = minuend.find(key);
            if (it == minuend.end()) {
                // The check runs per key, so when it raises, keys visited earlier keep their
                // subtracted values.
                if (!defaultValue) {
                    Raise(KeyNotFoundException(fmt::format("The given key '{}' was not present in the dictionary.",
                                                        key)));
                }
                // The default is stored first and then reduced like an existing value: default 0
                // minus 2 stores -2.
                it = minuend.emplace(key, *defaultValue).first;
            }
            it->second = Wrapped(it->second, value, false);
            // Floating-point results stay in the map even when they are exactly 0.
            if constexpr (std::is_integral_v<typename Map::mapped_type>) {
                if (removeKeyIfZero && it->second == 0) {
                    minuend.erase(it);
                }
            }
        }
    }

    /// Both absent: true; one absent: false; otherwise the same keys with values at most epsilon apart
    /// (integers: equal).
    template <class Map>
    static bool EqualValues(const Map* dictionary1, const Map* dictionary2,
                            typename Map::mapped_type epsilon = DefaultEpsilon<typename Map::mapped_type>())
    {
        if (dictionary1 == nullptr || dictionary2 == nullptr) {
            return dictionary1 == dictionary2;
        }
        // With unique keys, equal sizes plus every key of the first map found in the second prove
        // that the key sets match, so no reverse pass is needed.
        if (dictionary1->size() != dictionary2->size()) {
            return false;
        }
        for (const auto& [key, value] : *dictionary1) {
            auto it = dictionary2->find(key);
            if (it == dictionary2->end()) {
                return false;
            }
            if constexpr (std::is_integral_v<typename Map::mapped_type>) {
                if (value != it->second) {
                    return false;
                }
            } else if (!(std::fabs(value - it->second) <= epsilon)) {
                return false;
            }
        }
        return true;
    }
    template <class Map>
    static bool EqualValues(const Map& dictionary1, const Map& dictionary2,
                            typename Map::mapped_type epsilon = DefaultEpsilon<typename Map::mapped_type>())
    {
        return EqualValues(&dictionary1, &dictionary2, epsilon);
    }

    // Accumulates in the mapped type itself, not a wider one, so 32-bit values 2147483647 and 1
    // sum to -2147483648. An empty map gives zero.
    template <class Map>
    static typename Map::mapped_type ValuesSum(const Map& dictionary)
    {
        typename Map::mapped_type sum{};
        for (const auto& entry : dictionary) {
            sum = Wrapped(sum, entry.second, true);
        }
        return sum;
    }

    /// The value, or a value-initialised one when the key is missing.
    template <class Map, class Key>
    static typename Map::mapped_type GetValue(const Map& dictionary, const Key& key)
    {
        // Uses find because operator[] would insert the missing key and cannot be called on a
        // const map.
        auto it = dictionary.find(key);
        return it == dictionary.end() ? typename Map::mapped_type{} : it->second;
    }

    // Calls action in the container's own iteration order and ignores what it returns.
    template <class Map, class Action>
    static void ForEach(const Map& items, const Action& action)
    {
        for (const auto& [key, value] : items) {
            action(key, value);
        }
    }

    /// "[('a', '1'), ('b', '2')]"; "[]" when empty.
    template <class Map>
    static std::string ToPrettyString(const Map& source)
    {
        std::string out = "[";
        bool first = true;
        for (const auto& [key, value] : source) {
            if (!first) {
                out += ", ";
            }
            first = false;
            // Keys and values need an fmt form; quotes inside them are not escaped, so the text is
            // for reading, not for parsing back.
            out += fmt::format("('{}', '{}')", key, value);
        }
        return out + "]";
    }

private:
    // An absolute tolerance, not one scaled to the values: two different numbers that are both 2
    // or more already lie further apart than this.
    template <class V>
    static constexpr V DefaultEpsilon()
    {
        if constexpr (std::is_floating_point_v<V>) {
            return std::numeric_limits<V>::epsilon();
        } else {
            return V{};
        }
    }

    template <class V>
    static V Wrapped(V a, V b, bool add)
    {
        // Signed overflow is undefined in C++, so the work is done in the unsigned type of the
        // same width and cast back: for 8-bit values 127 + 1 becomes 128, then -128. bool is kept
        // out because make_unsigned does not accept it.
        if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) {
            using U = std::make_unsigned_t<V>;
            U result = add ? static_cast<U>(static_cast<U>(a) + static_cast<U>(b))
                           : static_cast<U>(static_cast<U>(a) - static_cast<U>(b));
            return static_cast<V>(result);
        } else {
            return add ? a + b : a - b;
        }
    }
};

} // namespace Quillhaven::QuillCore::Utils
