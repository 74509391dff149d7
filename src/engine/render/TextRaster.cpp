/*
 * Turns a text into one texture in two stages, layout and then drawing. The text is split into
 * runs, each with its own font and colour, and these are broken into lines of pieces measured in
 * pixels without drawing anything. Each piece is then rendered with SDL_ttf, the reach of the
 * glyphs is found, and all are merged into one surface that holds them. Pieces refer to their
 * run's style by index, so the style list must stay alive and in the same order from layout to
 * drawing.
 */
#include "engine/render/TextRaster.hpp"

#include "engine/render/Fonts.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/RichText.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Engine::Render {

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct Style {
    TTF_Font* font = nullptr;
    Color color;
};

// A stretch of one line in a single style. Its x counts from the start of the line, before
// alignment, and the style is an index into the list given to the layout.
struct Piece {
    std::string text;
    int style = 0;
    int x = 0;
    int width = 0;
};

// The ascent and skip are the largest among the fonts placed on the line; a skip of 0 marks a line
// that has no font metrics yet.
struct Line {
    std::vector<Piece> pieces;
    int width = 0;
    int ascent = 0;
    int skip = 0;
};

int Measure(TTF_Font* font, const std::string& text)
{
    int w = 0;
    int h = 0;
    if (text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) {
        return 0;
    }
    return w;
}

