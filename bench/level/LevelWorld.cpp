/*
 * Boots the whole game inside a benchmark process and drives it frame by frame. The constructor
 * wires the engine's systems into one runtime, stores the level to play and runs the preload scene
 * until the lobby is active; only then can the level scene be loaded. PlayLevel loads it and waits
 * for the board, which Logic, ScreenOf and DrawLine depend on, since they look up the scene's
 * objects on each call. DrawLine turns grid points into screen points and feeds them to the input
 * system, one event per frame.
 */
#include "level/LevelWorld.hpp"

#include "app/scenes/GameLogic.hpp"
#include "app/scenes/GameScenes.hpp"
#include "app/scenes/ScenesEnum.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/platform/advertising/AdvertisingSdk.hpp"
#include "engine/render/Camera.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/JsonRecord.hpp"
#include "engine/runtime/Math.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/Presentation.hpp"
#include "engine/web/WebRequestSystem.hpp"
#include "game/board/ChaptersListConfig.hpp"
#include "game/board/Utils.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// A level scene is playable once its board is built; the frames after that let the counter and the
// opening sounds settle before anything is measured.
constexpr int kSettleFrames = 30;
// Bounds the wait in PlayLevel, so a board that is never built ends in an error instead of an
// endless loop.
constexpr int kMaxFramesToBoard = 10;

/// The statistics and remote-log posts of the run go to a loopback port that is bound but never listens,
/// so they fail at once and reach no sink another run may have started on the configured port.
void SendStatisticsNowhere()
{
    // Runs once per process, and later worlds reuse the port. The descriptor stays open, because
    // closing it would free the port for another program to listen on.
    static const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port is left at zero, so the system picks a free one; getsockname below then writes
        // the chosen port back into the address.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("no loopback port for the statistics posts");
        }
        return static_cast<int>(ntohs(address.sin_port));
    }();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    ::setenv("FENCELINE_STATS_URL", (base + "/event").c_str(), 1);
    ::setenv("FENCELINE_FLOGS_URL", (base + "/addlog").c_str(), 1);
}

// Counts levels across all chapters in configuration order, giving one flat, zero-based index.
// With chapters of 3 and 4 levels, the second level of the second chapter is 3 + 1 = 4. If an id
// occurs twice, the first occurrence wins.
int LevelIndex(Engine::Runtime& runtime, const std::string& levelId)
{
    std::optional<std::string> text = runtime.GetResources().LoadText("ChaptersListConfig");
    if (!text) {
        throw std::runtime_error("the shipped configuration has no ChaptersListConfig");
    }
    const auto chapters = Engine::Json::ParseRecord<ChaptersListConfig>(*text, "ChaptersListConfig");
    int index = 0;
    for (const ChapterConfig& chapter : chapters.ChapterConfigs) {
        for (const std::string& id : chapter.LevelsIds) {
            if (id == levelId) {
                return index;
            }
            ++index;
        }
    }
    throw std::runtime_error("no shipped level has the id " + levelId);
}

} // namespace

LevelWorld::LevelWorld(const std::string& levelId, LevelWorldSettings worldSettings)
{
    // The process id separates concurrent runs and this counter separates worlds within one run,
    // so no two share a data directory.
    static std::atomic<int> worlds{0};
    Engine::Console::SetDefaultOutput(false);
    SendStatisticsNowhere();
    _data = std::filesystem::temp_directory_path() /
            ("fenceline-bench-level-scene-" + std::to_string(::getpid()) + "-" + std::to_string(worlds++));
    std::filesystem::create_directories(_data);

    Engine::RuntimeSettings settings;
    settings.assetRoots = {FENCELINE_ASSETS_DIR, FENCELINE_GENERATED_ASSETS_DIR};
    settings.dataDir = _data;
    // A fixed seed, so that runs can be compared with each other.
    settings.seed = 7;
    _runtime = std::make_unique<Engine::Runtime>(settings);
    Engine::Runtime& runtime = *_runtime;

    Engine::UI::Presentation presentation =
        Engine::UI::AddPresentation(runtime, {.headless = worldSettings.headless, .width = kWidth, .height = kHeight});
    // Neither pointer is owned here; do not use them once the runtime is gone.
    _window = &presentation.window;
    _input = &presentation.input;
    runtime.AddSystem(
        std::make_shared<Engine::Audio::AudioSystem>(runtime, Engine::Audio::AudioSettings{.driver = "dummy"}));
    runtime.AddSystem(std::make_shared<Engine::Web::WebRequestSystem>());
    runtime.AddSystem(std::make_shared<Engine::Platform::AdvertisingSdk>(
        runtime, Engine::Platform::AdvertisingSdkSettings{.dataDir = runtime.DataDir()}));
    RegisterGameComponents(runtime);
    RegisterGameScenes(runtime);

    // The preferences hold the position in play order, not the id. They must be written before the
    // preload scene starts the game.
    const int index = LevelIndex(runtime, levelId);
    runtime.Prefs().SetInt("LevelIdxToPlay", index);
    runtime.Prefs().SetInt("CurLevelIdx", index);
    runtime.Prefs().Save();

    LoadScene(runtime, ScenesEnum::PreloadScene);
    runtime.RunFrames(2, kFrame);
    if (runtime.ActiveSceneName() != SceneName(ScenesEnum::LobbyScene)) {
        throw std::runtime_error("the game did not reach the lobby (services could not start?)");
    }
}

