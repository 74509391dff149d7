#pragma once

#include "core/errors/Exception.hpp"

#include <string>

namespace TestCommon {

/// Runs f and returns the message of the library error it raised; "<nothing raised>" when it raised nothing,
/// so a test expecting a message fails with a readable difference.
template <class F>
std::string MessageOf(F&& f)
{
    try {
        f();
    } catch (const Quillhaven::QuillCore::Exception& error) {
        return error.Message();
    }
    return "<nothing raised>";
}

} // namespace TestCommon
