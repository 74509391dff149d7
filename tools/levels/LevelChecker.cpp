/*
 * The checks gather readable problem texts and carry on after a finding where they can, so one run
 * shows as much as possible. CheckLevels first compares ids across levels, chapters and skins,
 * then the two tutorial levels, then the asset names if a directory is given, and finally runs
 * CheckLevel on each level. CheckLevel looks at walls and units before CheckSolution replays the
 * stored solution, which happens only on a board whose walls and units raised no objection. All
 * helpers append to a list of problems passed in by reference.
 */
#include "levels/LevelChecker.hpp"

#include "engine/runtime/ObjectTemplate.hpp"
#include "engine/runtime/Resources.hpp"
#include "game/board/StaticObstacle.hpp"
#include "game/board/GameConstants.hpp"
#include "levels/CandidateLines.hpp"
#include "levels/LevelBoard.hpp"
#include "levels/LineDrag.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <set>

namespace LevelTool {

namespace {

constexpr int IntroFirstColumn = IntroTutorialColumns.First;
constexpr int IntroLastColumn = IntroTutorialColumns.Last;

// Takes 64-bit values so that a caller can pass a coordinate plus one without overflow at the top
// of the int range.
bool OnBoard(std::int64_t x, std::int64_t y)
{
    return x >= 0 && y >= 0 && x < GameConstants::GridW && y < GameConstants::GridH;
}

// Gives a line in the form used in the messages, such as (3,4)-(10,4).
std::string Segment(const LevelLineObstacleConfig& line)
{
    return fmt::format("({},{})-({},{})", line.StartX, line.StartY, line.EndX, line.EndY);
}

// `taken` maps each occupied point to the name of its first unit. The caller passes the same map
// for visible and hidden units, so a clash between u2 and h0 is found as well.
void CheckUnits(const LevelConfig& level, const LevelBoard& board, const std::vector<UnitConfig>& units,
                const char* prefix, std::map<std::pair<int, int>, std::string>& taken,
                std::vector<std::string>& problems)
{
    for (std::size_t i = 0; i < units.size(); ++i) {
        const UnitConfig& unit = units[i];
        const std::string name = prefix + std::to_string(i);
        if (!OnBoard(unit.X, unit.Y)) {
            problems.push_back(fmt::format("level \"{}\": unit {} at ({},{}) is off the board", level.Id, name, unit.X, unit.Y));
            // A unit off the board has no cell to look up, so the wall and sharing tests are
            // skipped for it.
            continue;
        }
        // Only ids above 0 are walls. The unit is still entered in `taken` afterwards, so it can
        // be reported for sharing its point too.
        if (const int wall = board.Board().ObstacleIdAt(unit.X, unit.Y); wall > 0) {
            problems.push_back(
                fmt::format("level \"{}\": unit {} at ({},{}) stands on wall {}", level.Id, name, unit.X, unit.Y, wall));
        }
        // emplace leaves an existing entry alone, so a third unit on the same point is reported
        // against the first one.
        auto [it, fresh] = taken.emplace(std::make_pair(unit.X, unit.Y), name);
        if (!fresh) {
            problems.push_back(fmt::format("level \"{}\": units {} and {} share the point ({},{})", level.Id,
                                           it->second, name, unit.X, unit.Y));
        }
    }
}

// Returns false only if a wall has a point off the board. A wall without length is reported too
// but does not change the result.
bool WallsOnBoard(const LevelConfig& level, std::vector<std::string>& problems)
{
    bool allOn = true;
    for (std::size_t i = 0; i < level.Obstacles.size(); ++i) {
        const LevelLineObstacleConfig& wall = level.Obstacles[i];
        // A line walk never leaves the box of its two ends, so the ends decide.
        // In 64 bits: the extra row of a diagonal wall at the top of the int range lies beyond it.
        std::vector<std::pair<std::int64_t, std::int64_t>> ends{{wall.StartX, wall.StartY}, {wall.EndX, wall.EndY}};
        // A diagonal wall also fills the row above its line, so both ends are tested again with y
        // + 1: a wall (2,3)-(5,7) adds (2,4) and (5,8).
        const bool diagonal = wall.StartX != wall.EndX && wall.StartY != wall.EndY;
        if (diagonal) {
            // The widening to 64 bits has to happen before the addition; adding 1 to an int first
            // could overflow.
            ends.push_back({wall.StartX, std::int64_t{wall.StartY} + 1});
            ends.push_back({wall.EndX, std::int64_t{wall.EndY} + 1});
        }
        for (const auto& [x, y] : ends) {
            if (!OnBoard(x, y)) {
                problems.push_back(fmt::format("level \"{}\": wall {} {} has a point off the board at ({},{}){}",
                                               level.Id, i + 1, Segment(wall), x, y,
                                               diagonal && (y == std::int64_t{wall.StartY} + 1 || y == std::int64_t{wall.EndY} + 1) &&
                                                       OnBoard(x, y - 1)
                                                   ? " (the extra row of a diagonal wall)"
                                                   : ""));
                allOn = false;
                // One point off the board is enough, so each wall gets at most one such message.
                break;
            }
        }
        if (wall.StartX == wall.EndX && wall.StartY == wall.EndY) {
            problems.push_back(fmt::format("level \"{}\": wall {} {} has no length", level.Id, i + 1, Segment(wall)));
        }
    }
    return allOn;
}

// Works in two stages: each line is first judged on its own against the untouched board, and only
// if all can be drawn are they played in order to see whether the level is won.
void CheckSolution(const LevelConfig& level, const LevelBoard& board, bool introTutorial,
                   std::vector<std::string>& problems)
{
    if (level.RightSolution.empty()) {
        problems.push_back(fmt::format("level \"{}\": has no RightSolution", level.Id));
        return;
    }
    // Too many lines are reported but do not end the check; the replay below stops at LineCount.
    if (static_cast<int>(level.RightSolution.size()) > level.LineCount) {
        problems.push_back(fmt::format("level \"{}\": RightSolution has {} line{} but LineCount is {}", level.Id,
                                       level.RightSolution.size(), level.RightSolution.size() == 1 ? "" : "s",
                                       level.LineCount));
    }
    // Remembers a failure instead of returning at once, so that every line that cannot be drawn is
    // named.
    bool drawable = true;
    for (std::size_t i = 0; i < level.RightSolution.size(); ++i) {
        const LevelLineObstacleConfig& line = level.RightSolution[i];
        const LineVerdict verdict = JudgeDrag(board, {line.StartX, line.StartY}, {line.EndX, line.EndY});
        if (!verdict.Kept()) {
            problems.push_back(fmt::format("level \"{}\": RightSolution line {} {} {}", level.Id, i + 1,
                                           Segment(line), verdict.Describe()));
            drawable = false;
        }
        // Tested apart from the verdict, so one line can be reported for both reasons. Both ends
        // have to lie within the columns, the limits included.
        if (introTutorial && (line.StartX < IntroFirstColumn || line.StartX > IntroLastColumn ||
                              line.EndX < IntroFirstColumn || line.EndX > IntroLastColumn)) {
            problems.push_back(fmt::format("level \"{}\": RightSolution line {} {} leaves columns {} to {}, which "
                                           "the intro tutorial rejects",
                                           level.Id, i + 1, Segment(line), IntroFirstColumn, IntroLastColumn));
            drawable = false;
        }
    }
    // Playing a line the game would refuse would say nothing about the solution.
    if (!drawable) {
        return;
    }
    // Playing no lines gives a fresh board with LinesUsed at 0.
    PlayState state = Play(board, {});
    // A level whose zombies reach no human at the start needs no line, so the solution is not
    // replayed.
    if (state.CutOff()) {
        problems.push_back(fmt::format("level \"{}\": is won before any line is drawn", level.Id));
        return;
    }
    // With a LineCount of 2 and three solution lines, only the first two are played, as the player
    // could draw no more.
    const int allowed = std::min(level.LineCount, static_cast<int>(level.RightSolution.size()));
    for (int i = 0; i < allowed; ++i) {
        PlayLine(board, state, level.RightSolution[static_cast<std::size_t>(i)]);
        // Asked after each line, as the level may be won early. PlayLine has already opened the
        // bushes if this line was their turn, so hidden units count from then on; a win before
        // that ends the replay without them.
        if (state.CutOff()) {
            // Winning after 2 of 3 lines leaves a line that has no use. The level is still won, so
            // the function returns either way.
            if (state.LinesUsed < static_cast<int>(level.RightSolution.size())) {
                problems.push_back(fmt::format("level \"{}\": RightSolution wins after {} of its {} lines; the rest "
                                               "are never drawn",
                                               level.Id, state.LinesUsed, level.RightSolution.size()));
            }
            return;
        }
    }
    // Reached only while some zombie still has a path. The first such pair is named and the others
    // are left out, since one is enough to show the failure. With a LineCount of 0 no line was
    // played and the text says 0 lines.
    for (const PathBoard::Pair& pair : state.Checker->Pairs()) {
        if (pair.hasPath()) {
            problems.push_back(fmt::format("level \"{}\": RightSolution does not win: after {} line{} zombie {} "
                                           "still reaches human {}",
                                           level.Id, state.LinesUsed, state.LinesUsed == 1 ? "" : "s",
                                           board.UnitName(pair.Zombie),
                                           board.UnitName(pair.Human)));
            return;
        }
    }
}

// Walks the template's tree from the given node downwards. `where` stays the same at each level,
// so a message names the template but not the node within it.
void CheckSectionLengths(const Engine::TemplateNode& node, const std::string& where, std::vector<std::string>& problems)
{
    for (const Engine::TemplateComponent& component : node.components) {
        auto length = component.fields.find("_sectionLength");
        // The test for a missing field must come before is_number, which reads through the
        // iterator. A missing or non-numeric length is passed over here without a message.
        if (component.type != "StaticObstacle" || length == component.fields.end() || !length->is_number()) {
            continue;
        }
        // Compared as the game reads it, a float; below the limit the double fits a float.
        const double value = length->get<double>();
        // Both comparisons must hold, so a number a hair below the limit that rounds to the limit
        // as a float is not reported.
        if (value < StaticObstacle::kShortestSection && static_cast<float>(value) < StaticObstacle::kShortestSection) {
            problems.push_back(fmt::format("{}: _sectionLength {} is shorter than the shortest section, {} world units",
                                           where, length->dump(), StaticObstacle::kShortestSection));
        }
    }
    for (const Engine::TemplateNode& child : node.children) {
        CheckSectionLengths(child, where, problems);
    }
}

// The wall template's section length: the game refuses one too short and lays its walls with the default.
void CheckWallTemplate(Engine::Resources& resources, const std::string& owner, const std::string& name,
                       std::vector<std::string>& problems)
{
    // An empty or unknown name is reported by `need`, which the caller runs just before, so a
    // second message is avoided here.
    if (name.empty() || !resources.Find(name, Engine::ResourceKind::Template)) {
        return;
    }
    auto wall = resources.LoadTemplate(name);
    // The template was found but could not be loaded, which `need` does not notice because it only
    // looks the name up.
    if (!wall) {
        problems.push_back(fmt::format("{}: ObstaclePrefabName \"{}\" is not a valid template", owner, name));
        return;
    }
    CheckSectionLengths(wall->Root(), fmt::format("{}: wall template \"{}\"", owner, name), problems);
}

} // namespace

// Checks one level by itself, without its chapter or skins. `introTutorial` adds the rules for the
// first two units and for the columns of the solution's lines.
std::vector<std::string> CheckLevel(const LevelConfig& level, bool introTutorial)
{
    std::vector<std::string> problems;
    if (level.LineCount < 1) {
        problems.push_back(fmt::format("level \"{}\": LineCount is {}; at least 1 is needed", level.Id, level.LineCount));
    }
    // The result is kept apart from the list, because a wall without length adds a problem but
    // does not prevent the replay.
    const bool wallsOn = WallsOnBoard(level, problems);
    LevelBoard board(level);
    std::map<std::pair<int, int>, std::string> taken;
    // The number of problems before the unit checks; if it is unchanged after them, no unit raised
    // one. Any check placed between the two readings would count as a unit problem.
    const std::size_t before = problems.size();
    CheckUnits(level, board, level.Units, "u", taken, problems);
    if (level.UnitsInBushsFeatureConfig) {
        CheckUnits(level, board, level.UnitsInBushsFeatureConfig->HiddenUnits, "h", taken, problems);
    }
    // Stricter than the name says: a unit on a wall or on a shared point also makes this false.
    const bool unitsOn = problems.size() == before;
    bool zombie = false;
    bool human = false;
    // The conditional picks which of the two flags to set. Hidden units are not looked at, so a
    // level whose only human sits in a bush is reported.
    for (const UnitConfig& unit : level.Units) {
        (unit.Zombie ? zombie : human) = true;
    }
    if (!zombie || !human) {
        problems.push_back(fmt::format("level \"{}\": needs at least one zombie and one human among its Units", level.Id));
    }
    if (level.HasHiddenUnits() && !board.BushesCanOpen()) {
        problems.push_back(fmt::format("level \"{}\": its bushes never open (UncoverLineNum {}, LineCount {})", level.Id,
                                       level.UnitsInBushsFeatureConfig->UncoverLineNum, level.LineCount));
    }
    if (introTutorial) {
        // The size is tested first because the two units are read by index. Their order does not
        // matter, only that they differ.
        if (level.Units.size() < 2 || level.Units[0].Zombie == level.Units[1].Zombie) {
            problems.push_back(fmt::format(
                "level \"{}\": the intro tutorial's first two units must be one zombie and one human", level.Id));
        }
    }
    // Replaying on a faulty board would add problems that merely follow from those already listed.
    if (wallsOn && unitsOn && zombie && human) {
        CheckSolution(level, board, introTutorial, problems);
    }
    return problems;
}

// The order of the passes is the order of the messages: links between the configurations first,
// single levels last. Levels and Chapters in the report are plain counts of the entries,
// duplicates included.
CheckReport CheckLevels(const LevelData& data, const CheckSettings& settings)
{
    CheckReport report;
    // A reference into the report, so whatever is appended through it is returned with the report.
    std::vector<std::string>& problems = report.Problems;
    report.Levels = static_cast<int>(data.Levels.Levels.size());
    report.Chapters = static_cast<int>(data.Chapters.ChapterConfigs.size());

    std::map<std::string, int> levelIds;
    for (const LevelConfig& level : data.Levels.Levels) {
        // Comparing with exactly 2 gives one message per id, even if five levels share it.
        if (++levelIds[level.Id] == 2) {
            problems.push_back(fmt::format("level id \"{}\" is used by more than one level", level.Id));
        }
    }
    // Counts listings across all chapters, so a level that appears in two chapters is caught just
    // like one that appears twice in the same chapter.
    std::map<std::string, int> listed;
    std::set<std::string> chapterIds;
    for (const ChapterConfig& chapter : data.Chapters.ChapterConfigs) {
        if (!chapterIds.insert(chapter.ChapterId).second) {
            problems.push_back(fmt::format("chapter id \"{}\" is used by more than one chapter", chapter.ChapterId));
        }
        if (chapter.LevelsIds.empty()) {
            problems.push_back(fmt::format("chapter \"{}\": lists no levels", chapter.ChapterId));
        }
        for (const std::string& id : chapter.LevelsIds) {
            // Uses count because operator[] would insert the unknown id.
            if (levelIds.count(id) == 0) {
                problems.push_back(fmt::format("chapter \"{}\": lists level \"{}\", which is not in LevelsConfigs",
                                               chapter.ChapterId, id));
            }
            // Ids that name no level are counted too, so such an id can get both messages.
            if (++listed[id] == 2) {
                problems.push_back(fmt::format("level \"{}\" is listed more than once in the chapters", id));
            }
        }
        if (data.Skins.FindLevelSkin(chapter.LevelSkinId) == nullptr) {
            problems.push_back(fmt::format("chapter \"{}\": LevelSkinId \"{}\" is not in LevelsSkins",
                                           chapter.ChapterId, chapter.LevelSkinId));
        }
    }
    for (const LevelConfig& level : data.Levels.Levels) {
        if (listed.count(level.Id) == 0) {
            problems.push_back(fmt::format("level \"{}\" is in no chapter", level.Id));
        }
    }
    for (const LevelSkinConfig& skin : data.Skins.LevelsSkins) {
        // Pairs each field name with a pointer to its value, so one loop body serves both and the
        // message can name the field. The first element spells out std::pair so that the type of
        // the list can be deduced.
        for (const auto& [field, id] : {std::pair{"ZombieSkinId", &skin.ZombieSkinId}, {"HumanSkinId", &skin.HumanSkinId}}) {
            if (data.Skins.FindUnitSkin(*id) == nullptr) {
                problems.push_back(fmt::format("level skin \"{}\": {} \"{}\" is not in UnitsSkins", skin.Id, field, *id));
            }
        }
        if (data.Skins.FindUnitInBushSkin(skin.UnitsInBushsSkinId) == nullptr) {
            problems.push_back(fmt::format("level skin \"{}\": UnitsInBushsSkinId \"{}\" is not in UnitInBushSkins",
                                           skin.Id, skin.UnitsInBushsSkinId));
        }
        // A skin that is not found was reported above and is skipped here. A human skin used by
        // several level skins is reported once for each of them.
        if (const UnitSkinConfig* human = data.Skins.FindUnitSkin(skin.HumanSkinId); human && !(human->MoveSpeed > 0)) {
            problems.push_back(fmt::format("unit skin \"{}\": MoveSpeed must be above 0 (it paces the zombies' walk)",
                                           human->Id));
        }
    }

    const std::vector<std::string> order = data.PlayOrder();
    const std::string& intro = data.Chapters.IntroTutorialLevelId;
    const std::string& bush = data.Chapters.BushTutorialLevelId;
    if (data.Levels.FindLevel(intro) == nullptr) {
        problems.push_back(fmt::format("IntroTutorialLevelId \"{}\" names no level", intro));
    } else {
        // The search is case-sensitive and matches anywhere in the id: "tutor_1" passes,
        // "Tutorial1" does not.
        if (intro.find("tutor") == std::string::npos) {
            problems.push_back(fmt::format("IntroTutorialLevelId \"{}\" does not contain \"tutor\"", intro));
        }
        // The test for an empty order guards the call of front().
        if (order.empty() || order.front() != intro) {
            problems.push_back(fmt::format("the intro tutorial level \"{}\" is not the first level played", intro));
        }
    }
    // `level` stays in scope in the else branch, where it is known not to be null.
    if (const LevelConfig* level = data.Levels.FindLevel(bush); level == nullptr) {
        problems.push_back(fmt::format("BushTutorialLevelId \"{}\" names no level", bush));
    } else {
        if (!level->HasHiddenUnits()) {
            problems.push_back(fmt::format("the bush tutorial level \"{}\" has no hidden units", bush));
        }
        if (bush.find("tutor") == std::string::npos) {
            problems.push_back(fmt::format("BushTutorialLevelId \"{}\" does not contain \"tutor\"", bush));
        }
        // Looks only at levels played before the bush tutorial. If the tutorial is missing from
        // the play order, the loop runs to the end and reports each level with hidden units.
        for (const std::string& id : order) {
            if (id == bush) {
                break;
            }
            // An id without a level gives null and is passed over; the chapter pass has already
            // named it.
            if (const LevelConfig* earlier = data.Levels.FindLevel(id); earlier && earlier->HasHiddenUnits()) {
                problems.push_back(
                    fmt::format("level \"{}\": has bushes but comes before the bush tutorial \"{}\"", id, bush));
            }
        }
        // Bushes are the second chapter's news: the first chapter teaches lines alone, and the bush tutorial
        // opens the chapter that brings them.
        const ChapterConfig* chapter = data.ChapterOf(bush);
        // Compares addresses, not ids, which works because ChapterOf points into this same list; a
        // copy of the chapter would never match. The test for an empty list has to precede
        // front().
        if (chapter != nullptr && !data.Chapters.ChapterConfigs.empty() && chapter == &data.Chapters.ChapterConfigs.front()) {
            problems.push_back(fmt::format("the bush tutorial level \"{}\" is in the first chapter", bush));
        } else if (chapter != nullptr && chapter->LevelsIds.front() != bush) {
            problems.push_back(fmt::format("the bush tutorial level \"{}\" is not the first level of chapter \"{}\"",
                                           bush, chapter->ChapterId));
        }
    }

    // Without an assets directory the configurations are checked on their own and no file is
    // looked up.
    if (settings.AssetsDir) {
        Engine::Resources resources({*settings.AssetsDir});
        // Reports a name that is empty or that the resources cannot find as the given kind. An
        // empty name is thus a problem in each field passed here, none of which is optional.
        auto need = [&](const std::string& owner, const char* field, const std::string& name, Engine::ResourceKind kind) {
            if (name.empty() || !resources.Find(name, kind)) {
                problems.push_back(fmt::format("{}: {} \"{}\" names no {} under {}", owner, field, name,
                                               kind == Engine::ResourceKind::Template ? "template" : "picture",
                                               settings.AssetsDir->string()));
            }
        };
        using Kind = Engine::ResourceKind;
        for (const LevelSkinConfig& skin : data.Skins.LevelsSkins) {
            const std::string owner = fmt::format("level skin \"{}\"", skin.Id);
            need(owner, "ObstaclePrefabName", skin.ObstaclePrefabName, Kind::Template);
            // Runs after `need` for the same field, which has then already reported a missing
            // template; this call looks inside one that exists.
            CheckWallTemplate(resources, owner, skin.ObstaclePrefabName, problems);
            need(owner, "DrawableObstaclePrefabName", skin.DrawableObstaclePrefabName, Kind::Template);
            need(owner, "BackgroundPrefabName", skin.BackgroundPrefabName, Kind::Template);
        }
        for (const UnitSkinConfig& skin : data.Skins.UnitsSkins) {
            const std::string owner = fmt::format("unit skin \"{}\"", skin.Id);
            need(owner, "VisualName", skin.VisualName, Kind::Template);
            need(owner, "WinScreenPrefabName", skin.WinScreenPrefabName, Kind::Template);
        }
        // Bush skins share the type of the unit skins, but only their VisualName is looked up, not
        // a win screen.
        for (const UnitSkinConfig& skin : data.Skins.UnitInBushSkins) {
            need(fmt::format("bush skin \"{}\"", skin.Id), "VisualName", skin.VisualName, Kind::Template);
        }
        for (const ChapterConfig& chapter : data.Chapters.ChapterConfigs) {
            const std::string owner = fmt::format("chapter \"{}\"", chapter.ChapterId);
            need(owner, "LobbyBgSkinId", chapter.LobbyBgSkinId, Kind::Template);
            // Pairs field names with pointers to the chapter's own strings, which outlive the
            // loop. A new picture field has to be added to this list to be checked.
            for (const auto& [field, name] :
                 {std::pair{"Siluete1EnabledImage", &chapter.Siluete1EnabledImage},
                  {"Siluete2EnabledImage", &chapter.Siluete2EnabledImage},
                  {"Siluete1DisabledImage", &chapter.Siluete1DisabledImage},
                  {"Siluete2DisabledImage", &chapter.Siluete2DisabledImage},
                  {"LevelAvailableImage", &chapter.LevelAvailableImage},
                  {"LevelPassedImage", &chapter.LevelPassedImage}, {"LevelClosedImage", &chapter.LevelClosedImage},
                  {"LevelDisabledImage", &chapter.LevelDisabledImage}}) {
                need(owner, field, *name, Kind::Picture);
            }
        }
    }

    for (const LevelConfig& level : data.Levels.Levels) {
        // Only the level whose id equals IntroTutorialLevelId gets the intro rules. If two levels
        // share that id, both do.
        const std::vector<std::string> found = CheckLevel(level, level.Id == intro);
        problems.insert(problems.end(), found.begin(), found.end());
    }
    return report;
}

} // namespace LevelTool
