/*
 * Opens the level selector from the lobby over small chapter lists and checks what a player sees
 * and can press: pictures, ticks, dots, connectors, scrolling and the stored progress. A
 * LobbyWorld is given the number of levels in each chapter and the stored indexes, and the
 * selector builds a header for each chapter and rows of four places from them. Pictures and the
 * opening scroll position arrive a frame after the press, so the number of frames run before a
 * check is part of the test. Level and row numbers count from one over the whole list, while
 * stored indexes count from zero.
 */
#include "app/scenes/LobbyWorld.hpp"

#include "app/scenes/ChapterPartFromLevelsSelector.hpp"
#include "app/scenes/LevelSelectorScreen.hpp"
#include "app/scenes/LevelsLineFromLevelsSelector.hpp"
#include "app/scenes/MainMenuLogic.hpp"
#include "engine/runtime/ObjectTemplate.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputSystem.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollList.hpp"
#include "game/board/GameModelService.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// The level selector as a player meets it: opened from the lobby's levels button and pressed through the
// engine's pointer path, over small configurations written for each test.

namespace {

using LobbyTest::LobbySettings;
using LobbyTest::LobbyWorld;

// The list that holds headers and rows; it moves inside the viewport named by kScroll.
constexpr const char* kLevels = "LevelSelectorScreen/SafeArea/Panel/Scroll/Levels";
constexpr const char* kScroll = "LevelSelectorScreen/SafeArea/Panel/Scroll";

/// The lobby open with the selector shown and its pictures arrived (one frame after the press).
std::unique_ptr<LobbyWorld> OpenSelector(LobbySettings settings)
{
    auto world = std::make_unique<LobbyWorld>(std::move(settings));
    world->Open();
    // Two frames: the press is handled in the first, and the pictures arrive in the second. A test
    // that needs the state between them opens the selector itself with a single frame.
    world->Click("Lobby/SafeArea/LevelsButton", 2);
    return world;
}

// Gives a marker instead of the picture's name while the picture object is switched off, so a
// match with a name also shows that the picture is visible.
std::string PictureOf(LobbyWorld& world, int number)
{
    Engine::GameObject& picture = *world.LevelButton(number).FindChild("Picture");
    return picture.ActiveSelf() ? picture.GetComponent<Engine::UI::Image>()->Picture() : "(hidden)";
}

/// A press on the button does something: it is interactable and has a listener.
bool Reacts(Engine::GameObject& button)
{
    auto* b = button.GetComponent<Engine::UI::Button>();
    return b->Interactable() && b->ListenerCount() > 0;
}

// The child has to exist: a missing one is not reported as hidden.
bool Shown(Engine::GameObject& parent, const char* child) { return parent.FindChild(child)->ActiveSelf(); }

std::string Pic(int chapter, const char* part) { return LobbyWorld::Picture(chapter, part); }

/// Wheel notches over the list until the element lies wholly inside its viewport (as a player would scroll).
void ScrollIntoView(LobbyWorld& world, Engine::GameObject& element)
{
    Engine::GameObject& viewport = world.Find(kScroll);
    // The loop is bounded because an element higher than the viewport never lies wholly inside it.
    // After sixty steps the helper fails, which ends the helper but not the test that called it.
    for (int step = 0; step < 60; ++step) {
        Engine::PixelRect view = LobbyWorld::ScreenRect(viewport);
        Engine::PixelRect rect = LobbyWorld::ScreenRect(element);
        // Heights grow upwards, so an element whose lower edge is under the viewport's needs a
        // notch of -1, and one that sticks out at the top a notch of +1. The lower edge is looked
        // at first.
        float notches = rect.y < view.y ? -1.0f : rect.y + rect.height > view.y + view.height ? 1.0f : 0.0f;
        if (notches == 0) {
            return;
        }
        world.Input().InjectScroll({view.x + view.width / 2, view.y + view.height / 2}, notches);
        // The list moves in the frame after the wheel event, so both rectangles are measured again
        // on the next pass.
        world.Frames(1);
    }
    FAIL() << element.Name() << " cannot be scrolled into view";
}

// Which of a row's four connector pictures are switched on. The order of the fields matters, since
// the constants below and ConnectorsOf() fill them by position. The comparison lets a whole row be
// checked in one expectation.
struct Connectors {
    bool firstOn, firstOff, chapterOn, chapterOff;
    friend bool operator==(const Connectors&, const Connectors&) = default;
};
// Lets the test library print a mismatch in words, as in "next row 1/0, next chapter 0/0". It has
// to stand in the same namespace as the type to be found.
std::ostream& operator<<(std::ostream& out, const Connectors& c)
{
    return out << "{next row " << c.firstOn << "/" << c.firstOff << ", next chapter " << c.chapterOn << "/" << c.chapterOff
               << "}";
}
Connectors ConnectorsOf(Engine::GameObject& row)
{
    return {Shown(row, "NextRowOn"), Shown(row, "NextRowOff"), Shown(row, "NextChapterOn"), Shown(row, "NextChapterOff")};
}
constexpr Connectors kNone{false, false, false, false};
constexpr Connectors kNextRowOn{true, false, false, false};
constexpr Connectors kNextRowOff{false, true, false, false};
constexpr Connectors kChapterOn{false, false, true, false};
constexpr Connectors kChapterOff{false, false, false, true};

TEST(LevelSelector, AtTheStartOnlyTheFirstLevelIsOpenAndTheListShowsTheFirstHeader)
{
    // With no stored index given, the first level is the current one. Sixteen levels in rows of
    // four make the four rows expected below, and each chapter adds a header.
    auto world = OpenSelector({.chapters = {8, 8}});
    LevelSelectorScreen& selector = world->Selector();
    ASSERT_TRUE(selector.IsShown());
    ASSERT_EQ(selector._chaptersGO.size(), 2u);
    ASSERT_EQ(selector._levelsLinesGO.size(), 4u);

    Engine::GameObject& first = world->Find(std::string(kLevels) + "/Chapter1");
    Engine::GameObject& second = world->Find(std::string(kLevels) + "/Chapter2");
    EXPECT_TRUE(Shown(first, "DotsOn"));
    EXPECT_FALSE(Shown(first, "DotsOff"));
    EXPECT_FALSE(Shown(second, "DotsOn"));
    EXPECT_TRUE(Shown(second, "DotsOff"));
    EXPECT_EQ(first.FindByPath("Plate/Name")->GetComponent<Engine::UI::Label>()->Text(), "Meadow");
    EXPECT_EQ(second.FindByPath("Plate/Name")->GetComponent<Engine::UI::Label>()->Text(), "Town");

    EXPECT_EQ(PictureOf(*world, 1), Pic(0, "LevelAvailableImage"));
    EXPECT_TRUE(Reacts(world->LevelButton(1)));
    EXPECT_TRUE(Shown(world->LevelButton(1), "DotsOn"));
    EXPECT_FALSE(Shown(world->LevelButton(1), "Check"));
    // Two kinds of locked level are told apart: those still ahead in the chapter being played show
    // the disabled picture, and those of a chapter not reached yet show the closed one, from their
    // own chapter's set.
    for (int number = 2; number <= 8; ++number) {
        SCOPED_TRACE(number);
        EXPECT_EQ(PictureOf(*world, number), Pic(0, "LevelDisabledImage"));
        EXPECT_FALSE(Reacts(world->LevelButton(number)));
        EXPECT_TRUE(Shown(world->LevelButton(number), "DotsOff"));
    }
    for (int number = 9; number <= 16; ++number) {
        SCOPED_TRACE(number);
        EXPECT_EQ(PictureOf(*world, number), Pic(1, "LevelClosedImage"));
        EXPECT_FALSE(Reacts(world->LevelButton(number)));
    }
    // Opened at the first chapter's header.
    EXPECT_FLOAT_EQ(selector._LevelsGoRoot->AnchoredPosition().y, -Engine::UI::RectTransform::Of(first).LocalPosition().y);
    // The same fact measured on the screen: the upper edge of the header, y plus height, lies on
    // the upper edge of the viewport.
    EXPECT_NEAR(LobbyWorld::ScreenRect(first).y + LobbyWorld::ScreenRect(first).height,
                LobbyWorld::ScreenRect(world->Find(kScroll)).y + LobbyWorld::ScreenRect(world->Find(kScroll)).height, 0.5f);

    // A later level does nothing when pressed, through the pointer path; the stored progress stays.
    const std::string before = world->PrefsFileText();
    world->Click(world->LevelButton(2), 2);
    EXPECT_EQ(world->Runtime().ActiveSceneName(), "LobbyScene");
    EXPECT_TRUE(selector.IsShown());
    EXPECT_EQ(world->PrefsFileText(), before);
    // The message is built only when the check fails, which means there is at least one problem,
    // so front() is not called on an empty list.
    EXPECT_TRUE(world->Problems().empty()) << world->Problems().front();
}

TEST(LevelSelector, MidChapterThePassedLevelsReactAndTheListScrollsToTheCurrentRowOneFrameLater)
{
    // A short screen, so that the list is long enough to bring the second row to its top.
    LobbyWorld world({.chapters = {8, 8}, .width = 540, .height = 600, .curLevelIdx = 5, .levelIdxToPlay = 5});
    world.Open();
    // One frame, so the state between the press and the scroll can be looked at: the rows exist,
    // but the list still stands at 0.
    world.Click("Lobby/SafeArea/LevelsButton");
    LevelSelectorScreen& selector = world.Selector();
    Engine::UI::RectTransform& content = *selector._LevelsGoRoot;
    EXPECT_FLOAT_EQ(content.AnchoredPosition().y, 0) << "the layout places the rows in the frame of the press";

    world.Frames(1);
    Engine::GameObject& row2 = world.Row(2);
    // Rows lie below the top of the list at negative heights, so moving the list up by the
    // opposite amount brings the row to the top edge.
    const float rowY = Engine::UI::RectTransform::Of(row2).LocalPosition().y;
    ASSERT_LT(rowY, -300) << "the second row lies below the header and the first row";
    EXPECT_FLOAT_EQ(content.AnchoredPosition().y, -rowY);
    world.Frames(1);  // drawn where the routine put it: the row's top on the list's top edge
    Engine::PixelRect view = LobbyWorld::ScreenRect(world.Find(kScroll));
    Engine::PixelRect row = LobbyWorld::ScreenRect(row2);
    EXPECT_NEAR(row.y + row.height, view.y + view.height, 0.5f);

    // Index 5 is level 6: the five levels before it are passed and can be played again, level 6 is
    // open, and 7 and 8 are locked.
    for (int number = 1; number <= 5; ++number) {
        SCOPED_TRACE(number);
        EXPECT_EQ(PictureOf(world, number), Pic(0, "LevelPassedImage"));
        EXPECT_TRUE(Shown(world.LevelButton(number), "Check"));
        EXPECT_TRUE(Reacts(world.LevelButton(number)));
    }
    EXPECT_EQ(PictureOf(world, 6), Pic(0, "LevelAvailableImage"));
    EXPECT_FALSE(Shown(world.LevelButton(6), "Check"));
    EXPECT_TRUE(Reacts(world.LevelButton(6)));
    EXPECT_EQ(world.Row(2).FindChild("Level6")->Parent(), &world.Row(2)) << "level 6 is in the second row";
    for (int number = 7; number <= 8; ++number) {
        EXPECT_EQ(PictureOf(world, number), Pic(0, "LevelDisabledImage"));
        EXPECT_FALSE(Reacts(world.LevelButton(number)));
    }

    // A passed level, pressed: only the level to play moves, and the level scene is loaded.
    Engine::GameObject& third = world.LevelButton(3);
    // Level 3 is in the first row, which has been scrolled out above the top edge. A pointer press
    // reaches it only after the list has been moved back.
    ScrollIntoView(world, third);
    nlohmann::json before = nlohmann::json::parse(world.PrefsFileText());
    world.Click(third);
    EXPECT_EQ(world.Runtime().ActiveSceneName(), "GameLevel");
    nlohmann::json after = nlohmann::json::parse(world.PrefsFileText());
    // Level 3 has index 2. The furthest index stays 5, because replaying an older level must not
    // take progress away.
    EXPECT_EQ(after["LevelIdxToPlay"], 2);
    EXPECT_EQ(after["CurLevelIdx"], 5);
    // The one value that may change is taken out of both copies, and what remains has to be equal.
    before.erase("LevelIdxToPlay");
    after.erase("LevelIdxToPlay");
    EXPECT_EQ(after, before) << "nothing else was stored";
}

TEST(LevelSelector, LevelNumbersRunOnAcrossChapters)
{
    // A third chapter makes the list long enough to bring the second chapter's header to the top.
    auto world = OpenSelector({.chapters = {8, 8, 8}, .curLevelIdx = 9});
    // Rows are counted over the whole list without the headers: chapter 1 fills rows 1 and 2 with
    // levels 1 to 8, so level 9 opens row 3.
    Engine::GameObject& row3 = world->Row(3);
    EXPECT_EQ(row3.FindChild("Level9"), &world->LevelButton(9)) << "chapter 2 begins with the third row";
    EXPECT_EQ(world->LevelButton(9).FindChild("Number")->GetComponent<Engine::UI::Label>()->Text(), "9");
    EXPECT_EQ(world->LevelButton(16).FindChild("Number")->GetComponent<Engine::UI::Label>()->Text(), "16");
    // Index 9 is level 10, the second level of chapter 2. Level 9 is therefore passed, 10 is open
    // and 11 is locked, with the pictures of the second chapter.
    EXPECT_EQ(PictureOf(*world, 9), Pic(1, "LevelPassedImage"));
    EXPECT_EQ(PictureOf(*world, 10), Pic(1, "LevelAvailableImage"));
    EXPECT_EQ(PictureOf(*world, 11), Pic(1, "LevelDisabledImage"));
    // The current level is in its chapter's first row: the list opens at the chapter's header.
    world->Frames(1);
    EXPECT_NEAR(LobbyWorld::ScreenRect(world->Find(std::string(kLevels) + "/Chapter2")).y +
                    LobbyWorld::ScreenRect(world->Find(std::string(kLevels) + "/Chapter2")).height,
                LobbyWorld::ScreenRect(world->Find(kScroll)).y + LobbyWorld::ScreenRect(world->Find(kScroll)).height, 0.5f);
}

// One list of chapters with the connectors it must produce: chapters holds the number of levels in
// each, and cur is the stored index of the furthest level. The name becomes part of the test's
// name, so it may hold only letters, digits and underscores and must be unique.
struct ConnectorCase {
    const char* name;
    std::vector<int> chapters;
    int cur;
    std::vector<Connectors> rows;  // row by row over the whole list
};

class SelectorConnectors : public testing::TestWithParam<ConnectorCase> {};

TEST_P(SelectorConnectors, EachRowLeadsOnToWhatFollowsIt)
{
    const ConnectorCase& c = GetParam();
    auto world = OpenSelector({.chapters = c.chapters, .curLevelIdx = c.cur});
    // Stops the test when the number of rows is wrong, so that the loop does not ask for a row
    // that was never built.
    ASSERT_EQ(world->Selector()._levelsLinesGO.size(), c.rows.size());
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        EXPECT_EQ(ConnectorsOf(world->Row(static_cast<int>(r) + 1)), c.rows[r]) << "row " << r + 1;
    }
}