// Bytes in a UTF-8 sequence, told from its first byte: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3. A
// stray continuation byte counts as 1, so a caller still moves forward.
std::size_t CodePointLength(unsigned char lead)
{
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

// Greedy line breaker. Text is added run by run, the line being built grows in _line, and finished
// lines move to _lines. It keeps a reference to the styles, which must outlive it.
class Layout {
public:
    Layout(const std::vector<Style>& styles, int wrapWidth, TTF_Font* baseFont)
        : _styles(styles), _wrap(wrapWidth), _baseFont(baseFont)
    {
    }

    // Splits the run into newlines, stretches of spaces and words, each handled whole. Other white
    // space, such as a tab, counts as part of a word.
    void AddText(const std::string& text, int style)
    {
        std::size_t i = 0;
        while (i < text.size()) {
            char c = text[i];
            if (c == '\n') {
                EndLine(style);
                // After an explicit newline, leading spaces are wanted and must not be dropped as
                // they are after a wrap.
                _afterWrap = false;
                ++i;
                continue;
            }
            std::size_t j = i;
            bool space = c == ' ';
            while (j < text.size() && text[j] != '\n' && (text[j] == ' ') == space) {
                ++j;
            }
            std::string token = text.substr(i, j - i);
            if (space) {
                AddSpace(token, style);
            } else {
                AddWord(token, style);
            }
            i = j;
        }
    }

    // Closes the line in progress and hands the lines over, so it is called once, at the end.
    // "a\n" gives one line, since the empty rest after the last newline adds none, while a layout
    // without text still gives one empty line.
    std::vector<Line> Finish()
    {
        if (!_line.pieces.empty() || _lines.empty()) {
            EndLine(-1);
        }
        return std::move(_lines);
    }

private:
    void AddSpace(const std::string& token, int style)
    {
        if (_afterWrap && _line.pieces.empty()) {
            return;  // a wrapped line does not start with the space it was broken at
        }
        Place(token, style, Measure(_styles[style].font, token));
    }

    void AddWord(const std::string& token, int style)
    {
        int width = Measure(_styles[style].font, token);
        // With a wrap of 100, a line at 80 and a word of 30, 110 is too wide and the word moves
        // down. A line holding nothing but spaces is not wrapped, as that would leave an empty
        // line behind.
        if (_wrap > 0 && _line.width + width > _wrap && HasInk()) {
            Wrap(style);
        }
        // A word wider than the whole limit is split, but only from the start of a line.
        if (_wrap > 0 && width > _wrap && _line.width == 0) {
            BreakLongWord(token, style);
            return;
        }
        Place(token, style, width);
        _afterWrap = false;
    }

    // Grows a chunk one code point at a time and places it just before it would exceed the limit.
    // The first code point of a chunk is accepted whatever its width, so a very narrow limit still
    // makes progress.
    void BreakLongWord(const std::string& token, int style)
    {
        std::string chunk;
        std::size_t i = 0;
        while (i < token.size()) {
            // The limit to the remaining bytes keeps a sequence cut off at the end of the text
            // from moving past it.
            std::size_t n = std::min(CodePointLength(static_cast<unsigned char>(token[i])), token.size() - i);
            std::string next = chunk + token.substr(i, n);
            if (!chunk.empty() && Measure(_styles[style].font, next) > _wrap) {
                Place(chunk, style, Measure(_styles[style].font, chunk));
                Wrap(style);
                chunk = token.substr(i, n);
            } else {
                chunk = std::move(next);
            }
            i += n;
        }
        if (!chunk.empty()) {
            Place(chunk, style, Measure(_styles[style].font, chunk));
            _afterWrap = false;
        }
    }

    bool HasInk() const
    {
        return std::any_of(_line.pieces.begin(), _line.pieces.end(), [](const Piece& p) {
            return p.text.find_first_not_of(' ') != std::string::npos;
        });
    }

    void Wrap(int style)
    {
        // Pieces made of spaces alone at the break are taken off together with their width, so
        // they do not shift a centred or right-aligned line.
        while (!_line.pieces.empty() && _line.pieces.back().text.find_first_not_of(' ') == std::string::npos) {
            _line.width -= _line.pieces.back().width;
            _line.pieces.pop_back();
        }
        EndLine(style);
        _afterWrap = true;
    }

    void Place(const std::string& text, int style, int width)
    {
        TTF_Font* font = _styles[style].font;
        // Text in the same style joins the previous piece, so SDL_ttf renders it in one go. A new
        // style starts a new piece at the current line width.
        if (!_line.pieces.empty() && _line.pieces.back().style == style) {
            _line.pieces.back().text += text;
            _line.pieces.back().width += width;
        } else {
            _line.pieces.push_back({text, style, _line.width, width});
        }
        _line.width += width;
        _line.ascent = std::max(_line.ascent, TTF_FontAscent(font));
        _line.skip = std::max(_line.skip, TTF_FontLineSkip(font));
    }

    void EndLine(int style)
    {
        // A line without pieces still needs a height: it takes that of the style that ended it, or
        // of the base font when the style is -1.
        if (_line.skip == 0) {
            TTF_Font* font = style >= 0 ? _styles[style].font : _baseFont;
            _line.ascent = TTF_FontAscent(font);
            _line.skip = TTF_FontLineSkip(font);
        }
        _lines.push_back(std::move(_line));
        _line = Line{};
    }

    const std::vector<Style>& _styles;
    int _wrap;
    TTF_Font* _baseFont;
    Line _line;
    std::vector<Line> _lines;
    bool _afterWrap = false;
};

// Copies the glyph coverage of `src` into `dst` at (x, y), keeping the stronger of the two where pieces
// overlap (an italic overhang next to the following piece).
void Merge(SDL_Surface* dst, SDL_Surface* src, int x, int y, float alpha)
{
    SDL_LockSurface(src);
    for (int row = 0; row < src->h; ++row) {
        int ty = y + row;
        if (ty < 0 || ty >= dst->h) {
            continue;
        }
        auto* from = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + row * src->pitch);
        auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + ty * dst->pitch);
        for (int col = 0; col < src->w; ++col) {
            int tx = x + col;
            if (tx < 0 || tx >= dst->w) {
                continue;
            }
            Uint32 pixel = from[col];
            // The piece's opacity scales its coverage: 200 at an alpha of 0.5 becomes 100. The
            // colour bits stay as they are, because alpha is straight.
            auto a = static_cast<Uint32>(std::lround(static_cast<float>(pixel >> 24) * alpha));
            if (a > (to[tx] >> 24)) {
                to[tx] = (a << 24) | (pixel & 0x00FFFFFFu);
            }
        }
    }
    SDL_UnlockSurface(src);
}

} // namespace

