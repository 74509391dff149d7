/*
 * Scripts presses and waits in the lobby and its level selector, and attaches to the state dumps
 * checks of what the game should show at that moment. ArriveInLobby looks at the lobby itself,
 * VisitSelector opens, checks and closes the level list, and PlayFromLobby leaves for a level.
 * They all append to the one PlanBuilder, so the order of the calls is the order of play. Level
 * numbers are 1-based while the progress holds 0-based indices, hence the many + 1 and - 1.
 */
#include "robot/LobbySteps.hpp"

#include "robot/Frames.hpp"
#include "robot/ObjectPaths.hpp"
#include "robot/PictureRanks.hpp"

namespace E2E {

namespace {

/// The picture a level's button shows for the progress: a chapter not reached yet is closed, then current,
/// passed, and the later levels of a reached chapter disabled.
std::string ExpectedPicture(const ShippedContent& content, const ShippedLevel& level, int cur)
{
    const ShippedChapter& chapter = content.Chapters().at(static_cast<std::size_t>(level.chapterIndex));
    const int curChapter = content.Level(cur + 1).chapterIndex;
    const int idx = level.number - 1;
    // The chapter test has to come first: with the player at index 5 in chapter 0, a level of
    // chapter 1 also has idx > cur and would otherwise be expected as disabled instead of closed.
    if (curChapter < level.chapterIndex) {
        return chapter.closedPicture;
    }
    if (idx == cur) {
        return chapter.availablePicture;
    }
    return idx < cur ? chapter.passedPicture : chapter.disabledPicture;
}

/// The last part of a template name: the object the lobby instantiates for its background.
std::string ObjectNameOf(const std::string& templateName)
{
    // The text after the last slash: "a/b" gives "b", and a name without a slash is returned
    // whole.
    const std::size_t slash = templateName.rfind('/');
    return slash == std::string::npos ? templateName : templateName.substr(slash + 1);
}

// Compares the open selector with the shipped levels in three passes: the listed entries, the fit
// of the buttons across the list, and the scroll position.
void CheckSelector(const ShippedContent& content, Progress progress, std::optional<int> lockedNumber,
                   const StateDumpView& dump, Expect& expect)
{
    expect.Equal("scene", dump.Scene(), "LobbyScene");
    const nlohmann::json& selector = dump.Lobby().at("selector");
    // An absent key reads as false and so fails here; the closing check in VisitSelector defaults
    // to true for the same reason.
    expect.Equal("selector shown", selector.value("shown", false), true);
    const nlohmann::json& levels = selector.at("levels");
    expect.Equal("levels listed", levels.size(), content.LevelCount());
    for (const nlohmann::json& entry : levels) {
        const int idx = entry.value("idx", -1);
        // The index comes from the dump, so it must be in range before content.Level is asked for
        // idx + 1; an entry without an idx reads as -1 and lands here too.
        if (idx < 0 || idx >= content.LevelCount()) {
            expect.True(false, "the list holds a level of index " + std::to_string(idx));
            continue;
        }
        const ShippedLevel& level = content.Level(idx + 1);
        const std::string name = "level " + std::to_string(level.number) + "'s ";
        const std::string path = SelectorButtonPath(content, level.number);
        expect.Equal(name + "id", entry.value("id", ""), level.id);
        expect.Equal(name + "number", entry.value("number", ""), std::to_string(level.number));
        // With cur at 4, index 4 is current, 0 to 3 are passed, and from 5 on neither mark is set;
        // presses are taken by 0 to 4.
        expect.Equal(name + "current mark", entry.value("availabled", false), idx == progress.cur);
        expect.Equal(name + "passed mark", entry.value("passed", false), idx < progress.cur);
        expect.Equal(name + "picture", entry.value("picture", ""), ExpectedPicture(content, level, progress.cur));
        expect.Equal(name + "button", entry.value("button", ""), path);
        expect.Equal(name + "button takes presses", dump.Interactable(path), idx <= progress.cur);
        expect.Equal(name + "number label", dump.Text(path + "/Number"), std::to_string(level.number));
    }
    const auto viewport = dump.Rect(Paths::SelectorScroll);
    if (viewport) {
        // The list clips what strays past its sides: a button's picture and its passed check must fit across.
        for (int number = 1; number <= content.LevelCount(); ++number) {
            for (const char* part : {"/Picture", "/Check"}) {
                const std::string path = SelectorButtonPath(content, number) + part;
                const auto rect = dump.Rect(path);
                // A part counts as in view when its top edge lies within the list's height, so
                // rows scrolled away are left out, while one cut at the bottom is still tested for
                // its width.
                const bool rowInView = rect && (*rect)[1] >= (*viewport)[1] && (*rect)[1] < (*viewport)[1] + (*viewport)[3];
                if (rowInView) {
                    // The frame handed to InView has the list's x and width but the part's own y
                    // and height, so the vertical test holds by construction and just the sides
                    // are judged.
                    expect.True(InView({(*viewport)[0], (*rect)[1], (*viewport)[2], (*rect)[3]}, *rect),
                                "level " + std::to_string(number) + "'s " + std::string(part + 1) +
                                    " is cut off at the list's side");
                }
            }
        }
    }
    // Without a rectangle for the list or the button this fails just as an off-screen button does.
    const auto current = dump.Rect(SelectorButtonPath(content, progress.cur + 1));
    expect.True(viewport && current && InView(*viewport, *current),
                "the current level's button is not scrolled into view");
    if (lockedNumber) {
        const auto locked = dump.Rect(SelectorButtonPath(content, *lockedNumber));
        expect.True(viewport && locked && InView(*viewport, *locked),
                    "level " + std::to_string(*lockedNumber) + "'s button is out of view, so pressing it proves nothing");
    }
}

} // namespace

// Adds up the rows of the earlier chapters, each rounded up to full rows, then the row within the
// level's own chapter. With 5 levels in the first chapter, (5 + 3) / 4 gives 2 rows, so the second
// chapter starts at row 3, and its position 4 lands in row 3 + 4 / 4 = 4.
std::string SelectorButtonPath(const ShippedContent& content, int number)
{
    const ShippedLevel& level = content.Level(number);
    int row = 1;
    for (int chapter = 0; chapter < level.chapterIndex; ++chapter) {
        row += (content.Chapters().at(static_cast<std::size_t>(chapter)).levelCount + 3) / 4;
    }
    row += level.positionInChapter / 4;
    return Paths::SelectorLevel(row, number);
}

bool InView(const std::array<double, 4>& viewport, const std::array<double, 4>& rect)
{
    // Layout rounding leaves fractions of a pixel at the edges.
    constexpr double kEdge = 1.0;
    // In a viewport from y 100 with height 400, a button of height 80 at y 420.5 ends at 500.5 and
    // passes; at 422 it ends at 502 and fails.
    return rect[1] >= viewport[1] - kEdge && rect[1] + rect[3] <= viewport[1] + viewport[3] + kEdge &&
           rect[0] >= viewport[0] - kEdge && rect[0] + rect[2] <= viewport[0] + viewport[2] + kEdge;
}

// progress.cur decides the chapter and background, progress.toPlay the number on the play button,
// where index 6 reads as level 7.
void ArriveInLobby(PlanBuilder& builder, const ShippedContent& content, int arrival, Progress progress,
                   bool everyLevelDone)
{
    const ShippedLevel& reached = content.Level(progress.cur + 1);
    const ShippedChapter& chapter = content.Chapters().at(static_cast<std::size_t>(reached.chapterIndex));
    const std::string playLabel = content.English("game_level_title") + " " + std::to_string(progress.toPlay + 1);
    const std::string chapterName = content.English(chapter.nameKey);
    const std::string background = std::string(Paths::LobbyBackground) + ObjectNameOf(chapter.lobbyBackground);
    builder.Script().At(arrival + 1);
    // Captured by value, including the chapter although it is a reference here, so the check does
    // not depend on this function's locals when it runs.
    builder.Dump(0, "lobby", [=](const StateDumpView& dump, Expect& expect) {
        expect.Equal("scene", dump.Scene(), "LobbyScene");
        const nlohmann::json& lobby = dump.Lobby();
        expect.Equal("lobby's CurLevelIdx", lobby.value("curLevelIdx", -1), progress.cur);
        expect.Equal("lobby's LevelIdxToPlay", lobby.value("levelIdxToPlay", -1), progress.toPlay);
        expect.Equal("lobby's chapter", lobby.value("chapter", ""), chapter.id);
        expect.Equal("every level done", lobby.value("everyLevelDone", false), everyLevelDone);
        ExpectStoredProgress(dump, progress, expect);
        expect.Equal("play button's level", dump.Text(Paths::LobbyPlayLevel), playLabel);
        expect.True(dump.Interactable(Paths::LobbyPlay), "the play button takes no press");
        expect.True(dump.Interactable(Paths::LobbyLevels), "the levels button takes no press");
        expect.True(dump.Shows(background), "the lobby does not show the background " + background);
        if (!everyLevelDone) {
            expect.Equal("chapter name", dump.Text(Paths::LobbyChapterName), chapterName);
        }
    });
}

// Must start with the lobby showing, as the first press goes to its levels button, and ends with
// the selector closed, so that PlayFromLobby can follow.
void VisitSelector(PlanBuilder& builder, const ShippedContent& content, Progress progress,
                   std::optional<int> lockedNumber, const std::optional<SelectorPicture>& picture)
{
    InputScriptWriter& script = builder.Script();
    script.Press(Paths::LobbyLevels);
    script.Wait(Frames::SelectorSettled);
    // content is held by reference and has to outlive the check; progress and lockedNumber are
    // copied.
    builder.Dump(0, "selector", [&content, progress, lockedNumber](const StateDumpView& dump, Expect& expect) {
        CheckSelector(content, progress, lockedNumber, dump, expect);
    });
    if (picture) {
        builder.Shot(picture->rank, picture->key, picture->caption);
    }
    if (lockedNumber) {
        // The press comes a frame after the dump, so the list is examined before it is touched.
        // Two frames later the scene, the open selector and the stored progress must be unchanged.
        script.Wait(1).Press(SelectorButtonPath(content, *lockedNumber));
        script.Wait(2);
        builder.Dump(0, "locked level " + std::to_string(*lockedNumber) + " pressed",
                     [progress](const StateDumpView& dump, Expect& expect) {
                         expect.Equal("scene", dump.Scene(), "LobbyScene");
                         expect.Equal("selector shown", dump.Lobby().at("selector").value("shown", false), true);
                         ExpectStoredProgress(dump, progress, expect);
                     });
    }
    script.Wait(1).Press(Paths::SelectorClose);
    script.Wait(2);
    builder.Dump(0, "selector closed", [](const StateDumpView& dump, Expect& expect) {
        // The shown objects and the lobby's own flag both have to say that the selector is gone.
        expect.True(dump.PathsStartingWith(Paths::Selector).empty(), "the selector is still shown");
        expect.Equal("selector shown", dump.Lobby().at("selector").value("shown", true), false);
    });
}

int PlayFromLobby(PlanBuilder& builder)
{
    builder.Script().Press(Paths::LobbyPlay);
    // The press loads the level scene at the end of its frame.
    return builder.Script().Frame() + 1;
}

} // namespace E2E
