#pragma once

#include "engine/render/Texture.hpp"
#include "engine/runtime/Math.hpp"
#include "engine/runtime/PictureDecoder.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>

struct SDL_Surface;

namespace Engine {
class Resources;
}

namespace Engine::Render {

class RenderContext;

/// Pictures by resource name, shared by sprites and interface images. A PNG becomes one texture; an SVG is
/// rasterised at the pixel size it is drawn at (rounded up by at most about 6 %, so that pictures drawn at
/// nearly the same size and scale animations share rasters). Rasters stay until their pixels together pass
/// a budget; then the least recently drawn go first.
///
/// A picture's file is read and decoded once, when it is first named (by a load, a size query or a draw): a
/// PNG's pixels wait there until its texture is made; an SVG keeps its text for the rasters. A file beyond
/// PictureLimits is refused before anything is decoded, and drawn as a missing picture.
class PictureCache : public PictureDecoder {
public:
    struct Info {
        std::filesystem::path path;
        bool svg = false;
        int width = 0;   ///< native size in pixels (an SVG's own document size)
        int height = 0;
    };

    explicit PictureCache(const Resources& resources);
    ~PictureCache() override;
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    /// The picture's facts; nullptr when no picture of that name exists or it cannot be read (reported on the
    /// console once per name).
    const Info* Find(const std::string& name);
    std::optional<Vector2> NativeSize(const std::string& name);
    /// Reads the picture ahead of drawing it (the resources' picture loads come here).
    PictureLoad Decode(const std::string& name) override;

    /// A texture for drawing the picture about `pixelWidth` x `pixelHeight` large; nullptr when it is missing.
    /// Transient: valid until the next call (which may evict rasters of other sizes).
    const Texture* TextureFor(RenderContext& context, const std::string& name, float pixelWidth, float pixelHeight);

    /// The width an SVG is rasterised at when drawn `pixelWidth` wide.
    static int RasterWidth(float pixelWidth);
    /// The native size of a picture file without a cache (for code that runs without a window).
    static std::optional<Vector2> ReadNativeSize(const std::filesystem::path& path);
    /// The size an SVG document's root element states in whole pixels (width and height); nullopt when it
    /// states none, or in other units.
    static std::optional<std::pair<int, int>> DeclaredSvgSize(std::string_view svg);

    std::size_t TextureCount() const;
    /// Picture files read and decoded so far.
    std::int64_t Decodes() const { return _decodes; }
    void DropTextures();
    /// The pixels all SVG rasters may hold together (default 16 M, about 64 MB).
    void SetRasterBudget(std::int64_t pixels);
    std::int64_t RasterPixels() const { return _rasterPixels; }
    /// Marks the start of a frame: rasters drawn in the current frame are never evicted.
    void BeginFrame() { ++_frame; }

private:
    struct Raster {
        TexturePtr texture;
        std::uint64_t lastUse = 0;
        std::uint64_t lastFrame = 0;
    };
    struct Entry {
        bool found = false;
        Info info;
        std::string svgText;
        int svgTags = 0;
        std::shared_ptr<SDL_Surface> decoded;  // a PNG's pixels until its texture is made
        TexturePtr native;
        std::map<int, Raster> sizes;  // by raster width
    };
    Entry& Load(const std::string& name);
    static std::int64_t RasterPixels(const Texture& texture);
    void Evict();

    const Resources& _resources;
    std::unordered_map<std::string, Entry> _entries;
    std::int64_t _decodes = 0;
    std::uint64_t _uses = 0;
    std::uint64_t _frame = 0;
    std::int64_t _rasterPixels = 0;
    std::int64_t _budgetPixels = 16 * 1024 * 1024;
};

} // namespace Engine::Render