// Rows 1 and 2 belong to the first chapter and rows 3 and 4 to the second. With {8, 8} and index
// 0, row 1 leads on enabled although level 5 is still locked, since what counts is that the
// chapter is reached; row 3 is disabled for the same reason. In the last case the six-level
// chapter ends the game, and its second row still gets an enabled row connector.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectorConnectors,
    testing::Values(
        // The last row of a chapter leads to the next header, enabled once that chapter is reached; the last
        // row of the game leads nowhere.
        ConnectorCase{"SecondChapterNotReached", {8, 8}, 0, {kNextRowOn, kChapterOff, kNextRowOff, kNone}},
        ConnectorCase{"SecondChapterReached", {8, 8}, 8, {kNextRowOn, kChapterOn, kNextRowOn, kNone}},
        // 6 is not 4 + 4: the second row of a six-level chapter gets a first-level connector, not a
        // chapter one.
        ConnectorCase{"SixLevelChapter", {6, 8}, 0, {kNextRowOn, kNextRowOn, kNextRowOff, kNone}},
        ConnectorCase{"SixLevelLastChapter", {8, 6}, 15, {kNextRowOn, kChapterOn, kNextRowOn, kNextRowOn}}),
    [](const testing::TestParamInfo<ConnectorCase>& param) { return std::string(param.param.name); });

