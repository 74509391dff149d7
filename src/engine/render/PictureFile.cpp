/*
 * Decides whether a PNG or SVG may be decoded, and at what size, from its raw bytes. A file on
 * disk is first judged by its type and length, then read whole and handed to the check on bytes,
 * which reads a PNG's header or the first svg tag of a document. The first rule that fails ends
 * the work with a sentence in `problem`, and width and height are then still 0. The SVG helpers
 * share no state and pass views into the caller's text, so that text must outlive them.
 */
#include "engine/render/PictureFile.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>
#include <vector>

namespace Engine::Render {

namespace {

using Attributes = std::vector<std::pair<std::string_view, std::string_view>>;

// The cast matters: passing a negative char, such as a byte of UTF-8 text where char is signed, to
// the cctype functions is undefined.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == ':'; }

std::string_view Trim(std::string_view v)
{
    while (!v.empty() && IsSpace(v.front())) {
        v.remove_prefix(1);
    }
    while (!v.empty() && IsSpace(v.back())) {
        v.remove_suffix(1);
    }
    return v;
}

// Where the document's svg elements start, found as the rasteriser finds elements: "<!" and "<?" run to
// the next ">" (so an svg inside a comment is none), every other "<" opens a tag.
std::vector<std::size_t> SvgElements(std::string_view svg)
{
    std::vector<std::size_t> starts;
    // After a skipped "<!" or "<?" part `at` stands on its ">", so the search resumes behind it.
    for (std::size_t at = svg.find('<'); at != std::string_view::npos; at = svg.find('<', at + 1)) {
        if (at + 1 < svg.size() && (svg[at + 1] == '!' || svg[at + 1] == '?')) {
            at = svg.find('>', at);
            if (at == std::string_view::npos) {
                // An unclosed comment or declaration swallows the rest of the text; elements found
                // before it still count.
                break;
            }
        } else if (svg.substr(at + 1, 3) == "svg" && (at + 4 >= svg.size() || !IsNameChar(svg[at + 4]))) {
            // The name must end after "svg": "<svg>" and "<svg " count, "<svgx" and "<svg:g" do
            // not, and "</svg>" fails on its slash.
            starts.push_back(at);
        }
    }
    return starts;
}

// The attributes of the document's first svg element; nullopt when there is none or its quoting is broken.
std::optional<Attributes> RootAttributes(std::string_view svg)
{
    const std::vector<std::size_t> elements = SvgElements(svg);
    if (elements.empty()) {
        return std::nullopt;
    }
    const std::size_t root = elements.front();
    // The tag ends at the first ">", whether quoted or not.
    const std::size_t end = svg.find('>', root);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    Attributes attributes;
    // Skips the four characters of "<svg". In `<svg a="1">` the ">" is at 10, so 10 - 0 - 4 = 6
    // characters remain. The length cannot go below 0, because the ">" comes after the name.
    const std::string_view tag = svg.substr(root + 4, end - root - 4);
    std::size_t at = 0;
    while (at < tag.size()) {
        // Spaces, a closing slash and stray characters between attributes are stepped over.
        if (!IsNameChar(tag[at])) {
            ++at;
            continue;
        }
        const std::size_t nameStart = at;
        while (at < tag.size() && IsNameChar(tag[at])) {
            ++at;
        }
        const std::string_view name = tag.substr(nameStart, at - nameStart);
        while (at < tag.size() && IsSpace(tag[at])) {
            ++at;
        }
        // A name without a value is dropped; `at` is already past it, so the loop goes on with
        // what follows.
        if (at >= tag.size() || tag[at] != '=') {
            continue;
        }
        ++at;
        while (at < tag.size() && IsSpace(tag[at])) {
            ++at;
        }
        if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\'')) {
            return std::nullopt;
        }
        // Only the same kind of quote closes the value, so an apostrophe may stand inside double
        // quotes.
        const char quote = tag[at++];
        const std::size_t close = tag.find(quote, at);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        attributes.emplace_back(name, tag.substr(at, close - at));
        at = close + 1;
    }
    return attributes;
}

