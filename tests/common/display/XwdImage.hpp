#pragma once

#include "engine/render/FrameImage.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace TestDisplay {

/// Reads an X window dump (what `xwd` writes) of a true-colour window; nullopt, with the reason in `error`,
/// for anything else (a colour-mapped visual, a cut or damaged file).
std::optional<Engine::Render::FrameImage> ReadXwd(const std::filesystem::path& file, std::string* error = nullptr);

} // namespace TestDisplay