TextPicture RasterizeText(RenderContext& context, const TextSettings& settings)
{
    TextPicture picture;
    if (settings.text.empty()) {
        return picture;
    }
    std::vector<TextRun> runs;
    if (settings.rich) {
        runs = ParseRichText(settings.text);
    } else {
        runs.push_back(TextRun{settings.text});
    }
    // Font units to whole pixels: size 36 at 1.5 pixels per unit gives 54.
    auto pixels = [&](float size) { return static_cast<int>(std::lround(size * settings.pixelsPerUnit)); };
    TTF_Font* baseFont = context.GetFonts().Get(settings.bold, settings.italic, pixels(settings.fontSize));
    if (baseFont == nullptr) {
        return picture;
    }
    std::vector<Style> styles;
    for (const TextRun& run : runs) {
        TTF_Font* font = context.GetFonts().Get(settings.bold || run.bold, settings.italic || run.italic,
                                                pixels(run.size.value_or(settings.fontSize)));
        Color color = run.color.value_or(settings.color);
        // A run without a colour of its own is made opaque here; a colour set by the run keeps its
        // alpha, which ends up in the pixels.
        if (!run.color) {
            color.a = 1;
        }
        // There is one style per run, in the same order, because the run's index serves as its
        // style index below. A run whose font is missing falls back to the base font.
        styles.push_back({font != nullptr ? font : baseFont, color});
    }
    Layout layout(styles, settings.wrapWidth, baseFont);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        layout.AddText(runs[i].text, static_cast<int>(i));
    }
    std::vector<Line> lines = layout.Finish();

    struct Rendered {
        SurfacePtr surface;
        int x;
        int y;
        float alpha;
    };
    // Pieces are rendered before the target exists, since its size depends on how far their
    // surfaces reach.
    std::vector<Rendered> rendered;
    int blockWidth = 0;
    for (const Line& line : lines) {
        blockWidth = std::max(blockWidth, line.width);
    }
    int top = 0;
    int extentX = blockWidth;
    int extentY = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        int lineX = settings.align == TextAlign::Left     ? 0
                    : settings.align == TextAlign::Center ? (blockWidth - line.width) / 2
                                                          : blockWidth - line.width;
        for (const Piece& piece : line.pieces) {
            const Style& style = styles[piece.style];
            auto toByte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            SDL_Color fg{toByte(style.color.r), toByte(style.color.g), toByte(style.color.b), 255};
            SurfacePtr surface(TTF_RenderUTF8_Blended(style.font, piece.text.c_str(), fg));
            if (!surface) {
                // A piece that cannot be rendered is left out, while its room in the line remains.
                continue;
            }
            if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
                surface.reset(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0));
                if (!surface) {
                    continue;
                }
            }
            int x = lineX + piece.x;
            // Puts pieces of different sizes on one baseline: with a line ascent of 40, a piece
            // whose font has an ascent of 25 starts 15 pixels lower.
            int y = top + line.ascent - TTF_FontAscent(style.font);
            extentX = std::max(extentX, x + surface->w);
            extentY = std::max(extentY, y + surface->h);
            rendered.push_back({std::move(surface), x, y, std::clamp(style.color.a, 0.0f, 1.0f)});
        }
        bool last = l + 1 == lines.size();
        // Line spacing applies between lines and not after the last: two lines of 40 at a spacing
        // of 1.5 take 60 + 40 = 100 pixels.
        top += last ? line.skip : static_cast<int>(std::lround(static_cast<float>(line.skip) * settings.lineSpacing));
    }
    // Set before the early returns below, so the block's size is known even when no texture comes
    // out.
    picture.layoutWidth = blockWidth;
    picture.height = std::max(top, 1);
    if (rendered.empty()) {
        return picture;
    }
    SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, std::max(extentX, 1), std::max(extentY, picture.height), 32,
                                                     SDL_PIXELFORMAT_ARGB8888));
    if (!target) {
        return picture;
    }
    SDL_FillRect(target.get(), nullptr, 0);
    SDL_LockSurface(target.get());
    for (const Rendered& piece : rendered) {
        Merge(target.get(), piece.surface.get(), piece.x, piece.y, piece.alpha);
    }
    SDL_UnlockSurface(target.get());
    picture.texture = context.CreateTexture(target.get());
    ++context.Stats().textRasterizations;
    return picture;
}

} // namespace Engine::Render