// The last value of an attribute, as the rasteriser takes it.
std::optional<std::string_view> Attribute(const Attributes& attributes, std::string_view name)
{
    std::optional<std::string_view> value;
    for (const auto& [key, text] : attributes) {
        if (key == name) {
            value = text;
        }
    }
    return value;
}

// A whole number of pixels ("920", "920px", "64.0"); anything else (other units, percentages, fractions) is
// not one.
std::optional<int> WholePixels(std::string_view value)
{
    value = Trim(value);
    if (value.ends_with("px")) {
        value = Trim(value.substr(0, value.size() - 2));
    }
    std::size_t digits = 0;
    while (digits < value.size() && std::isdigit(static_cast<unsigned char>(value[digits])) != 0) {
        ++digits;
    }
    // Five digits at most keep the sum below well inside an int. A longer number is no whole size
    // here, but SvgDocumentSize can still read it and let the side limit refuse it.
    if (digits == 0 || digits > 5) {
        return std::nullopt;
    }
    std::string_view rest = value.substr(digits);
    // "64.0" leaves ".0" and "64." leaves "."; both pass, since nothing but zeros follows the
    // point. "64.5" stops at the 5.
    if (!rest.empty() && (rest.front() != '.' || rest.find_first_not_of('0', 1) != std::string_view::npos)) {
        return std::nullopt;
    }
    int pixels = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        pixels = pixels * 10 + (value[i] - '0');
    }
    return pixels > 0 ? std::optional(pixels) : std::nullopt;
}

// A number at the start of `text` the way the rasteriser reads one: an exponent only when digits follow
// its "e", so that "2em" is 2 in em.
std::optional<double> LeadingNumber(std::string_view& text)
{
    std::size_t end = 0;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) {
        ++end;
    }
    const std::size_t digitsFrom = end;
    // Points are gathered without counting them; "1.2.3" is turned down later, when from_chars
    // stops at the second one.
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) != 0 || text[end] == '.')) {
        ++end;
    }
    if (end == digitsFrom) {
        return std::nullopt;
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        // "1e3px" moves `end` past the 3 and gives 1000 with "px" left. In "2em" an "m" follows
        // the "e", so `end` stays at 1 and "em" is left.
        if (exponent < text.size() && std::isdigit(static_cast<unsigned char>(text[exponent])) != 0) {
            end = exponent;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) {
                ++end;
            }
        }
    }
    double value = 0;
    // from_chars takes a minus sign but no plus, so a leading plus is stepped over. `text` is not
    // empty here, as at least one digit or point was found.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const auto [ptr, error] = std::from_chars(first, text.data() + end, value);
    // Fails unless the whole gathered range was one number; a value out of range, such as "1e999",
    // fails too.
    if (error != std::errc() || ptr != text.data() + end || !std::isfinite(value)) {
        return std::nullopt;
    }
    text.remove_prefix(end);
    return value;
}

// A length in pixels at 96 per inch. 0 for a percentage (the rasteriser then takes the viewBox); nullopt
// for font-relative units and text that is no length, which leave the size to the shapes.
std::optional<double> LengthInPixels(std::string_view text)
{
    text = Trim(text);
    const std::optional<double> number = LeadingNumber(text);
    if (!number) {
        return std::nullopt;
    }
    struct Unit {
        std::string_view name;
        double pixels;
    };
    // Pixels per unit: "72pt" is 72 * 96 / 72 = 96, as is "1in". No name begins another, so their
    // order is free.
    static constexpr Unit kUnits[] = {{"px", 1.0},        {"pt", 96.0 / 72.0}, {"pc", 96.0 / 6.0}, {"mm", 96.0 / 25.4},
                                      {"cm", 96.0 / 2.54}, {"in", 96.0},        {"%", 0.0}};
    for (const Unit& unit : kUnits) {
        if (text.starts_with(unit.name)) {
            return *number * unit.pixels;
        }
    }
    if (text.starts_with("em") || text.starts_with("ex")) {
        return std::nullopt;
    }
    return *number;  // user units are pixels
}

