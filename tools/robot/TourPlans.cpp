/*
 * Splits a range of levels into legs and writes, for each leg, the script of inputs, dumps,
 * pictures and expected reports that one run of the game follows. SplitTour decides where legs
 * begin and which pictures they take; TourLegPlan turns one leg into a RunPlan. ChooseOlderLevel
 * picks a level from a selector dump, and ReplayPlan scripts playing that level once the game is
 * finished. Both planners append to a single PlanBuilder in frame order and carry a Progress value
 * along, which has to match what the game has stored at each step, since the expectations are
 * built from it.
 */
#include "robot/TourPlans.hpp"

#include "robot/Frames.hpp"
#include "robot/LevelSteps.hpp"
#include "robot/ObjectPaths.hpp"
#include "robot/PictureRanks.hpp"

#include <algorithm>
#include <fstream>
#include <numeric>

namespace E2E {

namespace {

/// Splits first..last into `parts` stretches that differ in length by one at most.
std::vector<std::pair<int, int>> EvenParts(int first, int last, int parts)
{
    // The range must hold at least one level, because the clamp below needs count to be 1 or more.
    // Asking for more parts than levels gives one level per part.
    const int count = last - first + 1;
    parts = std::clamp(parts, 1, count);
    std::vector<std::pair<int, int>> stretches;
    int start = first;
    for (int i = 0; i < parts; ++i) {
        // The first count % parts stretches take one extra level. Levels 1 to 10 in 3 parts have
        // length 3 and remainder 1, which gives 1-4, 5-7 and 8-10.
        const int length = count / parts + (i < count % parts ? 1 : 0);
        stretches.emplace_back(start, start + length - 1);
        start += length;
    }
    return stretches;
}

/// Checks that the stored preferences are those of the lobby dump `before`, but for `key`, which holds `value`.
std::function<void(const StateDumpView&, Expect&)> OnlyMoved(std::filesystem::path before, std::string key, int value)
{
    return [before = std::move(before), key = std::move(key), value](const StateDumpView& dump, Expect& expect) {
        // The file is opened when the check runs and not when the plan is built, as the dump is
        // only written during the run. Parsing without exceptions turns a missing or broken file
        // into an invalid view.
        std::ifstream in(before);
        const StateDumpView lobby(nlohmann::json::parse(in, nullptr, false));
        if (!lobby.Valid()) {
            expect.True(false, "the lobby's dump cannot be read");
            return;
        }
        const nlohmann::json& was = lobby.Prefs();
        const nlohmann::json& now = dump.Prefs();
        for (const auto& [name, stored] : was.items()) {
            if (name != key) {
                // A preference that has vanished is compared as null, so a loss is reported just
                // like a changed value.
                expect.Equal("stored " + name, now.contains(name) ? now[name] : nlohmann::json(), stored);
            }
        }
        // The first loop sees only names that were there before; this one catches names that were
        // added since.
        for (const auto& [name, stored] : now.items()) {
            expect.True(was.contains(name) || name == key, "the preference " + name + " is new: " + stored.dump());
        }
        expect.Equal("stored " + key, dump.Pref(key), value);
    };
}

} // namespace

std::vector<TourLeg> SplitTour(const ShippedContent& content, int first, int last, int legs)
{
    // The chapters' stretches within first..last.
    std::vector<std::pair<int, int>> chapters;
    for (const ShippedChapter& chapter : content.Chapters()) {
        // Chapters are cut to the range asked for: with first 15 and last 40, a chapter of levels
        // 11 to 30 counts as 15 to 30, and one that ends at 14 drops out.
        const int from = std::max(first, chapter.firstLevel);
        const int to = std::min(last, chapter.firstLevel + chapter.levelCount - 1);
        if (from <= to) {
            chapters.emplace_back(from, to);
        }
    }
    std::vector<std::pair<int, int>> stretches;
    if (legs < static_cast<int>(chapters.size())) {
        // With fewer legs than chapters the chapter bounds are ignored, so a leg may run from one
        // chapter into the next.
        stretches = EvenParts(first, last, legs);
    } else {
        // Legs for each chapter by its share of the levels, one at least, the rest to the longest stretches.
        const int count = last - first + 1;
        std::vector<int> shares;
        for (const auto& [from, to] : chapters) {
            // The division rounds down, which can leave legs over for the loop below. Chapters of
            // 10 and 30 levels with 5 legs get 5*10/40 = 1 and 5*30/40 = 3, so one leg remains.
            shares.push_back(std::max(1, legs * (to - from + 1) / count));
        }
        while (std::accumulate(shares.begin(), shares.end(), 0) < legs) {
            std::size_t longest = 0;
            for (std::size_t i = 1; i < chapters.size(); ++i) {
                const int perLeg = (chapters[i].second - chapters[i].first + 1) / shares[i];
                const int longestPerLeg = (chapters[longest].second - chapters[longest].first + 1) / shares[longest];
                // On a tie the earlier chapter keeps the leg. In the example both stand at 10
                // levels per leg, so the first chapter gets the fifth leg and the shares become 2
                // and 3.
                longest = perLeg > longestPerLeg ? i : longest;
            }
            ++shares[longest];
        }
        for (std::size_t i = 0; i < chapters.size(); ++i) {
            for (const auto& part : EvenParts(chapters[i].first, chapters[i].second, shares[i])) {
                stretches.push_back(part);
            }
        }
    }

    std::vector<TourLeg> tour;
    for (const auto& [from, to] : stretches) {
        TourLeg leg;
        leg.first = from;
        leg.last = to;
        leg.lobbyPicture = content.Level(from).positionInChapter == 0;
        tour.push_back(std::move(leg));
    }
    // Taking the front needs at least one leg, so first..last must overlap some chapter.
    if (tour.front().first == 1) {
        tour.front().selectorPicture = SelectorPicture{Rank::SelectorStart, "selector at the start",
                                                       "Level selector at the start of the game"};
    }
    // The leg that starts nearest to the middle of the game, if not the first, shows the selector there.
    const int middle = content.LevelCount() / 2 + 1;
    // Of two legs equally near, min_element returns the earlier. With 100 levels the middle is 51,
    // so legs starting at 41 and 61 tie and 41 is taken.
    auto nearest = std::min_element(tour.begin(), tour.end(), [middle](const TourLeg& a, const TourLeg& b) {
        return std::abs(a.first - middle) < std::abs(b.first - middle);
    });
    if (nearest != tour.end() && nearest->first != 1) {
        nearest->selectorPicture = SelectorPicture{Rank::SelectorMiddle, "selector in the middle",
                                                   "Level selector, level " + std::to_string(nearest->first) + " next"};
    }
    return tour;
}

RunPlan TourLegPlan(const ShippedContent& content, const TourLeg& leg, const std::filesystem::path& runDir,
                    const std::filesystem::path& shotDir)
{
    RunPlan plan;
    PlanBuilder builder(plan, runDir, shotDir);
    InputScriptWriter& script = builder.Script();
    const int count = content.LevelCount();
    // The first leg plays a fresh installation, which has stored no progress yet.
    Progress progress{leg.first - 1, leg.first - 1, leg.first == 1};
    // Progress counts levels from 0, so a leg starting at level 21 is seeded with 20. A leg from
    // level 1 gets no seed and has to find the game without stored progress.
    if (leg.first > 1) {
        plan.seed = progress;
    }
    auto planned = [&leg](int number) { return leg.advertsAfter.count(number) > 0; };

    ArriveInLobby(builder, content, Frames::LobbyFirst, progress, false);
    if (leg.lobbyPicture) {
        const ShippedLevel& level = content.Level(leg.first);
        const ShippedChapter& chapter = content.Chapters().at(static_cast<std::size_t>(level.chapterIndex));
        script.At(12);
        builder.Shot(Rank::Lobby + level.chapterIndex, "lobby " + chapter.id,
                     "Lobby, " + content.English(chapter.nameKey) + ": level " + std::to_string(leg.first) + " next");
    }
    script.At(13);
    // The level after the one to be played is still locked and serves as the selector's locked
    // example; the last level has none after it.
    const std::optional<int> locked = leg.first < count ? std::optional<int>(leg.first + 1) : std::nullopt;
    VisitSelector(builder, content, progress, locked, leg.selectorPicture);
    script.Wait(1);
    int start = PlayFromLobby(builder);

    for (int number = leg.first; number <= leg.last; ++number) {
        const ShippedLevel& level = content.Level(number);
        // An advert can only lie over a level reached by pressing next, so the leg's first level,
        // reached from the lobby, expects none. start - 1 is the frame of the press that loads the
        // level.
        LevelPlay play{&level, start, progress, number > leg.first && planned(number - 1), start - 1, true};
        const int next = WinLevel(builder, content, play);
        builder.AfterVictoryOf(number, planned(number));
        if (planned(number)) {
            builder.WillReportAdvert(VictoryAdvertReport());
        }
        // This asks about the progress before the win is counted, so it must come before
        // AfterNext.
        if (EndsTheGame(progress, count)) {
            // Back in the lobby, which says that every level is done; no completion is reported.
            ArriveInLobby(builder, content, next + 1, progress, true);
            if (planned(number)) {
                CloseAdvert(builder, 0, next, false);
            }
            // Script frames must not run backwards. With next at 500, a script already at frame
            // 530 takes the picture at 531, while one at 505 takes it at 512.
            script.At(std::max(script.Frame() + 1, next + 12));
            builder.Shot(Rank::GameEnd, "game end", "Lobby after the last level");
            script.Wait(1);
            // The mark set below counts two checkpoints back from the end, so nothing that adds a
            // checkpoint may come between this visit and it.
            VisitSelector(builder, content, progress, std::nullopt,
                          SelectorPicture{Rank::SelectorEnd, "selector at the end", "Level selector at the end of the game"});
            // VisitSelector's first dump is the selector's.
            plan.marked["end selector"] = plan.checkpoints[plan.checkpoints.size() - 2].dump;
            script.Wait(1);
            const int again = PlayFromLobby(builder);
            StartLevel(builder, content, LevelPlay{&level, again, progress});
            break;
        }
        // The report is built from the progress the level was played with; moving progress on
        // first would describe the following level.
        builder.WillSend(CompletionReport(level, progress, static_cast<int>(level.solution.size())));
        progress = AfterNext(progress);
        start = next + 1;
        if (number == leg.last) {
            // The next leg's first level, as this leg's next press loads it.
            StartLevel(builder, content, LevelPlay{&content.Level(number + 1), start, progress, planned(number), next});
        }
    }
    script.Wait(Frames::Tail).Quit();
    return plan;
}

int ChooseOlderLevel(const ShippedContent& content, const StateDumpView& selector)
{
    const auto viewport = selector.Rect(Paths::SelectorScroll);
    // Lobby() throws when the key is absent, so it is tested before the loop uses it.
    if (!viewport || !selector.Json().contains("lobby")) {
        return 0;
    }
    int chosen = 0;
    for (const nlohmann::json& entry : selector.Lobby().at("selector").at("levels")) {
        // The dump counts levels from 0. An entry without idx becomes 0 here and is dropped by the
        // range test.
        const int number = entry.value("idx", -1) + 1;
        const auto rect = selector.Rect(entry.value("button", ""));
        if (!entry.value("passed", false) || number < 1 || number > content.LevelCount() || !rect ||
            !InView(*viewport, *rect)) {
            continue;
        }
        // The first candidate is kept unless it is a tutorial and a later one is not. With
        // tutorials 3 and 5 and ordinary levels 8 and 9 in view, 3 is taken, then replaced by 8,
        // which stays.
        if (chosen == 0 || (ShippedContent::IsTutorial(content.Level(chosen)) &&
                            !ShippedContent::IsTutorial(content.Level(number)))) {
            chosen = number;
        }
    }
    return chosen;
}

RunPlan ReplayPlan(const ShippedContent& content, int chosen, const std::filesystem::path& runDir,
                   const std::filesystem::path& shotDir)
{
    RunPlan plan;
    PlanBuilder builder(plan, runDir, shotDir);
    InputScriptWriter& script = builder.Script();
    const int count = content.LevelCount();
    const Progress end{count - 1, count - 1};
    const ShippedLevel& level = content.Level(chosen);
    const std::string button = SelectorButtonPath(content, chosen);

    ArriveInLobby(builder, content, Frames::LobbyFirst, end, true);
    // The path is copied now because later dumps are appended to the checkpoints, and both
    // OnlyMoved checks compare with this first state.
    const std::filesystem::path lobby = plan.checkpoints.back().dump;
    script.Wait(1).Press(Paths::LobbyLevels);
    script.Wait(Frames::SelectorSettled);
    builder.Dump(0, "selector", [button](const StateDumpView& dump, Expect& expect) {
        const auto viewport = dump.Rect(Paths::SelectorScroll);
        const auto rect = dump.Rect(button);
        expect.True(viewport && rect && InView(*viewport, *rect), "the older level's button is not in view");
        expect.True(dump.Interactable(button), "the older level's button takes no press");
    });
    script.Wait(1).Press(button);
    // Only the level to play goes back; cur stays at the last level. For chosen 8 of 100 this is
    // 99 and 7.
    const Progress replay{end.cur, chosen - 1};
    const LevelPlay play{&level, script.Frame() + 1, replay};
    // Starting and finishing are separate calls so that the preferences can be dumped while the
    // level is still being played.
    const int from = StartLevel(builder, content, play);
    builder.Dump(chosen, "only LevelIdxToPlay moved", OnlyMoved(lobby, "LevelIdxToPlay", chosen - 1));
    const int next = FinishLevel(builder, content, play, from);

    builder.WillSend(CompletionReport(level, replay, static_cast<int>(level.solution.size())));
    builder.AfterVictoryOf(chosen, false);
    const Progress after = AfterNext(replay);
    // The level after the chosen one is loaded here, so chosen must lie below the last level. For
    // chosen 8 the stored index has then moved from 7 to 8.
    StartLevel(builder, content, LevelPlay{&content.Level(chosen + 1), next + 1, after});
    builder.Dump(chosen + 1, "only LevelIdxToPlay moved on", OnlyMoved(lobby, "LevelIdxToPlay", chosen));
    script.Wait(Frames::Tail).Quit();
    return plan;
}

} // namespace E2E
