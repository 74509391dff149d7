/*
 * Checks how a tour through the levels is planned, without playing it. SplitTour cuts a range of
 * levels into legs, and TourLegPlan turns a leg into a script stamped with frames and a list of
 * checkpoints. The tests read the frames of presses and drawn lines out of the script's text, and
 * the expected sends and step names out of the checkpoints. Level numbers run on across the
 * chapters, so 7 is c2_1 and 14 is c2_8.
 */
#include "ContentFixture.hpp"

#include "robot/Frames.hpp"
#include "robot/LevelSteps.hpp"
#include "robot/LobbySteps.hpp"
#include "robot/ObjectPaths.hpp"
#include "robot/TourPlans.hpp"

#include "common/TempDir.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

namespace {

using namespace E2E;

// Two chapters, of 6 and 8 levels: the first ends on a half row.
class TourPlans : public testing::Test {
protected:
    // Built in the order of declaration: content needs the folder and the fixture to exist before
    // it loads.
    TestCommon::TempDir dir{"fenceline-robot-tour"};
    RobotTest::ContentFixture fixture{{6, 8}};
    ShippedContent content = fixture.Load(dir.Path() / "assets");
};

struct SplitCase {
    int first;
    int last;
    int legs;
    std::vector<std::pair<int, int>> expected;
};

TEST_F(TourPlans, TheTourIsSplitIntoLegsThatStartWhereChaptersStart)
{
    // Worked for four legs: one for each chapter gives 6 and 8 levels, the third cuts the 8 into 4
    // and 4, and the fourth cuts the 6 into 3 and 3. For 5 to 10 in three, the chapters bring 2
    // and 4 levels, and the spare leg halves the 4.
    const std::vector<SplitCase> cases = {
        {1, 14, 1, {{1, 14}}},                                 // fewer legs than chapters: even parts
        {1, 14, 2, {{1, 6}, {7, 14}}},                         // a leg for each chapter
        {1, 14, 4, {{1, 3}, {4, 6}, {7, 10}, {11, 14}}},       // the spare leg goes where legs are longest
        {5, 10, 3, {{5, 6}, {7, 8}, {9, 10}}},                 // a range cut out of both chapters
        {13, 14, 5, {{13, 13}, {14, 14}}},                     // never more legs than levels
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last) + " in " + std::to_string(c.legs));
        // Reduced to pairs of first and last level, which GoogleTest can compare and print, and
        // which leave the picture fields to the next test.
        std::vector<std::pair<int, int>> got;
        for (const TourLeg& leg : SplitTour(content, c.first, c.last, c.legs)) {
            got.emplace_back(leg.first, leg.last);
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(TourPlans, PicturesOfTheLobbyAndSelectorGoToTheLegsThatShowThemFirst)
{
    // The same split as in the table above: 1-3, 4-6, 7-10 and 11-14. The first and third legs
    // open a chapter, which is why they carry the lobby pictures.
    const std::vector<TourLeg> legs = SplitTour(content, 1, 14, 4);
    ASSERT_EQ(legs.size(), 4u);
    std::vector<bool> lobby;
    for (const TourLeg& leg : legs) {
        lobby.push_back(leg.lobbyPicture);
    }
    EXPECT_EQ(lobby, (std::vector<bool>{true, false, true, false})) << "the lobby of each chapter, once";
    ASSERT_TRUE(legs[0].selectorPicture);
    EXPECT_EQ(legs[0].selectorPicture->key, "selector at the start");
    EXPECT_FALSE(legs[1].selectorPicture);
    ASSERT_TRUE(legs[2].selectorPicture) << "level 7 is the leg start nearest to the middle, level 8";
    EXPECT_EQ(legs[2].selectorPicture->key, "selector in the middle");
    EXPECT_FALSE(legs[3].selectorPicture);
}

TEST_F(TourPlans, SelectorRowsRunOnAcrossChaptersAndEachChapterStartsARow)
{
    // A row holds four buttons. Levels 5 and 6 fill half of the second row, and level 7 still
    // opens the third because it starts a chapter; from there 7 to 10 share a row and 11 begins
    // the next.
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "Row1/Level1"}, {4, "Row1/Level4"}, {5, "Row2/Level5"}, {6, "Row2/Level6"},
        {7, "Row3/Level7"}, {10, "Row3/Level10"}, {11, "Row4/Level11"}, {14, "Row4/Level14"},
    };
    for (const auto& [number, tail] : cases) {
        EXPECT_EQ(SelectorButtonPath(content, number), "LobbyScene/LevelSelectorScreen/SafeArea/Panel/Scroll/Levels/" + tail)
            << "level " << number;
    }
}

/// The frames of the script's lines that start with the command, in order.
std::vector<int> FramesOf(const std::string& script, const std::string& command)
{
    std::vector<int> frames;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        // A script line has the form "@120 press path": the number between the sign and the first
        // space is the frame, and the text after that space must begin with the command.
        const std::size_t space = line.find(' ');
        if (line.starts_with("@") && line.compare(space + 1, command.size(), command) == 0) {
            frames.push_back(std::stoi(line.substr(1, space - 1)));
        }
    }
    return frames;
}