TEST(LevelSelector, ASixLevelChapterFillsItsSecondRowWithClosedPlacesThatDoNotReact)
{
    // Six levels need two rows, and the second holds levels 5 and 6 and two places left over.
    auto world = OpenSelector({.chapters = {6, 8}, .curLevelIdx = 3});
    Engine::GameObject& row2 = world->Row(2);
    EXPECT_EQ(row2.FindChild("Level5"), &world->LevelButton(5));
    EXPECT_EQ(row2.FindChild("Level6"), &world->LevelButton(6));
    for (const char* filler : {"Place3", "Place4"}) {
        SCOPED_TRACE(filler);
        Engine::GameObject* place = row2.FindChild(filler);
        ASSERT_NE(place, nullptr) << "a place without a level keeps its template name";
        // A filler has no number but does show a picture, the closed one of its chapter, so the
        // row looks complete.
        EXPECT_EQ(place->FindChild("Number")->GetComponent<Engine::UI::Label>()->Text(), "");
        EXPECT_EQ(place->FindChild("Picture")->GetComponent<Engine::UI::Image>()->Picture(), Pic(0, "LevelClosedImage"));
        EXPECT_TRUE(place->FindChild("Picture")->ActiveSelf());
        EXPECT_FALSE(Reacts(*place));
        EXPECT_FALSE(Shown(*place, "Check"));
    }
    // Pressed for real, a filler does nothing.
    const std::string before = world->PrefsFileText();
    // The place is pressed through the pointer as well, since having no listener does not by
    // itself show that the press leaves scene and store alone.
    world->Click(*row2.FindChild("Place4"), 2);
    EXPECT_EQ(world->Runtime().ActiveSceneName(), "LobbyScene");
    EXPECT_EQ(world->PrefsFileText(), before);
    // The next chapter's numbering goes on after the six: its first level is 7.
    EXPECT_EQ(world->Row(3).FindChild("Level7"), &world->LevelButton(7));
}

