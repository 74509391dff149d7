#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quillhaven::QuillCore::HttpSystem {

/// Text to text in insertion order, compared exactly. Setting an existing key replaces its value where it
/// stands; a key added again from a list keeps its first position and takes the later value.
class StringMap {
public:
    using value_type = std::pair<std::string, std::string>;
    using const_iterator = std::vector<value_type>::const_iterator;

    StringMap() = default;
    StringMap(std::initializer_list<value_type> pairs)
    {
        for (const auto& [key, value] : pairs) {
            (*this)[key] = value;
        }
    }

    std::string& operator[](std::string_view key)
    {
        const auto it = Find(key);
        if (it != _pairs.end()) {
            return it->second;
        }
        return _pairs.emplace_back(std::string(key), std::string()).second;
    }

    const_iterator find(std::string_view key) const
    {
        return std::find_if(_pairs.begin(), _pairs.end(), [key](const value_type& pair) { return pair.first == key; });
    }
    bool contains(std::string_view key) const { return find(key) != end(); }
    /// Removes the key; returns how many pairs went (0 or 1).
    std::size_t erase(std::string_view key)
    {
        const auto it = Find(key);
        if (it == _pairs.end()) {
            return 0;
        }
        _pairs.erase(it);
        return 1;
    }
    void clear() { _pairs.clear(); }

    std::size_t size() const { return _pairs.size(); }
    bool empty() const { return _pairs.empty(); }
    const_iterator begin() const { return _pairs.begin(); }
    const_iterator end() const { return _pairs.end(); }

    bool operator==(const StringMap&) const = default;

private:
    std::vector<value_type>::iterator Find(std::string_view key)
    {
        return std::find_if(_pairs.begin(), _pairs.end(), [key](const value_type& pair) { return pair.first == key; });
    }

    std::vector<value_type> _pairs;
};

} // namespace Quillhaven::QuillCore::HttpSystem