// The width and height of a viewBox ("0 0 30 20", commas allowed).
std::optional<std::pair<double, double>> ViewBoxSize(std::string_view text)
{
    // All four numbers must be there, though the first two, the origin, are only read to get past
    // them. Each LeadingNumber call moves `text` on to the next.
    double values[4];
    for (double& value : values) {
        while (!text.empty() && (IsSpace(text.front()) || text.front() == ',')) {
            text.remove_prefix(1);
        }
        const std::optional<double> number = LeadingNumber(text);
        if (!number) {
            return std::nullopt;
        }
        value = *number;
    }
    return std::pair(values[2], values[3]);
}

// Six significant digits keep the message short even when a document declares an enormous size.
std::string Pixels(double value) { return fmt::format("{:g}", value); }

std::string Megabytes(std::uintmax_t bytes) { return fmt::format("{} MB", bytes >> 20); }

} // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> PngHeaderSize(std::string_view bytes)
{
    // The signature, then the header chunk: its length (13), "IHDR", the width and the height, big-endian.
    static constexpr std::string_view kStart("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // 24 bytes are the 16 compared here plus two words of four, so the reads at 16 and 20 stay
    // inside the text.
    if (bytes.size() < 24 || bytes.substr(0, kStart.size()) != kStart) {
        return std::nullopt;
    }
    auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // The highest byte comes first: 00 00 01 00 gives 256. Without the cast a byte of 0x80
            // or more could be negative and spoil the bits above it.
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        }
        return value;
    };
    return std::pair(word(16), word(20));
}

std::optional<std::pair<double, double>> SvgDocumentSize(std::string_view svg)
{
    const std::optional<Attributes> attributes = RootAttributes(svg);
    if (!attributes) {
        return std::nullopt;
    }
    // 0 means "take it from the viewBox" and covers a missing attribute, a percentage and a stated
    // 0.
    double width = 0;
    double height = 0;
    if (auto text = Attribute(*attributes, "width")) {
        const auto pixels = LengthInPixels(*text);
        // A length that is present but cannot be turned into pixels ends the search, even if a
        // viewBox is there.
        if (!pixels) {
            return std::nullopt;
        }
        width = *pixels;
    }
    if (auto text = Attribute(*attributes, "height")) {
        const auto pixels = LengthInPixels(*text);
        if (!pixels) {
            return std::nullopt;
        }
        height = *pixels;
    }
    if (width == 0 || height == 0) {
        const auto text = Attribute(*attributes, "viewBox");
        const auto box = text ? ViewBoxSize(*text) : std::nullopt;
        if (!box) {
            return std::nullopt;
        }
        // Each side is filled in by itself, without keeping proportions: a width of "50%", a
        // height of "40" and a viewBox of "0 0 30 20" give 30 x 40.
        width = width == 0 ? box->first : width;
        height = height == 0 ? box->second : height;
    }
    // As floats, which the rasteriser reads: a size that is 0 there leaves it to the shapes. (Above 1 the
    // value is positive as a float too, and may be too large to cast.)
    auto positive = [](double v) { return v > 1 || (v > 0 && static_cast<float>(v) > 0); };
    // Negative sizes end here as well; they are not 0, so the viewBox did not replace them.
    if (!positive(width) || !positive(height)) {
        return std::nullopt;
    }
    return std::pair(width, height);
}

std::optional<std::pair<int, int>> SvgWholePixelSize(std::string_view svg)
{
    const std::optional<Attributes> attributes = RootAttributes(svg);
    if (!attributes) {
        return std::nullopt;
    }
    const auto widthText = Attribute(*attributes, "width");
    const auto heightText = Attribute(*attributes, "height");
    const auto width = widthText ? WholePixels(*widthText) : std::nullopt;
    const auto height = heightText ? WholePixels(*heightText) : std::nullopt;
    // One fractional or missing side rejects the pair, and the caller then turns to
    // SvgDocumentSize.
    if (!width || !height) {
        return std::nullopt;
    }
    return std::pair(*width, *height);
}