TEST(LevelSelector, HideDestroysEveryRowAndHeaderAndTheNextShowRebuildsFromTheProgress)
{
    auto world = OpenSelector({.chapters = {8, 8}});
    LevelSelectorScreen& selector = world->Selector();
    std::vector<Engine::ObjectRef> built;
    // References are kept instead of pointers, because a reference can be asked later whether its
    // object still exists.
    for (const auto& child : world->Find(kLevels).Children()) {
        built.push_back(child->Self());
    }
    // Two headers and four rows.
    ASSERT_EQ(built.size(), 6u);

    world->Click("LevelSelectorScreen/SafeArea/Panel/TopBar/CloseButton");
    EXPECT_FALSE(selector.IsShown());
    EXPECT_TRUE(selector._levelsLinesGO.empty());
    EXPECT_TRUE(selector._chaptersGO.empty());
    EXPECT_TRUE(world->Find(kLevels).Children().empty());
    for (const Engine::ObjectRef& object : built) {
        EXPECT_FALSE(object) << "destroyed";
    }
    // The screen itself outlives Hide(), so its close button has to lose its listener. Otherwise
    // each new opening would add another one; the count of exactly 1 after the second opening
    // checks the same thing.
    EXPECT_EQ(selector._closeButton->ListenerCount(), 0u);

    // The progress moved on meanwhile: the next Show builds the list anew from it.
    world->Model().CurLevelIdx(9);
    world->Click("Lobby/SafeArea/LevelsButton", 2);
    EXPECT_TRUE(selector.IsShown());
    EXPECT_EQ(world->Find(kLevels).Children().size(), 6u);
    EXPECT_EQ(selector._closeButton->ListenerCount(), 1u);
    EXPECT_EQ(PictureOf(*world, 9), Pic(1, "LevelPassedImage"));
    EXPECT_EQ(PictureOf(*world, 10), Pic(1, "LevelAvailableImage"));
    EXPECT_TRUE(world->Problems().empty()) << world->Problems().front();
}

