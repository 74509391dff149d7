#pragma once

#include "game/board/LevelsConfigs.hpp"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Engine {
class Runtime;
}

namespace LevelTool {

struct LevelData;

/// The picture was drawn but its file could not be written (full disk, no permission, ...).
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RenderSettings {
    std::filesystem::path AssetsDir;
    int Width = 540;   ///< one level's picture, in pixels
    int Height = 820;
    int SheetColumns = 8;
    int SheetCellWidth = 270;
    int SheetCellHeight = 410;
    unsigned Seed = 7;  ///< the units' random mirroring
};

/// Pictures of levels drawn by the engine's headless renderer from the skins' templates, built the way the
/// level scene builds its board: background, walls, units, bushes (hidden units inside), then fence lines.
class LevelRenderer {
public:
    explicit LevelRenderer(RenderSettings settings);
    ~LevelRenderer();
    LevelRenderer(const LevelRenderer&) = delete;
    LevelRenderer& operator=(const LevelRenderer&) = delete;

    /// Raises LevelToolError when a resource is missing, OutputError when the file cannot be written.
    void RenderLevel(const LevelData& data, const LevelConfig& level, const std::vector<LevelLineObstacleConfig>& lines,
                     const std::filesystem::path& out);
    /// Every level in play order with its number, in rows of SheetColumns.
    void RenderSheet(const LevelData& data, const std::filesystem::path& out);

private:
    void Open(int width, int height);
    void Build(const LevelData& data, const LevelConfig& level, const std::vector<LevelLineObstacleConfig>& lines,
               const std::string& caption);
    void Clear();

    RenderSettings _settings;
    std::unique_ptr<Engine::Runtime> _runtime;
};

} // namespace LevelTool
