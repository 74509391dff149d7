/*
 * Decodes an X window dump held in memory into an opaque RGBA picture. ReadXwd decodes the header
 * words, rejects layouts it cannot handle, checks that the pixel rows lie inside the file, and
 * then has Channel scale the colours by the header's masks.
 */
#include "common/display/XwdImage.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace TestDisplay {

namespace {

// The file header is 25 big-endian 32-bit words, followed by the window name, the colour table and the
// pixel rows.
enum Field {
    // The enumerators are word positions in the header, so their order must not change. The words
    // after kColourCount are not used.
    kHeaderSize, kFileVersion, kPixmapFormat, kPixmapDepth, kPixmapWidth, kPixmapHeight, kXOffset, kByteOrder,
    kBitmapUnit, kBitmapBitOrder, kBitmapPad, kBitsPerPixel, kBytesPerLine, kVisualClass, kRedMask, kGreenMask,
    kBlueMask, kBitsPerRgb, kColormapEntries, kColourCount, kFieldCount = 25
};
constexpr std::uint32_t kZPixmap = 2;
constexpr std::uint32_t kTrueColor = 4;
constexpr std::uint32_t kDirectColor = 5;
constexpr std::size_t kColourEntrySize = 12;

std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask)
{
    // Without this, an empty mask would lead to a shift by 32 bits and a division by zero.
    if (mask == 0) {
        return 0;
    }
    std::uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    std::uint32_t max = mask >> std::countr_zero(mask);
    // Scales to 0..255 with rounding: value 16 under the five-bit mask 0xF800 gives (16 * 255 +
    // 15) / 31 = 132.
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
}

} // namespace

std::optional<Engine::Render::FrameImage> ReadXwd(const std::filesystem::path& file, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::optional<Engine::Render::FrameImage> {
        if (error != nullptr) {
            *error = file.string() + ": " + why;
        }
        return std::nullopt;
    };
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened yields no bytes and ends here too.
    if (bytes.size() < kFieldCount * 4) {
        return fail("too short for a window dump");
    }
    std::array<std::uint32_t, kFieldCount> h{};
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        h[i] = (std::uint32_t{bytes[i * 4]} << 24) | (std::uint32_t{bytes[i * 4 + 1]} << 16) |
               (std::uint32_t{bytes[i * 4 + 2]} << 8) | std::uint32_t{bytes[i * 4 + 3]};
    }
    if (h[kFileVersion] != 7 || h[kPixmapFormat] != kZPixmap) {
        return fail("not a version 7 ZPixmap dump");
    }
    if (h[kVisualClass] != kTrueColor && h[kVisualClass] != kDirectColor) {
        return fail("not a true-colour picture");
    }
    const std::uint32_t bpp = h[kBitsPerPixel];
    if (bpp != 24 && bpp != 32) {
        return fail("pixels of " + std::to_string(bpp) + " bits are not read");
    }
    const std::uint64_t width = h[kPixmapWidth];
    const std::uint64_t height = h[kPixmapHeight];
    // A header of 107 bytes, name included, and 256 colours put the first pixel at 107 + 256 * 12
    // = 3179. The 64-bit type keeps these sums from wrapping.
    const std::uint64_t start = std::uint64_t{h[kHeaderSize]} + std::uint64_t{h[kColourCount]} * kColourEntrySize;
    const std::uint64_t stride = h[kBytesPerLine];
    // The loops below index without further checks and rely on this test. Rows may be padded, so
    // the stride can exceed the pixel bytes.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || stride < width * (bpp / 8) ||
        start + stride * height > bytes.size()) {
        return fail("the pixel rows do not fit the file");
    }
    const bool lsbFirst = h[kByteOrder] == 0;
    const std::size_t bytesPerPixel = bpp / 8;
    Engine::Render::FrameImage image(static_cast<int>(width), static_cast<int>(height));
    for (std::uint64_t y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes.data() + start + y * stride;
        for (std::uint64_t x = 0; x < width; ++x) {
            const std::uint8_t* p = row + x * bytesPerPixel;
            std::uint32_t pixel = 0;
            for (std::size_t b = 0; b < bytesPerPixel; ++b) {
                // Bytes 11 22 33 00 become 0x00332211 with the least significant byte first, and
                // 0x11223300 otherwise.
                std::size_t shift = lsbFirst ? b * 8 : (bytesPerPixel - 1 - b) * 8;
                pixel |= std::uint32_t{p[b]} << shift;
            }
            image.Set(static_cast<int>(x), static_cast<int>(y),
                      {Channel(pixel, h[kRedMask]), Channel(pixel, h[kGreenMask]), Channel(pixel, h[kBlueMask]), 255});
        }
    }
    return image;
}

} // namespace TestDisplay
