#pragma once

#include "robot/RunPlan.hpp"

#include "engine/render/FrameImage.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace E2E {

struct SheetLayout {
    int columns = 6;
    int tileWidth = 270;   ///< each picture is shrunk by a whole factor to about this width
    int captionHeight = 40;
    int gap = 8;
};

/// Shrinks a picture by `scale` in both directions, each pixel the average of the block it stands for.
Engine::Render::FrameImage Shrink(const Engine::Render::FrameImage& picture, int scale);

/// One PNG of the pictures in their order, in rows of `columns`, each shrunk with its caption drawn above it
/// by the engine's headless renderer (fonts from `assets`). False, with `error` saying why, when a picture
/// cannot be read or the sheet cannot be written.
bool MakeContactSheet(const std::vector<Picture>& pictures, const std::filesystem::path& out,
                      const std::filesystem::path& assets, std::string* error, const SheetLayout& layout = {});

} // namespace E2E