// Takes over the bytes and keeps them in the result even when the picture is refused, so callers
// must look at `problem` before decoding. Checks run from cheap to dear, and the byte limit comes
// first because it bounds the work of the later scans.
PictureFile InspectPicture(std::string bytes, bool svg)
{
    PictureFile file;
    file.bytes = std::move(bytes);
    const std::uintmax_t maxBytes = svg ? PictureLimits::kMaxSvgBytes : PictureLimits::kMaxPngBytes;
    if (file.bytes.size() > maxBytes) {
        file.problem = fmt::format("the file holds {} bytes, more than the {} a picture may have", file.bytes.size(),
                                   Megabytes(maxBytes));
        return file;
    }
    double width = 0;
    double height = 0;
    if (svg) {
        // Closing tags and comments count too: "<svg><g></g></svg>" has 4. The byte limit above
        // keeps the count within an int.
        file.svgTags = static_cast<int>(std::count(file.bytes.begin(), file.bytes.end(), '<'));
        if (file.svgTags > PictureLimits::kMaxSvgTags) {
            file.problem = fmt::format("the document has {} tags, more than the {} a picture may have", file.svgTags,
                                       PictureLimits::kMaxSvgTags);
            return file;
        }
        // The rasteriser takes its size from the last svg element and draws no nested viewport, so only
        // documents of one are ours.
        if (const std::size_t elements = SvgElements(file.bytes).size(); elements != 1) {
            file.problem = elements == 0 ? "the file is not an SVG document"
                                         : fmt::format("the document has {} svg elements; a picture has one", elements);
            return file;
        }
        if (auto whole = SvgWholePixelSize(file.bytes)) {
            width = whole->first;
            height = whole->second;
        } else if (auto size = SvgDocumentSize(file.bytes)) {
            width = size->first;
            height = size->second;
        } else {
            file.problem = "the document states no size (its root needs a width and height, or a viewBox)";
            return file;
        }
    } else {
        const auto header = PngHeaderSize(file.bytes);
        if (!header) {
            file.problem = "the file is not a PNG picture";
            return file;
        }
        // A double holds any 32-bit value exactly, so a huge side reaches the limit check
        // unwrapped.
        width = header->first;
        height = header->second;
        if (width == 0 || height == 0) {
            file.problem = "its header states no size";
            return file;
        }
    }
    // Must come before the casts below, since casting a double beyond int's range is undefined. A
    // side of exactly 4096 passes, 4096.5 does not, so rounding up cannot exceed the limit.
    if (width > PictureLimits::kMaxSide || height > PictureLimits::kMaxSide) {
        file.problem = fmt::format("it declares {} x {} pixels, more than the {} x {} a picture may have", Pixels(width),
                                   Pixels(height), PictureLimits::kMaxSide, PictureLimits::kMaxSide);
        return file;
    }
    // A width of 10 mm is about 37.8 pixels and becomes 38; one of 0.3 becomes 1.
    file.width = std::max(1, static_cast<int>(std::ceil(width)));
    file.height = std::max(1, static_cast<int>(std::ceil(height)));
    return file;
}

PictureFile ReadPictureFile(const std::filesystem::path& path, bool svg)
{
    PictureFile refused;
    std::error_code error;
    // The overloads that take an error code report failure without throwing. A missing path and a
    // directory both end here.
    if (!std::filesystem::is_regular_file(path, error)) {
        refused.problem = "it is not a file";
        return refused;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    const std::uintmax_t maxBytes = svg ? PictureLimits::kMaxSvgBytes : PictureLimits::kMaxPngBytes;
    // Tested before the size is: on failure file_size returns the largest possible value, which
    // would be reported as a file that is too large.
    if (error) {
        refused.problem = "its size cannot be read: " + error.message();
        return refused;
    }
    if (size > maxBytes) {
        // Not read at all: the limit is there so that such a file costs nothing.
        refused.problem = fmt::format("the file holds {} bytes, more than the {} a picture may have", size,
                                      Megabytes(maxBytes));
        return refused;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A file that became shorter since its size was taken makes the read fail. An empty file reads
    // without error and is refused by InspectPicture.
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        refused.problem = "the file cannot be read";
        return refused;
    }
    return InspectPicture(std::move(bytes), svg);
}

} // namespace Engine::Render