TEST(LevelSelector, PicturesThatArriveAfterTheSelectorClosedTouchNothing)
{
    LobbyWorld world({.chapters = {8, 8}});
    world.Open();
    // Opened and closed again before the next frame, in which the pictures would arrive.
    world.Click("Lobby/SafeArea/LevelsButton", 1);
    ASSERT_TRUE(world.Selector().IsShown());
    LevelSelectorScreen& selector = world.Selector();
    std::vector<Engine::Ref<Engine::UI::Image>> pictures;
    // The image references are gathered while the rows are alive, from each row's own levels.
    // After Hide() the rows are gone from the selector and could not be reached any more.
    for (const auto& line : selector._levelsLinesGO) {
        for (const LevelFromLevelsLine& level : line->_levels) {
            pictures.push_back(level._mainImage);
        }
    }
    selector.Hide();
    // Three frames run past the one in which the pictures would have arrived, so a late arrival
    // that touched a destroyed image would have happened by now.
    world.Frames(3);
    EXPECT_FALSE(selector.IsShown());
    for (const auto& picture : pictures) {
        EXPECT_FALSE(picture) << "destroyed with its row, and never shown";
    }
    EXPECT_TRUE(world.Find(kLevels).Children().empty());
    EXPECT_TRUE(world.Problems().empty()) << world.Problems().front();

    // The same through the pointer path: the close press is handled before the frame's pictures arrive.
    world.Click("Lobby/SafeArea/LevelsButton");
    // Here the close button is pressed with the pointer straight after the frame that opened the
    // selector, and three frames again leave room for the late pictures.
    world.Click("LevelSelectorScreen/SafeArea/Panel/TopBar/CloseButton", 3);
    EXPECT_FALSE(selector.IsShown());
    EXPECT_TRUE(world.Find(kLevels).Children().empty());
    EXPECT_TRUE(world.Problems().empty()) << world.Problems().front();
}

