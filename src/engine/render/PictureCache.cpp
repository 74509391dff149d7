#include "engine/render/PictureCache.hpp"

#include "engine/render/RenderContext.hpp"
#include "engine/render/SvgRaster.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Resources.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace Engine::Render {

namespace {

constexpr int kMaxRasterSide = 4096;
constexpr float kMaxRasterArea = 2048.0f * 2048.0f;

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

std::optional<std::string> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

SurfacePtr RasterizeSvg(const std::string& svg, int width) { return SurfacePtr(RasterizeSvgText(svg, width)); }

} // namespace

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
    if (entry.info.svg) {
        auto text = ReadFile(*path);
        SurfacePtr native = text ? RasterizeSvg(*text, 0) : nullptr;
        if (!native) {
            Console::LogError("picture \"" + name + "\" (" + path->string() + ") cannot be read: " + IMG_GetError());
            return entry;
        }
        entry.svgText = std::move(*text);
        entry.info.width = native->w;
        entry.info.height = native->h;
    } else {
        SurfacePtr surface(IMG_Load(path->string().c_str()));
        if (!surface) {
            Console::LogError("picture \"" + name + "\" (" + path->string() + ") cannot be read: " + IMG_GetError());
            return entry;
        }
        entry.info.width = surface->w;
        entry.info.height = surface->h;
    }
    entry.found = entry.info.width > 0 && entry.info.height > 0;
    return entry;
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
            SurfacePtr surface(IMG_Load(entry.info.path.string().c_str()));
            entry.native = context.CreateTexture(surface.get());
            if (!entry.native) {
                entry.found = false;
                Console::LogError("picture \"" + name + "\" cannot be made into a texture: " + SDL_GetError());
                return nullptr;
            }
        }
        return entry.native.get();
    }
    // Rasterise for the larger of the two stretches, so a picture drawn wider than tall stays sharp.
    float widthForHeight = pixelHeight * static_cast<float>(entry.info.width) / static_cast<float>(entry.info.height);
    float wanted = std::max(std::abs(pixelWidth), std::abs(widthForHeight));
    // A picture stretched far along one axis keeps its aspect when rasterised; bound the raster's area.
    float aspect = static_cast<float>(entry.info.height) / static_cast<float>(entry.info.width);
    wanted = std::min(wanted, std::sqrt(kMaxRasterArea / aspect));
    int width = RasterWidth(wanted);
    Raster& raster = entry.sizes[width];
    raster.lastUse = ++_uses;
    raster.lastFrame = _frame;
    if (!raster.texture) {
        SurfacePtr surface = RasterizeSvg(entry.svgText, width);
        raster.texture = context.CreateTexture(surface.get());
        ++context.Stats().svgRasterizations;
        if (!raster.texture) {
            entry.sizes.erase(width);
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
    SurfacePtr surface;
    if (IsSvg(path)) {
        auto text = ReadFile(path);
        surface = text ? RasterizeSvg(*text, 0) : nullptr;
    } else {
        surface.reset(IMG_Load(path.string().c_str()));
    }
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
