#include "ProgressPlan.hpp"

#include "robot/Frames.hpp"
#include "robot/ObjectPaths.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace E2E {

namespace {

namespace fs = std::filesystem;

// Frames at the scripted 1/60 s step.
constexpr int kSettingsOpen = 10;           // from the press on the settings button until its switches take presses
constexpr int kBetweenSteps = 5;            // so that no two changes share a frame, nor a change and a dump

struct Switch {
    const char* button;
    std::optional<int> StoredProgress::*value;
    const char* name;
};

constexpr std::array<Switch, 3> kSwitches = {{
    {"SoundToggle", &StoredProgress::sound, "sound"},
    {"MusicToggle", &StoredProgress::music, "music"},
    {"VibroToggle", &StoredProgress::vibro, "vibration"},
}};

std::optional<int> IntAt(const nlohmann::json& prefs, const char* key)
{
    auto it = prefs.find(key);
    if (it == prefs.end() || !it->is_number_integer()) {
        return std::nullopt;
    }
    return it->get<int>();
}

std::string Text(const std::optional<int>& value) { return value ? std::to_string(*value) : "-"; }

/// Presses through the intro tutorial's four steps from the level's start; returns the frame from which the
/// board takes lines.
int PressThroughIntroTutorial(InputScriptWriter& script)
{
    constexpr int kSteps = 4;
    script.At(1 + Frames::Fade + Frames::AfterFadeIn);
    for (int step = 1; step <= kSteps; ++step) {
        script.Press(Paths::IntroTutorialNext);
        if (step < kSteps) {
            script.Wait(2 * Frames::Fade + Frames::AfterFadeIn);
        }
    }
    return script.Wait(2 * Frames::Fade + 10).Frame();
}

int PressThroughBushTutorial(InputScriptWriter& script)
{
    script.At(1 + Frames::Fade + 11).Press(Paths::BushTutorialNext);
    return script.Wait(Frames::Fade + 5).Frame();
}

} // namespace

StoredProgress StoredProgress::FromPrefs(const nlohmann::json& prefs)
{
    return {IntAt(prefs, "CurLevelIdx"), IntAt(prefs, "LevelIdxToPlay"), IntAt(prefs, "Sound"), IntAt(prefs, "Music"),
            IntAt(prefs, "Vibro")};
}

std::string StoredProgress::Describe() const
{
    return "CurLevelIdx " + Text(curLevelIdx) + ", LevelIdxToPlay " + Text(levelIdxToPlay) + ", Sound " +
           Text(sound) + ", Music " + Text(music) + ", Vibro " + Text(vibro);
}

RunPlan PlanRun(const ShippedContent& content, const StoredProgress& start, std::mt19937& random, const fs::path& folder,
                double flipChance)
{
    RunPlan plan;
    InputScriptWriter& script = plan.script;
    // Without a folder the run writes no dumps: where every file write fails, they would fail too.
    const bool dumps = !folder.empty();
    if (dumps) {
        plan.startDump = folder / "start.json";
        script.At(1).Dump(plan.startDump);
    }

    StoredProgress progress = start;
    auto milestone = [&](std::string what) {
        fs::path dump;
        if (dumps) {
            dump = folder / ("step" + std::to_string(plan.milestones.size() + 1) + ".json");
            script.Dump(dump);
        }
        plan.milestones.push_back({std::move(what), dump, progress});
    };

    const int toPlay = start.levelIdxToPlay.value_or(0);
    const int number = toPlay + 1;
    const bool plays = number < content.LevelCount();
    const ShippedLevel* level = plays ? &content.Level(number) : nullptr;

    // A tutorial covers the level's buttons until it is pressed through.
    int free = 5;
    if (level != nullptr && level->id == content.introTutorialId) {
        free = PressThroughIntroTutorial(script);
    } else if (level != nullptr && level->id == content.bushTutorialId) {
        free = PressThroughBushTutorial(script);
    }
    script.At(free);

    std::vector<Switch> flipped;
    std::copy_if(kSwitches.begin(), kSwitches.end(), std::back_inserter(flipped),
                 [&](const Switch&) { return std::bernoulli_distribution(flipChance)(random); });
    std::shuffle(flipped.begin(), flipped.end(), random);
    if (!flipped.empty()) {
        script.Press(Paths::HudSettings).Wait(kSettingsOpen);
        for (const Switch& s : flipped) {
            std::optional<int>& value = progress.*s.value;
            // The game reads a missing switch as on, and a flip stores 0 or 1.
            const bool on = value.value_or(1) == 1;
            value = on ? 0 : 1;
            script.Press(std::string(Paths::SettingsPanel) + s.button);
            milestone(std::string(s.name) + (on ? " off" : " on"));
            script.Wait(kBetweenSteps);
        }
        script.Press(std::string(Paths::SettingsPanel) + "CloseButton").Wait(20);
    }

    if (level != nullptr) {
        int lifted = script.Frame();
        for (const GridLine& line : level->solution) {
            lifted = script.Line(line);
            script.At(lifted + kBetweenSteps);
        }
        script.At(lifted + Frames::VictoryDelay + Frames::BarAnimation + Frames::Slack + 1).Press(Paths::WinNext);
        // The furthest level moves on only when the level played was the furthest.
        const int cur = start.curLevelIdx.value_or(0);
        if (cur == toPlay) {
            progress.curLevelIdx = cur + 1;
        }
        progress.levelIdxToPlay = toPlay + 1;
        milestone("level " + std::to_string(number) + " won, next pressed");
    }
    script.Wait(kBetweenSteps).Quit();
    return plan;
}

} // namespace E2E
