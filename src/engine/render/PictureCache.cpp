#include "engine/render/PictureCache.hpp"

#include "engine/render/RenderContext.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Resources.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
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

SurfacePtr RasterizeSvg(const std::string& svg, int width)
{
    // SDL_image leaks its parsed document when that has no size, so text that cannot be a sized SVG
    // document never reaches it.
    std::size_t root = svg.find("<svg");
    if (root == std::string::npos ||
        (svg.find("width", root) == std::string::npos && svg.find("viewBox", root) == std::string::npos)) {
        IMG_SetError("not an SVG document with a size");
        return nullptr;
    }
    SDL_RWops* source = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (source == nullptr) {
        return nullptr;
    }
    SurfacePtr surface(width > 0 ? IMG_LoadSizedSVG_RW(source, width, 0) : IMG_LoadSVG_RW(source));
    SDL_RWclose(source);
    return surface;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == ':'; }

// A whole number of pixels ("920", "920px", "64.0"); anything else (other units, percentages, fractions) is
// left to the rasteriser.
std::optional<int> WholePixels(std::string_view value)
{
    auto trim = [](std::string_view v) {
        while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front())) != 0) {
            v.remove_prefix(1);
        }
        while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back())) != 0) {
            v.remove_suffix(1);
        }
        return v;
    };
    value = trim(value);
    if (value.ends_with("px")) {
        value = trim(value.substr(0, value.size() - 2));
    }
    std::size_t digits = 0;
    while (digits < value.size() && std::isdigit(static_cast<unsigned char>(value[digits])) != 0) {
        ++digits;
    }
    if (digits == 0 || digits > 5) {
        return std::nullopt;
    }
    std::string_view rest = value.substr(digits);
    if (!rest.empty() && (rest.front() != '.' || rest.find_first_not_of('0', 1) != std::string_view::npos)) {
        return std::nullopt;
    }
    int pixels = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        pixels = pixels * 10 + (value[i] - '0');
    }
    return pixels > 0 ? std::optional(pixels) : std::nullopt;
}

} // namespace

std::optional<std::pair<int, int>> PictureCache::DeclaredSvgSize(std::string_view svg)
{
    const std::size_t root = svg.find("<svg");
    if (root == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t end = svg.find('>', root);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<int> width;
    std::optional<int> height;
    std::string_view tag = svg.substr(root + 4, end - root - 4);
    std::size_t at = 0;
    while (at < tag.size()) {
        if (!IsNameChar(tag[at])) {
            ++at;
            continue;
        }
        const std::size_t nameStart = at;
        while (at < tag.size() && IsNameChar(tag[at])) {
            ++at;
        }
        const std::string_view name = tag.substr(nameStart, at - nameStart);
        while (at < tag.size() && std::isspace(static_cast<unsigned char>(tag[at])) != 0) {
            ++at;
        }
        if (at >= tag.size() || tag[at] != '=') {
            continue;
        }
        ++at;
        while (at < tag.size() && std::isspace(static_cast<unsigned char>(tag[at])) != 0) {
            ++at;
        }
        if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\'')) {
            return std::nullopt;
        }
        const char quote = tag[at++];
        const std::size_t close = tag.find(quote, at);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view value = tag.substr(at, close - at);
        at = close + 1;
        if (name == "width") {
            width = WholePixels(value);
            if (!width) {
                return std::nullopt;
            }
        } else if (name == "height") {
            height = WholePixels(value);
            if (!height) {
                return std::nullopt;
            }
        }
    }
    if (!width || !height) {
        return std::nullopt;
    }
    return std::pair(*width, *height);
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
    if (entry.info.svg) {
        auto text = ReadFile(*path);
        if (!text) {
            Console::LogError("picture \"" + name + "\" (" + path->string() + ") cannot be read");
            return entry;
        }
        // Rasterising a picture at its own size only to learn that size was most of a new scene's first
        // frame; a document that states it in whole pixels is taken at its word.
        if (auto declared = DeclaredSvgSize(*text)) {
            entry.info.width = declared->first;
            entry.info.height = declared->second;
        } else {
            SurfacePtr native = RasterizeSvg(*text, 0);
            if (!native) {
                Console::LogError("picture \"" + name + "\" (" + path->string() + ") cannot be read: " + IMG_GetError());
                return entry;
            }
            entry.info.width = native->w;
            entry.info.height = native->h;
        }
        entry.svgText = std::move(*text);
    } else {
        SurfacePtr surface(IMG_Load(path->string().c_str()));
        if (!surface) {
            Console::LogError("picture \"" + name + "\" (" + path->string() + ") cannot be read: " + IMG_GetError());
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
            if (!surface) {
                ++_decodes;  // its texture was dropped with its renderer
                surface = std::shared_ptr<SDL_Surface>(IMG_Load(entry.info.path.string().c_str()), SDL_FreeSurface);
            }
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
    SurfacePtr surface;
    if (IsSvg(path)) {
        auto text = ReadFile(path);
        if (!text) {
            return std::nullopt;
        }
        if (auto declared = DeclaredSvgSize(*text)) {
            return Vector2{static_cast<float>(declared->first), static_cast<float>(declared->second)};
        }
        surface = RasterizeSvg(*text, 0);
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
