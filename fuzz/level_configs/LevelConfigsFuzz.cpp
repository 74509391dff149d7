// The three level configuration texts. Each input is read as every one of the texts in turn (the records
// ignore the keys of the others), once on its own and once through the service's load beside two good
// texts.
//
// Properties: a record that was read, written back as JSON and read again, gives the same JSON; a load
// that refuses the input (for its JSON or for values the game cannot use) raises RemoteConfigsLoadError
// naming that text and leaves the service holding what it held before; a load that takes it holds exactly
// the record read on its own.

#include "common/ConsoleRecorder.hpp"
#include "common/FuzzCheck.hpp"
#include "game/board/RemoteConfigsService.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The writer every record needs for the round trip: the reader's field lists, spelled out once more.
nlohmann::json Write(const UnitConfig& record);
nlohmann::json Write(const UnitsInBushsFeatureConfig& record);
nlohmann::json Write(const LevelLineObstacleConfig& record);
nlohmann::json Write(const LevelConfig& record);
nlohmann::json Write(const LevelsConfigs& record);
nlohmann::json Write(const LevelSkinConfig& record);
nlohmann::json Write(const UnitSkinConfig& record);
nlohmann::json Write(const LevelsSkinConfig& record);
nlohmann::json Write(const ChapterConfig& record);
nlohmann::json Write(const ChaptersListConfig& record);

template <class T>
nlohmann::json Value(const T& value)
{
    if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
        return value;
    } else {
        return Write(value);
    }
}
template <class T>
nlohmann::json Value(const std::vector<T>& list)
{
    nlohmann::json json = nlohmann::json::array();
    for (const T& item : list) {
        json.push_back(Value(item));
    }
    return json;
}
template <class T>
nlohmann::json Value(const std::optional<T>& value)
{
    return value ? Value(*value) : nlohmann::json();
}

#define FUZZ_WRITE_FIELD(field) json[#field] = Value(record.field);
#define FUZZ_JSON_WRITER(Type, ...)                                                                           \
    nlohmann::json Write(const Type& record)                                                                  \
    {                                                                                                         \
        nlohmann::json json = nlohmann::json::object();                                                       \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(FUZZ_WRITE_FIELD, __VA_ARGS__))                              \
        return json;                                                                                          \
    }

FUZZ_JSON_WRITER(UnitConfig, Zombie, X, Y)
FUZZ_JSON_WRITER(UnitsInBushsFeatureConfig, HiddenUnits, UncoverLineNum)
FUZZ_JSON_WRITER(LevelLineObstacleConfig, StartX, StartY, EndX, EndY)
FUZZ_JSON_WRITER(LevelConfig, Id, LevelDifficulty, DisableUnitRandomRotation, LineCount, Units,
                 UnitsInBushsFeatureConfig, Obstacles, RightSolution)
FUZZ_JSON_WRITER(LevelsConfigs, Levels)
FUZZ_JSON_WRITER(LevelSkinConfig, Id, ObstaclePrefabName, DrawableObstaclePrefabName, BackgroundPrefabName,
                 ZombieSkinId, HumanSkinId, UnitsInBushsSkinId)
FUZZ_JSON_WRITER(UnitSkinConfig, Id, VisualName, WinScreenPrefabName, MoveSpeed)
FUZZ_JSON_WRITER(LevelsSkinConfig, LevelsSkins, UnitsSkins, UnitInBushSkins)
FUZZ_JSON_WRITER(ChapterConfig, ChapterId, LevelsMapSkinId, LobbyBgSkinId, LevelSkinId, NameLocale,
                 Siluete1EnabledImage, Siluete2EnabledImage, Siluete1DisabledImage, Siluete2DisabledImage,
                 LevelAvailableImage, LevelPassedImage, LevelClosedImage, LevelDisabledImage, LevelsIds)
FUZZ_JSON_WRITER(ChaptersListConfig, IntroTutorialLevelId, BushTutorialLevelId, ChapterConfigs)

constexpr std::array<const char*, 3> kNames = {"LevelsConfigs", "LevelsSkinConfig", "ChaptersListConfig"};