LevelWorld::~LevelWorld()
{
    // The runtime goes first, so that nothing in it still uses the directory when it is deleted.
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    _runtime.reset();
    std::error_code ignored;
    std::filesystem::remove_all(_data, ignored);
}

void LevelWorld::LoadLevel() { LoadScene(*_runtime, ScenesEnum::GameLevel); }

void LevelWorld::PlayLevel()
{
    LoadLevel();
    // The path checker's presence is the sign that the board is built. It is tested before each
    // frame, so no frame is spent once it is there.
    for (int frame = 0; frame < kMaxFramesToBoard && Logic().PathChecker() == nullptr; ++frame) {
        Frame();
    }
    if (Logic().PathChecker() == nullptr) {
        throw std::runtime_error("the level scene did not build its board");
    }
    // 30 frames of 1/60 s are half a second of game time, run without pacing.
    _runtime->RunFrames(kSettleFrames, kFrame);
}

void LevelWorld::Frame() { _runtime->Step(kFrame); }

void LevelWorld::PacedFrames(int count)
{
    using Clock = std::chrono::steady_clock;
    // Converts seconds to whole clock ticks; with a nanosecond clock that is 16,666,666 ns.
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrame));
    auto next = Clock::now() + period;
    for (int i = 0; i < count; ++i) {
        Frame();
        std::this_thread::sleep_until(next);
        // The deadline moves on from the previous deadline, not from the current time, so late
        // wake-ups do not add up. After a 20 ms frame the sleep returns at once, and a following 5
        // ms frame waits until 33.3 ms, back on schedule.
        next += period;
    }
}

GameLogic& LevelWorld::Logic()
{
    GameLogic* logic = _runtime->FindObjectOfType<GameLogic>();
    if (logic == nullptr) {
        throw std::runtime_error("the level scene is not loaded");
    }
    return *logic;
}

Engine::GameObject* LevelWorld::SceneObject(const std::string& path)
{
    return Logic().GetGameObject().FindByPath(path);
}

Engine::Render::ScreenPoint LevelWorld::ScreenOf(GridPoint point)
{
    Engine::Render::Camera* camera = Engine::Render::Camera::Main(*_runtime);
    if (camera == nullptr) {
        throw std::runtime_error("the level scene has no camera");
    }
    return camera->WorldToScreenPoint(Utils::ConvertGridPositionToWorldPosition(point));
}

void LevelWorld::DrawLine(GridPoint from, GridPoint to, int frames)
{
    // Both ends are projected once, before the press, so a camera that moves during the drag does
    // not bend the finger's path.
    const Engine::Render::ScreenPoint start = ScreenOf(from);
    const Engine::Render::ScreenPoint end = ScreenOf(to);
    _input->InjectPointerDown(start);
    Frame();
    // Starts at 1 because the press already covered the start; with 10 frames the finger moves in
    // tenths and the last move lands exactly on the end. With 0 frames the resting moves jump
    // straight there. The default drag takes 1 + 10 + 3 + 1 = 15 frames.
    for (int i = 1; i <= frames; ++i) {
        const float along = static_cast<float>(i) / static_cast<float>(frames);
        _input->InjectPointerMove({Engine::Lerp(start.x, end.x, along), Engine::Lerp(start.y, end.y, along)});
        Frame();
    }
    // A finger rests before it lifts: it still reports moves on the spot.
    for (int i = 0; i < 3; ++i) {
        _input->InjectPointerMove(end);
        Frame();
    }
    _input->InjectPointerUp(end);
    Frame();
}
