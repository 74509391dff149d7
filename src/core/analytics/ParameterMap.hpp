#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace Quillhaven::QuillCore::AnalyticsSystem {

/// Parameters by plain key in insertion order; replacing a value keeps the entry's position. Events hold a
/// few dozen entries at most, so a linear search over one vector beats any node-based map here.
template <class TParameter>
class ParameterMap {
public:
    using const_iterator = typename std::vector<TParameter>::const_iterator;

    const TParameter* Find(std::string_view key) const
    {
        for (const auto& entry : _entries) {
            if (entry.key == key) {
                return &entry;
            }
        }
        return nullptr;
    }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }

    /// Adds at the end when the key is new; otherwise replaces the entry in place. Returns whether it was new.
    bool Set(TParameter parameter)
    {
        for (auto& entry : _entries) {
            if (entry.key == parameter.key) {
                entry = std::move(parameter);
                return false;
            }
        }
        _entries.push_back(std::move(parameter));
        return true;
    }

    std::size_t Count() const { return _entries.size(); }
    bool Empty() const { return _entries.empty(); }
    void Reserve(std::size_t count) { _entries.reserve(count); }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }
    const TParameter& operator[](std::size_t index) const { return _entries[index]; }

private:
    std::vector<TParameter> _entries;
};

} // namespace Quillhaven::QuillCore::AnalyticsSystem
