#pragma once

#include <string>

namespace Quillhaven::QuillCore {

/// The calling thread's stack as text, most recent call first, one "at function (module+offset)" line per
/// frame. The frames of the library's raise path itself are left out.
std::string CaptureStackTrace();

} // namespace Quillhaven::QuillCore
