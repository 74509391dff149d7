#include "engine/render/PictureCache.hpp"

#include "engine/render/PictureFile.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Resources.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

namespace Engine::Render {

namespace {

constexpr int kMaxRasterSide = PictureLimits::kMaxSide;
constexpr float kMaxRasterArea = 2048.0f * 2048.0f;
// Tags times raster pixels: the rasteriser's time grows with both, and an SVG of many shapes is drawn at
// a lower resolution rather than for seconds. The shipped pictures stay far below it at any size drawn.
constexpr float kMaxSvgWork = 1.0e9f;

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

bool IsSvg(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension == ".svg";
}

SurfacePtr RasterizeSvg(const std::string& svg, int width, int height)
{
    SDL_RWops* source = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (source == nullptr) {
        return nullptr;
    }
    // Both sides are given: the rasteriser then fits the document into them, whatever size the document's
    // inner elements claim, so the raster is never larger than asked.
    SurfacePtr surface(IMG_LoadSizedSVG_RW(source, width, height));
    SDL_RWclose(source);
    return surface;
}

SurfacePtr DecodePng(const std::string& bytes)
{
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (source == nullptr) {
        return nullptr;
    }
    SurfacePtr surface(IMG_LoadPNG_RW(source));
    SDL_RWclose(source);
    return surface;
}

// The pixels of a PNG file within the limits; nullptr with `problem` set otherwise.
SurfacePtr ReadPng(const std::filesystem::path& path, std::string& problem)
{
    PictureFile file = ReadPictureFile(path, false);
    if (!file.Usable()) {
        problem = file.problem;
        return nullptr;
    }
    SurfacePtr surface = DecodePng(file.bytes);
    if (!surface) {
        problem = IMG_GetError();
    }
    return surface;
}

} // namespace

std::optional<std::pair<int, int>> PictureCache::DeclaredSvgSize(std::string_view svg)
{
    return SvgWholePixelSize(svg);
}

PictureCache::PictureCache(const Resources& resources) : _resources(resources) {}

PictureCache::~PictureCache() = default;

int PictureCache::RasterWidth(float pixelWidth)
{
    int n = std::clamp(static_cast<int>(std::ceil(pixelWidth - 1e-3f)), 1, kMaxRasterSide);
    if (n < 32) {
        return n;
    }
    // Steps of 1/16 of the size's power of two: at most about 6 % larger than drawn.
    int step = 1;
    while (step * 32 <= n) {
        step *= 2;
    }
    return std::min(kMaxRasterSide, (n + step - 1) / step * step);
}

PictureCache::Entry& PictureCache::Load(const std::string& name)
{
    auto [it, inserted] = _entries.try_emplace(name);
    Entry& entry = it->second;
    if (!inserted) {
        return entry;
    }
    auto path = _resources.Find(name, ResourceKind::Picture);
    if (!path) {
        Console::LogWarning("picture \"" + name + "\" not found");
        return entry;
    }
    entry.info.path = *path;
    entry.info.svg = IsSvg(*path);
    ++_decodes;
    std::string problem;
    if (entry.info.svg) {
        // An SVG's size is what its root element states: rasterising it at its own size only to learn that
        // size was most of a new scene's first frame, and a document stating a huge one would not survive it.
        PictureFile file = ReadPictureFile(*path, true);
        if (!file.Usable()) {
            Console::LogError("picture \"" + name + "\" (" + path->string() + ") cannot be used: " + file.problem);
            return entry;
        }
        entry.info.width = file.width;
        entry.info.height = file.height;
        entry.svgTags = file.svgTags;
        entry.svgText = std::move(file.bytes);
    } else {
        SurfacePtr surface = ReadPng(*path, problem);
        if (!surface) {
            Console::LogError("picture \"" + name + "\" (" + path->string() + ") cannot be used: " + problem);
            return entry;
        }
        entry.info.width = surface->w;
        entry.info.height = surface->h;
        entry.decoded = std::shared_ptr<SDL_Surface>(surface.release(), SDL_FreeSurface);
    }
    entry.found = entry.info.width > 0 && entry.info.height > 0;
    return entry;
}

PictureLoad PictureCache::Decode(const std::string& name)
{
    const Entry& entry = Load(name);
    PictureLoad load;
    load.name = name;
    if (entry.found) {
        load.status = PictureLoad::Status::Loaded;
        load.nativeSize = Vector2{static_cast<float>(entry.info.width), static_cast<float>(entry.info.height)};
    } else {
        load.status = entry.info.path.empty() ? PictureLoad::Status::NotFound : PictureLoad::Status::Unreadable;
    }
    return load;
}

const PictureCache::Info* PictureCache::Find(const std::string& name)
{
    Entry& entry = Load(name);
    return entry.found ? &entry.info : nullptr;
}

std::optional<Vector2> PictureCache::NativeSize(const std::string& name)
{
    const Info* info = Find(name);
    if (info == nullptr) {
        return std::nullopt;
    }
    return Vector2{static_cast<float>(info->width), static_cast<float>(info->height)};
}

const Texture* PictureCache::TextureFor(RenderContext& context, const std::string& name, float pixelWidth,
                                        float pixelHeight)
{
    Entry& entry = Load(name);
    if (!entry.found) {
        return nullptr;
    }
    if (!entry.info.svg) {
        if (!entry.native) {
            std::shared_ptr<SDL_Surface> surface = std::move(entry.decoded);
            std::string problem;
            if (!surface) {
                ++_decodes;  // its texture was dropped with its renderer
                surface = std::shared_ptr<SDL_Surface>(ReadPng(entry.info.path, problem).release(), SDL_FreeSurface);
            }
            entry.native = context.CreateTexture(surface.get());
            if (!entry.native) {
                entry.found = false;
                Console::LogError("picture \"" + name + "\" cannot be made into a texture: " +
                                  (problem.empty() ? SDL_GetError() : problem));
                return nullptr;
            }
        }
        return entry.native.get();
    }
    // Rasterise for the larger of the two stretches, so a picture drawn wider than tall stays sharp.
    float widthForHeight = pixelHeight * static_cast<float>(entry.info.width) / static_cast<float>(entry.info.height);
    float wanted = std::max(std::abs(pixelWidth), std::abs(widthForHeight));
    // A picture stretched far along one axis keeps its aspect when rasterised; bound the raster's area, its
    // height, and the rasteriser's work for a document of many shapes.
    float aspect = static_cast<float>(entry.info.height) / static_cast<float>(entry.info.width);
    const float maxArea = std::min(kMaxRasterArea, kMaxSvgWork / static_cast<float>(std::max(1, entry.svgTags)));
    wanted = std::min({wanted, std::sqrt(maxArea / aspect), static_cast<float>(kMaxRasterSide) / aspect});
    int width = RasterWidth(wanted);
    const int height = std::clamp(static_cast<int>(std::ceil(static_cast<float>(width) * aspect - 1e-3f)), 1, kMaxRasterSide);
    Raster& raster = entry.sizes[width];
    raster.lastUse = ++_uses;
    raster.lastFrame = _frame;
    if (!raster.texture) {
        SurfacePtr surface = RasterizeSvg(entry.svgText, width, height);
        raster.texture = context.CreateTexture(surface.get());
        ++context.Stats().svgRasterizations;
        if (!raster.texture) {
            entry.sizes.erase(width);
            if (!surface) {
                // Only its size had been read: the document itself is broken. Said once, then it is missing.
                entry.found = false;
                Console::LogError("picture \"" + name + "\" (" + entry.info.path.string() + ") cannot be read: " +
                                  IMG_GetError());
            }
            return nullptr;
        }
        _rasterPixels += RasterPixels(*raster.texture);
        Evict();
    }
    return raster.texture.get();
}

std::int64_t PictureCache::RasterPixels(const Texture& texture)
{
    return static_cast<std::int64_t>(texture.Width()) * texture.Height();
}

void PictureCache::Evict()
{
    // Least recently drawn first; what was drawn in this frame stays, so a frame never rasterises a size twice.
    while (_rasterPixels > _budgetPixels) {
        Entry* oldestEntry = nullptr;
        std::map<int, Raster>::iterator oldest;
        for (auto& [name, entry] : _entries) {
            for (auto it = entry.sizes.begin(); it != entry.sizes.end(); ++it) {
                if (oldestEntry == nullptr || it->second.lastUse < oldest->second.lastUse) {
                    oldestEntry = &entry;
                    oldest = it;
                }
            }
        }
        if (oldestEntry == nullptr || oldest->second.lastFrame == _frame) {
            return;
        }
        _rasterPixels -= RasterPixels(*oldest->second.texture);
        oldestEntry->sizes.erase(oldest);
    }
}

std::optional<Vector2> PictureCache::ReadNativeSize(const std::filesystem::path& path)
{
    if (IsSvg(path)) {
        PictureFile file = ReadPictureFile(path, true);
        if (!file.Usable()) {
            return std::nullopt;
        }
        return Vector2{static_cast<float>(file.width), static_cast<float>(file.height)};
    }
    std::string problem;
    SurfacePtr surface = ReadPng(path, problem);
    if (!surface) {
        return std::nullopt;
    }
    return Vector2{static_cast<float>(surface->w), static_cast<float>(surface->h)};
}

std::size_t PictureCache::TextureCount() const
{
    std::size_t count = 0;
    for (const auto& [name, entry] : _entries) {
        count += (entry.native ? 1 : 0) + entry.sizes.size();
    }
    return count;
}

void PictureCache::DropTextures()
{
    for (auto& [name, entry] : _entries) {
        entry.native.reset();
        entry.sizes.clear();
    }
    _rasterPixels = 0;
}

void PictureCache::SetRasterBudget(std::int64_t pixels)
{
    _budgetPixels = std::max<std::int64_t>(0, pixels);
    Evict();
}

} // namespace Engine::Render
