/*
 * Keeps a picture as packed 32-bit pixels and converts it to and from picture files. Pack and At
 * define the channel order, which matches SDL's ARGB8888, so SavePng can lend the pixel buffer to
 * a surface and Load can copy converted rows straight in. Saving runs in two stages: the image
 * library encodes into EncodedBytes through a custom SDL stream, and only a complete encoding is
 * handed to WriteWholeFile. SDL objects are held by owning pointers, so early returns release
 * them.
 */
#include "engine/render/FrameImage.hpp"

#include "engine/runtime/WholeFile.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace Engine::Render {

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

/// Where the image library writes a PNG: memory, so that the file is written (and checked) in one piece.
struct EncodedBytes {
    std::string bytes;
    std::size_t position = 0;

    // SavePng puts the buffer's address in data1; the callbacks, being plain C functions without
    // an object, recover it here.
    static EncodedBytes& Of(SDL_RWops* stream) { return *static_cast<EncodedBytes*>(stream->hidden.unknown.data1); }

    static Sint64 SDLCALL Size(SDL_RWops* stream) { return static_cast<Sint64>(Of(stream).bytes.size()); }
    static Sint64 SDLCALL Seek(SDL_RWops* stream, Sint64 offset, int whence)
    {
        EncodedBytes& self = Of(stream);
        Sint64 base = whence == RW_SEEK_SET ? 0
                      : whence == RW_SEEK_CUR ? static_cast<Sint64>(self.position)
                                              : static_cast<Sint64>(self.bytes.size());
        // Compared against -base so that a negative target is refused before the sum is formed.
        // Seeking past the end is allowed: the next write's resize fills the gap with zeros.
        if (offset < -base) {
            return SDL_SetError("seek before the start of the PNG");
        }
        self.position = static_cast<std::size_t>(base + offset);
        return static_cast<Sint64>(self.position);
    }
    // The stream is write-only, so a read reports that nothing was read.
    static size_t SDLCALL Read(SDL_RWops*, void*, size_t, size_t) { return 0; }
    static size_t SDLCALL Write(SDL_RWops* stream, const void* data, size_t size, size_t count)
    {
        EncodedBytes& self = Of(stream);
        if (size == 0 || count == 0) {
            return 0;
        }
        // Without this test size * count could wrap around, and the buffer would grow by too
        // little for the data.
        if (count > SIZE_MAX / size) {
            SDL_SetError("PNG chunk too large");
            return 0;
        }
        std::size_t length = size * count;
        // A failed allocation becomes a short write with an SDL error, because an exception must
        // not unwind through the C encoder.
        try {
            // Grows only when the write passes the end; after a seek back, existing bytes are
            // overwritten in place and those behind them are kept.
            if (self.bytes.size() < self.position + length) {
                self.bytes.resize(self.position + length);
            }
        } catch (const std::bad_alloc&) {
            SDL_SetError("out of memory for the PNG");
            return 0;
        }
        std::memcpy(self.bytes.data() + self.position, data, length);
        self.position += length;
        return count;
    }
    // Nothing to release: the buffer belongs to SavePng, and StreamDeleter frees the stream
    // structure.
    static int SDLCALL Close(SDL_RWops*) { return 0; }
};

struct StreamDeleter {
    void operator()(SDL_RWops* stream) const { SDL_FreeRW(stream); }
};

// Alpha goes in the top byte, then red, green and blue: r 0x12, g 0x34, b 0x56, a 0xFF gives
// 0xFF123456. At undoes the same shifts, so the two must change together.
std::uint32_t Pack(Rgba8 c)
{
    return (std::uint32_t{c.a} << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | std::uint32_t{c.b};
}

} // namespace

// Negative sides become 0 before the pixel count is computed, which keeps the cast to size_t from
// producing a huge value. The pixel vector reads _width and _height, so they must stay declared
// ahead of it.
FrameImage::FrameImage(int width, int height, Rgba8 fill)
    : _width(width > 0 ? width : 0), _height(height > 0 ? height : 0),
      _pixels(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height), Pack(fill))
{
}

Rgba8 FrameImage::At(int x, int yFromTop) const
{
    if (x < 0 || yFromTop < 0 || x >= _width || yFromTop >= _height) {
        return {0, 0, 0, 0};
    }
    std::uint32_t p = _pixels[static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(_width) + static_cast<std::size_t>(x)];
    // Each cast keeps only the low eight bits, which drops the channels above the one shifted
    // down.
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p),
            static_cast<std::uint8_t>(p >> 24)};
}

Rgba8 FrameImage::AtScreenPoint(ScreenPoint point) const
{
    // Flips y: in an image 600 high, y = 0.5 reads row 599 and y = 599.5 reads row 0. Floor,
    // unlike a bare cast, sends -0.5 to -1, so a point just off the edge counts as outside.
    return At(static_cast<int>(std::floor(point.x)), _height - 1 - static_cast<int>(std::floor(point.y)));
}

void FrameImage::Set(int x, int yFromTop, Rgba8 color)
{
    // Writes outside the image are dropped silently, so callers may draw across its edges.
    if (x >= 0 && yFromTop >= 0 && x < _width && yFromTop < _height) {
        _pixels[static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(_width) + static_cast<std::size_t>(x)] = Pack(color);
    }
}

bool FrameImage::SavePng(const std::filesystem::path& path, std::string* error) const
{
    auto fail = [&](std::string why) {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return false;
    };
    if (Empty()) {
        return fail("the image is empty");
    }
    // The surface only borrows the pixels; IMG_SavePNG does not write to them.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(_pixels.data()), _width, _height,
                                                          32, _width * 4, SDL_PIXELFORMAT_ARGB8888));
    if (!surface) {
        return fail(SDL_GetError());
    }
    EncodedBytes encoded;
    std::unique_ptr<SDL_RWops, StreamDeleter> stream(SDL_AllocRW());
    if (!stream) {
        return fail(SDL_GetError());
    }
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->size = EncodedBytes::Size;
    stream->seek = EncodedBytes::Seek;
    stream->read = EncodedBytes::Read;
    stream->write = EncodedBytes::Write;
    stream->close = EncodedBytes::Close;
    // The stream only points at the local buffer, so the buffer has to outlive the encoding.
    stream->hidden.unknown.data1 = &encoded;
    // The final 0 tells the library not to close the stream, which the owning pointer frees.
    if (IMG_SavePNG_RW(surface.get(), stream.get(), 0) != 0) {
        return fail(std::string("the PNG cannot be made: ") + IMG_GetError());
    }
    // A full disk must fail the write, not leave an empty or cut picture behind.
    std::string why;
    if (!WriteWholeFile(path, encoded.bytes, why)) {
        return fail(why);
    }
    return true;
}

std::optional<FrameImage> FrameImage::Load(const std::filesystem::path& path)
{
    SurfacePtr loaded(IMG_Load(path.string().c_str()));
    if (!loaded) {
        return std::nullopt;
    }
    // Files decode to various pixel formats; converting first gives the layout Pack produces, so
    // pixels can be copied as whole values.
    SurfacePtr surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!surface) {
        return std::nullopt;
    }
    FrameImage image(surface->w, surface->h);
    SDL_LockSurface(surface.get());
    for (int y = 0; y < surface->h; ++y) {
        // Rows are found by pitch, which counts bytes and may include padding beyond w * 4, so the
        // picture is copied row by row into the unpadded vector.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        std::copy(row, row + surface->w, image._pixels.begin() + static_cast<std::ptrdiff_t>(y) * surface->w);
    }
    SDL_UnlockSurface(surface.get());
    return image;
}

} // namespace Engine::Render
