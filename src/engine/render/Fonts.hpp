#pragma once

#include <SDL_ttf.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace Engine::Render {

/// The text faces by style and pixel size. The family is DejaVu Sans (Latin and Cyrillic); bold and italic
/// come from the family's own bold and oblique faces rather than from synthesised styles.
class Fonts {
public:
    static std::filesystem::path DefaultDirectory() { return "/usr/share/fonts/truetype/dejavu"; }

    explicit Fonts(std::filesystem::path directory = DefaultDirectory());
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    /// The face for the style at the pixel size (clamped to 1..512); nullptr when its file cannot be opened,
    /// which the console reports once per file.
    TTF_Font* Get(bool bold, bool italic, int pixelSize);

private:
    std::filesystem::path _directory;
    bool _ttfReady = false;
    std::map<std::tuple<bool, bool, int>, TTF_Font*> _fonts;
    std::set<std::string> _reported;
};

} // namespace Engine::Render
