#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Engine::Render {

/// What a picture file may be for the game to decode it. Nothing is drawn larger than 4096 pixels on a side;
/// the largest shipped SVG is under 20 KB with under 200 tags, and the SVG rasteriser's time grows with the
/// number of shapes, so a file beyond these is damaged or not ours.
struct PictureLimits {
    static constexpr int kMaxSide = 4096;
    static constexpr std::uintmax_t kMaxSvgBytes = 2u << 20;
    static constexpr std::uintmax_t kMaxPngBytes = 16u << 20;
    static constexpr int kMaxSvgTags = 2000;
};

/// A picture file read and inspected, nothing decoded: its bytes and the size it declares, or why it is
/// refused.
struct PictureFile {
    std::string bytes;
    int width = 0;  ///< whole pixels, rounded up
    int height = 0;
    int svgTags = 0;      ///< the "<" of an SVG's text, a bound on its elements
    std::string problem;  ///< empty when the picture may be decoded

    bool Usable() const { return problem.empty(); }
};

/// Reads a PNG or SVG file and checks its declared size, its file size and (SVG) its tag count.
PictureFile ReadPictureFile(const std::filesystem::path& path, bool svg);
/// Checks bytes already read the same way.
PictureFile InspectPicture(std::string bytes, bool svg);

/// The width and height a PNG's header states; nullopt when the bytes do not begin as a PNG does.
std::optional<std::pair<std::uint32_t, std::uint32_t>> PngHeaderSize(std::string_view bytes);

/// The size the SVG rasteriser gives a document, in pixels at 96 per inch, as its root element states it:
/// width and height (in px, pt, pc, mm, cm or in), a viewBox for a missing or percentage one. nullopt when
/// only the document's shapes would tell, or the root is malformed.
std::optional<std::pair<double, double>> SvgDocumentSize(std::string_view svg);
/// The same size only when the root states both in whole pixels ("920", "920px", "64.0").
std::optional<std::pair<int, int>> SvgWholePixelSize(std::string_view svg);

} // namespace Engine::Render