TEST_F(TourPlans, AnAdvertCardLearntFromAnEarlierRunIsClosedBeforeTheNextLevelIsPlayed)
{
    TourLeg leg;
    leg.first = 2;
    leg.last = 4;
    const RunPlan unplanned = TourLegPlan(content, leg, dir.Path() / "run1", dir.Path() / "shots");
    // The second plan is made from the same leg with only this list changed, so the differences in
    // timing and checkpoints below come from the planned card.
    leg.advertsAfter = {3};
    const RunPlan planned = TourLegPlan(content, leg, dir.Path() / "run2", dir.Path() / "shots");

    for (const RunPlan* plan : {&unplanned, &planned}) {
        const bool withCard = plan == &planned;
        SCOPED_TRACE(withCard ? "card planned" : "no card planned");
        const std::string text = plan->script.Text();
        const std::vector<int> nexts = FramesOf(text, "press " + std::string(Paths::WinNext));
        // One press for each of levels 2, 3 and 4; nexts[1] is the press that leaves level 3,
        // where the card is expected.
        ASSERT_EQ(nexts.size(), 3u);
        const std::vector<int> closes = FramesOf(text, "press " + std::string(Paths::AdvertClose));
        const std::vector<int> lines = FramesOf(text, "line ");
        // Relies on a line being drawn after the given frame. That holds for the first two
        // presses, since another level is played after each.
        const auto firstLineAfter = [&](int frame) {
            return *std::find_if(lines.begin(), lines.end(), [frame](int at) { return at > frame; });
        };
        if (withCard) {
            ASSERT_EQ(closes.size(), 1u);
            EXPECT_EQ(closes[0], nexts[1] + Frames::AdvertCountdown + Frames::Slack + 1) << "after its countdown";
            EXPECT_GT(firstLineAfter(nexts[1]), closes[0]) << "the card takes every tap";
        } else {
            EXPECT_TRUE(closes.empty());
            // Without a planned card, level 4 is under way before a countdown could have ended, so
            // the script spends no time waiting for one.
            EXPECT_LT(firstLineAfter(nexts[1]), nexts[1] + Frames::AdvertCountdown);
        }
        EXPECT_EQ(firstLineAfter(nexts[0]), nexts[0] + 1 + 5) << "level 3 is played at once, whatever follows it";

        // The first dump after level 3's next press expects the card or its absence, and the card's report.
        const auto after = std::find_if(plan->checkpoints.begin(), plan->checkpoints.end(),
                                        [](const Checkpoint& c) { return c.advertAfter == 3; });
        // Must come before the iterator is used, as a plan without such a checkpoint would give
        // the end of the list.
        ASSERT_NE(after, plan->checkpoints.end());
        // The checkpoint belongs to the start of level 4, although advertAfter names level 3,
        // whose press brought the game there.
        EXPECT_EQ(after->level, 4);
        EXPECT_EQ(after->step, "start");
        EXPECT_EQ(after->advertPlanned, withCard);
        EXPECT_EQ(after->adverts.size(), withCard ? 1u : 0u);
    }
}

TEST_F(TourPlans, ALegReportsEveryStartAndCompletionWithTheProgressOfItsLevels)
{
    TourLeg leg;
    leg.first = 5;
    leg.last = 6;
    const RunPlan plan = TourLegPlan(content, leg, dir.Path() / "run", dir.Path() / "shots");
    ASSERT_TRUE(plan.seed);
    // The seed counts levels from 0, so a leg that starts at level 5 is seeded with 4, while the
    // sends below name the same level as 5.
    EXPECT_EQ(plan.seed->cur, 4);
    EXPECT_EQ(plan.seed->toPlay, 4);

    std::vector<Progression> sends;
    for (const Checkpoint& checkpoint : plan.checkpoints) {
        sends.insert(sends.end(), checkpoint.sends.begin(), checkpoint.sends.end());
    }
    // On the wire the indexes count from 1; a completion already carries the furthest level it moved to.
    const std::vector<Progression> expected = {
        {"level_start", 5, "c1_5", 0, 5, 1},
        {"level_complete", 6, "c1_5", 1, 5, 1},
        {"level_start", 6, "c1_6", 0, 6, 1},
        {"level_complete", 7, "c1_6", 1, 6, 1},
        {"level_start", 7, "c2_1", 0, 7, 1},  // the next leg's first level, which this leg's next press loads
    };
    EXPECT_EQ(sends, expected);
}

TEST_F(TourPlans, TheLegThatEndsTheGameVisitsTheLobbyAndPlaysTheLastLevelAgainWithoutACompletion)
{
    TourLeg leg;
    // Level 14 is the last of the 6 + 8, so there is no level after it to load. The expected sends
    // are therefore two equal starts of level 14, the first play and the repeat.
    leg.first = 14;
    leg.last = 14;
    const RunPlan plan = TourLegPlan(content, leg, dir.Path() / "run", dir.Path() / "shots");
    std::vector<Progression> sends;
    std::vector<std::string> steps;
    for (const Checkpoint& checkpoint : plan.checkpoints) {
        sends.insert(sends.end(), checkpoint.sends.begin(), checkpoint.sends.end());
        steps.push_back(checkpoint.step);
    }
    EXPECT_EQ(sends, (std::vector<Progression>{{"level_start", 14, "c2_8", 0, 14, 1},
                                               {"level_start", 14, "c2_8", 0, 14, 1}}));
    EXPECT_NE(std::find(steps.begin(), steps.end(), "victory screen"), steps.end());
    // One visit opens the leg and one follows the last level, so a count is needed here where a
    // search would be satisfied by the first.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "lobby"), 2) << "at the start and after the last level";
    EXPECT_EQ(plan.marked.count("end selector"), 1u);
}

} // namespace
