/*
 * Opens font faces on demand and keeps them by style and size until destruction. The constructor
 * starts the font library and the destructor stops it, so a returned face is borrowed and must not
 * be used after this object is gone.
 */
#include "engine/render/Fonts.hpp"

#include "engine/runtime/Console.hpp"

#include <algorithm>

namespace Engine::Render {

Fonts::Fonts(std::filesystem::path directory) : _directory(std::move(directory))
{
    _ttfReady = TTF_Init() == 0;
    if (!_ttfReady) {
        Console::LogError(std::string("text cannot be drawn: the font library did not start: ") + TTF_GetError());
    }
}

Fonts::~Fonts()
{
    // Faces have to be closed while the library is still running, hence before TTF_Quit; null
    // entries are remembered failures.
    for (auto& [key, font] : _fonts) {
        if (font != nullptr) {
            TTF_CloseFont(font);
        }
    }
    if (_ttfReady) {
        TTF_Quit();
    }
}

TTF_Font* Fonts::Get(bool bold, bool italic, int pixelSize)
{
    if (!_ttfReady) {
        return nullptr;
    }
    // Clamped before the key is built, so requests for 600 and 512 share one face.
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_tuple(bold, italic, pixelSize);
    if (auto it = _fonts.find(key); it != _fonts.end()) {
        return it->second;
    }
    const char* file = bold ? (italic ? "DejaVuSans-BoldOblique.ttf" : "DejaVuSans-Bold.ttf")
                            : (italic ? "DejaVuSans-Oblique.ttf" : "DejaVuSans.ttf");
    std::string path = (_directory / file).string();
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
    if (font == nullptr && _reported.insert(path).second) {
        Console::LogError("the font " + path + " cannot be opened: " + TTF_GetError());
    }
    // A null result is stored too, so a failed open is not retried for this style and size.
    _fonts[key] = font;
    return font;
}

} // namespace Engine::Render
