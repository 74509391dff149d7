#pragma once

#include "engine/runtime/Random.hpp"

#include <cstddef>
#include <utility>

namespace Quillhaven::QuillCore::Utils {

class IListExtensions {
public:
    /// Shuffles in place: for n from the count down to 2, swap element n - 1 with a uniformly drawn one of
    /// the first n. Draws from the current engine runtime's random generator (so --seed reproduces it), or
    /// from a device-seeded one when no runtime exists.
    template <class List>
    static void Shuffle(List& list)
    {
        Shuffle(list, EngineRandom());
    }
    template <class List>
    static void Shuffle(List& list, Engine::Random& random)
    {
        using std::swap;
        for (std::size_t n = list.size(); n > 1; --n) {
            auto k = static_cast<std::size_t>(random.Range(static_cast<int>(n)));
            swap(list[k], list[n - 1]);
        }
    }

private:
    static Engine::Random& EngineRandom();
};

} // namespace Quillhaven::QuillCore::Utils
