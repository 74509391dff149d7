/*
 * Puts numbered, captioned pictures on one PNG. The pictures are all loaded and shrunk first,
 * because the largest tile sets the size of every cell and of the caption window. A headless
 * engine runtime then renders one caption after another, and each is copied onto the sheet above
 * its tile. A failure ends the work with a reason, except for a caption that yields no image.
 */
#include "robot/ContactSheet.hpp"

#include "engine/render/Window.hpp"
#include "engine/runtime/ObjectTemplate.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/Presentation.hpp"

#include <algorithm>
#include <memory>

namespace E2E {

namespace {

using Engine::Render::FrameImage;
using Engine::Render::Rgba8;

// The same colour as the caption band's #1e1e1e in the template below (hex 1e is 30), so captions
// blend into the sheet. Change both together.
constexpr Rgba8 kBackground{30, 30, 30, 255};

std::string CaptionTemplate(int width, int height)
{
    return R"({"name": "Caption", "components": [{"type": "Canvas"},
    {"type": "CanvasScaler", "referenceResolution": [)" + std::to_string(width) + ", " + std::to_string(height) +
           R"(], "matchWidthOrHeight": 0.5}],
  "children": [{"name": "Band", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
      "sizeDelta": [0, 0]}, {"type": "Image", "color": "#1e1e1eff"}],
    "children": [{"name": "Text", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
      "sizeDelta": [-10, 0]}, {"type": "Label", "text": "", "fontSize": 15, "bold": true, "wrap": true,
      "align": "left", "color": "#ffffff"}]}]}]})";
}

/// Draws captions as the game draws its labels, in a headless window of one caption's size.
class CaptionPainter {
public:
    CaptionPainter(const std::filesystem::path& assets, int width, int height)
    {
        Engine::RuntimeSettings settings;
        settings.assetRoots = {assets};
        _runtime = std::make_unique<Engine::Runtime>(settings);
        Engine::UI::PresentationSettings presentation;
        presentation.headless = true;
        presentation.width = width;
        presentation.height = height;
        Engine::UI::AddPresentation(*_runtime, presentation);
        Engine::ObjectRef caption =
            _runtime->Instantiate(Engine::ObjectTemplate::Parse(CaptionTemplate(width, height), "Caption"));
        _label = caption->GetComponentInChildren<Engine::UI::Label>();
    }

    // One label is reused for all captions. The text is set, one frame is run with no time passing
    // so that it gets drawn, and that frame is read back. Without a label in the template there is
    // nothing to draw and the result is empty.
    std::optional<FrameImage> Paint(const std::string& text)
    {
        if (_label == nullptr) {
            return std::nullopt;
        }
        _label->SetText(text);
        _runtime->RunFrames(1, 0.0);
        return _runtime->GetSystem<Engine::Render::Window>()->LastFrame();
    }

private:
    std::unique_ptr<Engine::Runtime> _runtime;
    // Belongs to the object tree inside the runtime, so it may be used only while the runtime
    // lives.
    Engine::UI::Label* _label = nullptr;
};

// Does no clipping of its own; the caller must choose a place where the whole picture fits.
void Paste(FrameImage& sheet, const FrameImage& picture, int left, int top)
{
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            sheet.Set(left + x, top + y, picture.At(x, y));
        }
    }
}

} // namespace

FrameImage Shrink(const FrameImage& picture, int scale)
{
    // Keeps a scale of 0 or less from reaching the divisions below.
    scale = std::max(scale, 1);
    // The division rounds down, so pixels beyond the last full block are dropped: 1000 pixels at
    // scale 3 give 333, and the last column is left out.
    FrameImage small(picture.Width() / scale, picture.Height() / scale);
    const int block = scale * scale;
    for (int y = 0; y < small.Height(); ++y) {
        for (int x = 0; x < small.Width(); ++x) {
            int r = 0;
            int g = 0;
            int b = 0;
            int a = 0;
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    const Rgba8 pixel = picture.At(x * scale + dx, y * scale + dy);
                    r += pixel.r;
                    g += pixel.g;
                    b += pixel.b;
                    a += pixel.a;
                }
            }
            // The averages round down too: a block with the values 10, 10, 10 and 11 sums to 41
            // and gives 10.
            small.Set(x, y, {static_cast<std::uint8_t>(r / block), static_cast<std::uint8_t>(g / block),
                             static_cast<std::uint8_t>(b / block), static_cast<std::uint8_t>(a / block)});
        }
    }
    return small;
}

bool MakeContactSheet(const std::vector<Picture>& pictures, const std::filesystem::path& out,
                      const std::filesystem::path& assets, std::string* error, const SheetLayout& layout)
{
    auto fail = [error](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    if (pictures.empty()) {
        return fail("there are no pictures to put on a sheet");
    }
    std::vector<FrameImage> tiles;
    int tileWidth = 0;
    int tileHeight = 0;
    for (const Picture& picture : pictures) {
        std::optional<FrameImage> read = FrameImage::Load(picture.file);
        if (!read || read->Empty()) {
            return fail("cannot read the picture " + picture.file.string());
        }
        // The whole factor rounds down, so a tile can be wider than asked for: with a tile width
        // of 270, a 1080 pixel picture is divided by 4 to 270, and a 1000 pixel one by 3 to 333.
        // Narrower pictures keep their size.
        tiles.push_back(Shrink(*read, std::max(1, read->Width() / std::max(1, layout.tileWidth))));
        tileWidth = std::max(tileWidth, tiles.back().Width());
        tileHeight = std::max(tileHeight, tiles.back().Height());
    }
    // Fewer pictures than columns make a narrower sheet, and a layout with 0 columns still gets
    // one, which keeps the divisions below valid.
    const int columns = std::max(1, std::min(layout.columns, static_cast<int>(tiles.size())));
    // Rounds up so that a part-filled last row counts: 13 tiles in 6 columns give (13 + 5) / 6 = 3
    // rows.
    const int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
    const int cellHeight = layout.captionHeight + tileHeight;
    // One gap goes before the first cell and one after each, so 6 columns of 270 with gaps of 8
    // need 8 + 6 * 278 = 1676 pixels.
    FrameImage sheet(layout.gap + columns * (tileWidth + layout.gap), layout.gap + rows * (cellHeight + layout.gap),
                     kBackground);
    std::unique_ptr<CaptionPainter> painter;
    // The engine reports trouble by throwing, while callers of this function expect false and a
    // text.
    try {
        painter = std::make_unique<CaptionPainter>(assets, tileWidth, layout.captionHeight);
    } catch (const std::exception& why) {
        return fail(std::string("no headless renderer for the captions: ") + why.what());
    }
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // Cells fill row by row. With 6 columns, index 7 lands in column 1 of row 1, whose left
        // edge is 8 + 278 = 286 at the default gap and 270 pixel tiles.
        const int left = layout.gap + static_cast<int>(i % columns) * (tileWidth + layout.gap);
        const int top = layout.gap + static_cast<int>(i / columns) * (cellHeight + layout.gap);
        const std::optional<FrameImage> caption = painter->Paint(std::to_string(i + 1) + ". " + pictures[i].caption);
        if (caption) {
            Paste(sheet, *caption, left, top);
        }
        Paste(sheet, tiles[i], left, top + layout.captionHeight);
    }
    std::string why;
    if (!sheet.SavePng(out, &why)) {
        return fail("cannot write " + out.string() + ": " + why);
    }
    return true;
}

} // namespace E2E