TEST(LevelSelector, AtTheEndOfTheGameTheListShowsItsLastRowsWithoutScrollingPastThem)
{
    // Index 15 is level 16, in the last row. Bringing that row to the top edge would leave an
    // empty space under it, so the list stops where its lower end meets the viewport's.
    auto world = OpenSelector({.chapters = {8, 8}, .curLevelIdx = 15});
    world->Frames(1);
    Engine::PixelRect view = LobbyWorld::ScreenRect(world->Find(kScroll));
    Engine::PixelRect content = LobbyWorld::ScreenRect(world->Find(kLevels));
    EXPECT_NEAR(content.y, view.y, 0.5f) << "the list's end rests on the bottom edge";
    EXPECT_EQ(PictureOf(*world, 16), Pic(1, "LevelAvailableImage"));

    // Neither the wheel nor a flick takes it further.
    auto* list = world->Find(kScroll).GetComponent<Engine::UI::ScrollList>();
    const float at = world->Selector()._LevelsGoRoot->AnchoredPosition().y;
    // Negative notches move towards the end of the list, where there is nothing left, so the
    // position has to stay the same.
    world->Input().InjectScroll({view.x + view.width / 2, view.y + view.height / 2}, -3);
    world->Frames(1);
    EXPECT_FLOAT_EQ(world->Selector()._LevelsGoRoot->AnchoredPosition().y, at);
    // The pointer is dragged upwards by 500 pixels, which also pulls towards the end. After thirty
    // frames the list must be back at its place and at rest.
    world->Input().InjectDrag({270, 200}, {270, 700}, 3);
    world->Frames(30);
    EXPECT_NEAR(world->Selector()._LevelsGoRoot->AnchoredPosition().y, at, 1e-3);
    EXPECT_EQ(list->Velocity(), 0);

    // A flick the other way glides up the list and stops at its top.
    for (int i = 0; i <= 8; ++i) {
        if (i == 0) {
            world->Input().InjectPointerDown({270, 700});
        } else {
            world->Input().InjectPointerMove({270, 700.0f - 15.0f * static_cast<float>(i)});
        }
        world->Frames(1);
    }
    world->Input().InjectPointerUp({270, 580});
    world->Frames(1);
    const float released = world->Selector()._LevelsGoRoot->AnchoredPosition().y;
    world->Frames(2);
    // The offset shrinks towards 0 as the list nears its top, so a smaller value two frames after
    // the release shows that it is still moving.
    EXPECT_LT(world->Selector()._LevelsGoRoot->AnchoredPosition().y, released) << "it glides on after the release";
    // Enough frames for the glide to run out. It has to end at the top with an offset of 0 and not
    // beyond it.
    world->Frames(240);
    EXPECT_NEAR(world->Selector()._LevelsGoRoot->AnchoredPosition().y, 0, 1e-3);
}

