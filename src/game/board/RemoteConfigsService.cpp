#include "game/board/RemoteConfigsService.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/JsonRecord.hpp"
#include "engine/runtime/Runtime.hpp"

#include <fmt/format.h>

namespace {

template <class Record>
std::shared_ptr<const Record> LoadRecord(const RemoteConfigsService::TextSource& texts, const char* name)
{
    std::optional<std::string> text = texts(name);
    if (!text) {
        throw RemoteConfigsLoadError(name, "the text is missing");
    }
    try {
        return std::make_shared<const Record>(Engine::Json::ParseRecord<Record>(*text, name));
    } catch (const Engine::Json::JsonError& error) {
        // The parser's message starts with the resource name, which the load error states already.
        std::string problem = error.what();
        const std::string prefix = std::string(name) + ": ";
        if (problem.rfind(prefix, 0) == 0) {
            problem.erase(0, prefix.size());
        }
        throw RemoteConfigsLoadError(name, problem);
    }
}

} // namespace

RemoteConfigsLoadError::RemoteConfigsLoadError(std::string textName, std::string problem)
    : std::runtime_error(fmt::format("configuration text \"{}\" cannot be loaded: {}", textName, problem)),
      _textName(std::move(textName)), _problem(std::move(problem))
{
}

void RemoteConfigsService::Init()
{
    Engine::Resources& resources = GetRuntime().GetResources();
    Load([&resources](std::string_view name) { return resources.LoadText(name); });
    GetRuntime().DontDestroyOnLoad(GetGameObject());
}

void RemoteConfigsService::Load(const TextSource& texts)
{
    try {
        // All three are read before any is kept, so a failure leaves the service as it was.
        auto levels = LoadRecord<::LevelsConfigs>(texts, "LevelsConfigs");
        auto skins = LoadRecord<::LevelsSkinConfig>(texts, "LevelsSkinConfig");
        auto chapters = LoadRecord<::ChaptersListConfig>(texts, "ChaptersListConfig");
        _levelsConfigs = std::move(levels);
        _levelsSkinConfig = std::move(skins);
        _chaptersListConfig = std::move(chapters);
        _loaded = true;
    } catch (const RemoteConfigsLoadError& error) {
        Engine::Console::LogError(error.what());
        throw;
    }
}
