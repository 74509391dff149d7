#pragma once

#include <filesystem>
#include <string_view>

namespace Fuzz {

/// A directory of this process under the system temp dir, made on first use and removed at a normal exit.
/// Targets whose reader takes a file write each input there.
const std::filesystem::path& ScratchDir();

/// Writes the bytes to the file (replacing it) and aborts when that fails: a harness that cannot write
/// its input tests nothing.
void WriteFile(const std::filesystem::path& file, std::string_view bytes);

} // namespace Fuzz