TEST(LevelSelector, StoredProgressBeyondTheLevelsReadsAsTheNearestLevel)
{
    // With sixteen levels, 99 is read as the last one and -4 as the first. The level open for play
    // is checked by its picture, taken from the second chapter's set above level 8.
    for (auto [stored, current] : {std::pair{99, 16}, std::pair{-4, 1}}) {
        SCOPED_TRACE(stored);
        auto world = OpenSelector({.chapters = {8, 8}, .curLevelIdx = stored, .levelIdxToPlay = stored});
        EXPECT_EQ(PictureOf(*world, current), Pic(current > 8 ? 1 : 0, "LevelAvailableImage"));
        EXPECT_TRUE(Reacts(world->LevelButton(current)));
        EXPECT_EQ(world->Stored("CurLevelIdx"), stored) << "reading mends nothing in the store";
    }
}

TEST(LevelSelector, ARowTemplateWithoutFourLevelsIsAClearError)
{
    LobbyWorld world({.chapters = {8, 8}});
    // Three ways to break the rule of four levels: a list that is too short, a value that is no
    // list, and a list of four whose last entry is not an object.
    for (const char* levels : {"[{}, {}, {}]", "3", "[{}, {}, {}, 4]"}) {
        SCOPED_TRACE(levels);
        // The text is valid JSON in each case, so the fault lies in the component's data alone.
        // The name given last has to turn up in the message.
        Engine::ObjectTemplate row = Engine::ObjectTemplate::Parse(std::string(R"({"name": "Row", "components": [
            {"type": "LevelsLineFromLevelsSelector", "_levels": )") + levels + "}]}", "ui/lobby/BadRow");
        // The error is reported as a problem in the log when the object is made, and the message
        // must name both the template and the field, so that the broken file can be found from it.
        world.Runtime().Instantiate(row);
        std::vector<std::string> problems = world.Problems();
        ASSERT_FALSE(problems.empty());
        EXPECT_NE(problems.back().find("ui/lobby/BadRow"), std::string::npos) << problems.back();
        EXPECT_NE(problems.back().find("_levels"), std::string::npos) << problems.back();
    }
}

} // namespace
