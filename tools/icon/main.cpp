// fenceline-icon SVG OUTPUT_DIR SIZE...: the application icon as PNG files for the desktop's icon theme,
// OUTPUT_DIR/<size>x<size>/apps/<name>.png, rasterised by the same SVG renderer that draws the game's
// pictures, so that the icon looks as the game does at every size.

#include "engine/render/SvgRaster.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: fenceline-icon SVG OUTPUT_DIR SIZE...\n");
        return 2;
    }
    const std::filesystem::path svg = argv[1];
    const std::filesystem::path out = argv[2];
    const std::string name = svg.stem().string();
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        long size = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || size < 16 || size > 1024) {
            std::fprintf(stderr, "fenceline-icon: the size \"%s\" is not a whole number from 16 to 1024\n", argv[i]);
            return 2;
        }
        std::string error;
        auto image = Engine::Render::RasterizeSvgFile(svg, static_cast<int>(size), &error);
        if (!image) {
            std::fprintf(stderr, "fenceline-icon: %s\n", error.c_str());
            return 1;
        }
        if (image->Width() != size || image->Height() != size) {
            std::fprintf(stderr, "fenceline-icon: %s is not square (%d x %d at width %ld)\n", svg.c_str(),
                         image->Width(), image->Height(), size);
            return 1;
        }
        std::filesystem::path folder = out / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::error_code made;
        std::filesystem::create_directories(folder, made);
        if (!image->SavePng(folder / (name + ".png"), &error)) {
            std::fprintf(stderr, "fenceline-icon: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
