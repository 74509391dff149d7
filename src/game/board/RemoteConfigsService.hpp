#pragma once

#include "engine/runtime/Component.hpp"
#include "game/board/ChaptersListConfig.hpp"
#include "game/board/LevelsConfigs.hpp"
#include "game/board/LevelsSkinConfig.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Engine {
class Resources;
}

/// A configuration text that is missing or does not fit its records. Start-up cannot go on without the
/// configuration: whoever starts the game catches this and ends the process with a non-zero exit code (the
/// console error naming the text and the problem has already been written).
class RemoteConfigsLoadError : public std::runtime_error {
public:
    RemoteConfigsLoadError(std::string textName, std::string problem);
    const std::string& TextName() const { return _textName; }
    const std::string& Problem() const { return _problem; }

private:
    std::string _textName;
    std::string _problem;
};

/// Holds the level, skin and chapter configuration, read once at start and never changed.
class RemoteConfigsService : public Engine::Component {
public:
    using TextSource = std::function<std::optional<std::string>(std::string_view name)>;

    /// Loads "LevelsConfigs", "LevelsSkinConfig" and "ChaptersListConfig" from the runtime's resources, in
    /// this order, then keeps this object across scene loads. A missing or invalid text is written to the
    /// console as an error and raised as RemoteConfigsLoadError; the service then holds no configuration.
    void Init();
    /// The loading step alone, from any source of texts by name (tools and tests). Same errors as Init.
    void Load(const TextSource& texts);

    bool IsLoaded() const { return _loaded; }
    /// The records; empty ones until a load has succeeded.
    const ::LevelsConfigs& LevelsConfigs() const { return *_levelsConfigs; }
    const ::LevelsSkinConfig& LevelsSkinConfig() const { return *_levelsSkinConfig; }
    const ::ChaptersListConfig& ChaptersListConfig() const { return *_chaptersListConfig; }

private:
    std::shared_ptr<const ::LevelsConfigs> _levelsConfigs = std::make_shared<::LevelsConfigs>();
    std::shared_ptr<const ::LevelsSkinConfig> _levelsSkinConfig = std::make_shared<::LevelsSkinConfig>();
    std::shared_ptr<const ::ChaptersListConfig> _chaptersListConfig = std::make_shared<::ChaptersListConfig>();
    bool _loaded = false;
};
