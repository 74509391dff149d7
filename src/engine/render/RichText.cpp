/*
 * Turns marked-up text into styled runs in one pass from left to right. The parser's state is the
 * set of open styles: depths for bold and italic, stacks for colours and sizes. An accepted tag
 * changes that state and yields no text. Everything else is appended a byte at a time in the style
 * then in force, joining the last run when the styles are equal.
 */
#include "engine/render/RichText.hpp"

#include <charconv>
#include <cmath>

namespace Engine::Render {

namespace {

std::string_view Unquote(std::string_view value)
{
    // The size check keeps a lone quote as it is, since its front and back are the same character.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<float> ParseSize(std::string_view text)
{
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text, so "12px" is refused because parsing stops at the p.
    // The finite check is needed because from_chars also accepts "inf" and "nan".
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0) {
        return std::nullopt;
    }
    return value;
}

class Parser {
public:
    std::vector<TextRun> Run(std::string_view text)
    {
        std::size_t i = 0;
        while (i < text.size()) {
            if (text[i] == '<') {
                std::size_t close = text.find('>', i + 1);
                if (close != std::string_view::npos && ApplyTag(text.substr(i + 1, close - i - 1))) {
                    i = close + 1;
                    continue;
                }
            }
            // After a refused tag just the '<' becomes text and scanning resumes right behind it,
            // so in "<<b>" the first '<' is kept and the "<b>" still applies.
            Append(text.substr(i, 1));
            ++i;
        }
        return std::move(_runs);
    }

private:
    // Returns false before touching any state, which lets Run treat the refused tag as ordinary
    // text.
    bool ApplyTag(std::string_view tag)
    {
        if (tag == "b") {
            ++_bold;
        } else if (tag == "i") {
            ++_italic;
        } else if (tag == "/b") {
            if (_bold == 0) {
                return false;
            }
            --_bold;
        } else if (tag == "/i") {
            if (_italic == 0) {
                return false;
            }
            --_italic;
        } else if (tag == "/color") {
            if (_colors.empty()) {
                return false;
            }
            _colors.pop_back();
        } else if (tag == "/size") {
            if (_sizes.empty()) {
                return false;
            }
            _sizes.pop_back();
        } else if (tag.starts_with("color=")) {
            auto color = ParseHexColor(Unquote(tag.substr(6)));
            if (!color) {
                return false;
            }
            _colors.push_back(*color);
        } else if (tag.starts_with("size=")) {
            auto size = ParseSize(Unquote(tag.substr(5)));
            if (!size) {
                return false;
            }
            _sizes.push_back(*size);
        } else {
            return false;
        }
        return true;
    }

    void Append(std::string_view piece)
    {
        TextRun style;
        style.bold = _bold > 0;
        style.italic = _italic > 0;
        if (!_colors.empty()) {
            style.color = _colors.back();
        }
        if (!_sizes.empty()) {
            style.size = _sizes.back();
        }
        // Merging also keeps a multi-byte UTF-8 character whole, as its bytes arrive separately
        // but in the same style.
        if (!_runs.empty()) {
            TextRun& last = _runs.back();
            if (last.bold == style.bold && last.italic == style.italic && last.color == style.color &&
                last.size == style.size) {
                last.text.append(piece);
                return;
            }
        }
        style.text = std::string(piece);
        _runs.push_back(std::move(style));
    }

    // Depths rather than flags, so that in "<b><b>x</b>y</b>" the y is still bold.
    int _bold = 0;
    int _italic = 0;
    std::vector<Color> _colors;
    std::vector<float> _sizes;
    std::vector<TextRun> _runs;
};

} // namespace

std::optional<Color> ParseHexColor(std::string_view text)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') {
        return std::nullopt;
    }
    float channels[4] = {1, 1, 1, 1};
    // "#ff8000" gives three rounds, 255/255, 128/255 and 0/255, and alpha keeps its default of 1;
    // nine characters give a fourth round that sets it.
    for (std::size_t c = 0; c * 2 + 1 < text.size(); ++c) {
        int high = HexDigit(text[1 + c * 2]);
        int low = HexDigit(text[2 + c * 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        channels[c] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

std::vector<TextRun> ParseRichText(std::string_view text) { return Parser().Run(text); }

} // namespace Engine::Render
