#pragma once

#include <utility>

namespace Quillhaven::QuillCore::Utils {

class ActionExtensions {
public:
    /// Invokes action with the arguments when it is set (a non-empty std::function, a non-null pointer);
    /// does nothing otherwise.
    template <class Action, class... Args>
    static void Dispatch(const Action& action, Args&&... args)
    {
        if (action) {
            action(std::forward<Args>(args)...);
        }
    }
};

} // namespace Quillhaven::QuillCore::Utils
