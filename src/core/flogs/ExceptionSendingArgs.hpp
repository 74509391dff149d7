#pragma once

#include "core/errors/Exception.hpp"

#include <string>

namespace Quillhaven::QuillCore::Flogs {

/// An error and the log text made from it. Offered to the library's users; the clients do not create one.
struct ExceptionSendingArgs {
    ExceptionPtr exception;
    std::string log;
};

} // namespace Quillhaven::QuillCore::Flogs