// Small good texts the service starts from, so that a refused load has something to keep.
const std::array<std::string, 3> kBaseline = {
    R"({"Levels": [{"Id": "a_tutor", "LineCount": 2, "Units": [{"Zombie": true, "X": 1, "Y": 1},
        {"X": 3, "Y": 3}], "Obstacles": [{"StartX": 0, "StartY": 0, "EndX": 5, "EndY": 0}],
        "RightSolution": [{"StartX": 2, "StartY": 0, "EndX": 2, "EndY": 5}]}]})",
    R"({"LevelsSkins": [{"Id": "Meadow", "ObstaclePrefabName": "wall"}],
        "UnitsSkins": [{"Id": "MeadowZombie", "MoveSpeed": 2.5}], "UnitInBushSkins": []})",
    R"({"IntroTutorialLevelId": "a_tutor", "ChapterConfigs": [{"ChapterId": "a", "LevelsIds": ["a_tutor"]}]})",
};

/// The record read from the text, written as JSON; nothing when the reader refused it.
template <class Record>
std::optional<nlohmann::json> ReadAndWrite(std::string_view text, const char* name)
{
    Record record;
    try {
        record = Engine::Json::ParseRecord<Record>(text, name);
    } catch (const Engine::Json::JsonError& error) {
        FUZZ_CHECK(std::string_view(error.what()).starts_with(std::string(name) + ": "), error.what());
        return std::nullopt;
    }
    nlohmann::json written = Write(record);
    std::string again = written.dump();
    Record reread;
    try {
        reread = Engine::Json::ParseRecord<Record>(again, name);
    } catch (const Engine::Json::JsonError& error) {
        Fuzz::Fail("a record written back is read again", std::string(error.what()) + " in " + again);
    }
    FUZZ_CHECK(Write(reread) == written, "the record read back differs from the one written: " + again);
    return written;
}

nlohmann::json Held(const RemoteConfigsService& service, std::size_t which)
{
    switch (which) {
    case 0: return Write(service.LevelsConfigs());
    case 1: return Write(service.LevelsSkinConfig());
    default: return Write(service.ChaptersListConfig());
    }
}

void LoadReplacing(std::size_t which, std::string_view text, const std::optional<nlohmann::json>& alone)
{
    RemoteConfigsService service;
    service.Load([](std::string_view name) -> std::optional<std::string> {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (name == kNames[i]) {
                return kBaseline[i];
            }
        }
        return std::nullopt;
    });
    std::array<nlohmann::json, 3> before = {Held(service, 0), Held(service, 1), Held(service, 2)};

    try {
        service.Load([&](std::string_view name) -> std::optional<std::string> {
            if (name == kNames[which]) {
                return std::string(text);
            }
            for (std::size_t i = 0; i < kNames.size(); ++i) {
                if (name == kNames[i]) {
                    return kBaseline[i];
                }
            }
            return std::nullopt;
        });
    } catch (const RemoteConfigsLoadError& error) {
        FUZZ_CHECK(error.TextName() == kNames[which], error.what());
        FUZZ_CHECK(service.IsLoaded(), "a refused load unloaded the service");
        for (std::size_t i = 0; i < before.size(); ++i) {
            FUZZ_CHECK(Held(service, i) == before[i], std::string("a refused load changed ") + kNames[i]);
        }
        return;
    }
    FUZZ_CHECK(alone, "the service took a text its record reader refused");
    FUZZ_CHECK(Held(service, which) == *alone, std::string("the service holds another record than ") + kNames[which]);
}

Fuzz::ConsoleRecorder& Console()
{
    static Fuzz::ConsoleRecorder console;
    return console;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Console().Clear();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::array<std::optional<nlohmann::json>, 3> alone = {
        ReadAndWrite<LevelsConfigs>(text, kNames[0]),
        ReadAndWrite<LevelsSkinConfig>(text, kNames[1]),
        ReadAndWrite<ChaptersListConfig>(text, kNames[2]),
    };
    for (std::size_t which = 0; which < kNames.size(); ++which) {
        LoadReplacing(which, text, alone[which]);
    }
    return 0;
}
