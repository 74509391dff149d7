/*
 * Names the scene objects that the robot presses and inspects, as slash-separated paths from a
 * root object down. The constants are views of literals and need no allocation; SelectorLevel
 * builds a string because its path depends on a row and a number. A path has to match the object
 * names in the templates exactly, so renaming an object there means changing it here too.
 */
#pragma once

#include <string>
#include <string_view>

// Object paths of the lobby and level scene templates, as state dumps list them and `press` takes them.

namespace E2E::Paths {

constexpr std::string_view LobbyPlay = "LobbyScene/Lobby/SafeArea/PlayButton";
constexpr std::string_view LobbyPlayLevel = "LobbyScene/Lobby/SafeArea/PlayButton/Level";
constexpr std::string_view LobbyLevels = "LobbyScene/Lobby/SafeArea/LevelsButton";
constexpr std::string_view LobbyChapterName = "LobbyScene/Lobby/SafeArea/Chapter/Text";
// Ends in a slash because ArriveInLobby appends the background object's name, after turning the
// view into a std::string so that + works.
constexpr std::string_view LobbyBackground = "LobbyScene/Lobby/Background/";
constexpr std::string_view SelectorScroll = "LobbyScene/LevelSelectorScreen/SafeArea/Panel/Scroll";
constexpr std::string_view SelectorClose = "LobbyScene/LevelSelectorScreen/SafeArea/Panel/TopBar/CloseButton";
// Also serves as a prefix: after closing, VisitSelector expects no path that starts with it.
constexpr std::string_view Selector = "LobbyScene/LevelSelectorScreen";

constexpr std::string_view IntroTutorialNext = "GameLevel/IntroTutorial/InputBlocker/NextButton";
constexpr std::string_view BushTutorialNext = "GameLevel/BushTutorial/InputBlocker/NextButton";
// As a prefix, the trailing slash makes it match what lies under the tutorial, not the tutorial
// object itself.
constexpr std::string_view BushTutorial = "GameLevel/BushTutorial/";
constexpr std::string_view BushTutorialBlocker = "GameLevel/BushTutorial/InputBlocker";
constexpr std::string_view BushTutorialText = "GameLevel/BushTutorial/SafeArea/Texts/BushText/Text";
constexpr std::string_view HudTopBar = "GameLevel/HUD/SafeArea/TopBar";
constexpr std::string_view BoardArea = "GameLevel/HUD/SafeArea/BoardArea";
constexpr std::string_view LevelNumber = "GameLevel/HUD/SafeArea/TopBar/LevelNumber";
constexpr std::string_view LinesCount = "GameLevel/HUD/SafeArea/TopBar/LinesCounter/Count";
constexpr std::string_view HintButton = "GameLevel/HUD/SafeArea/BottomBar/HintButton";
constexpr std::string_view HudSettings = "GameLevel/HUD/SafeArea/TopBar/SettingsButton";
constexpr std::string_view HudReplay = "GameLevel/HUD/SafeArea/BottomBar/ReplayButton";
constexpr std::string_view Settings = "GameLevel/SettingsScreen";
constexpr std::string_view SettingsPanel = "GameLevel/SettingsScreen/SafeArea/Panel/";
constexpr std::string_view SettingsClose = "GameLevel/SettingsScreen/SafeArea/Panel/CloseButton";
constexpr std::string_view WinScreen = "GameLevel/WinScreen";
constexpr std::string_view WinText = "GameLevel/WinScreen/SafeArea/Panel/WinText";
constexpr std::string_view WinPercent = "GameLevel/WinScreen/SafeArea/Panel/Progress/Percent";
constexpr std::string_view WinNext = "GameLevel/WinScreen/SafeArea/Panel/NextButton";
constexpr std::string_view GameOverScreen = "GameLevel/GameOverScreen";
constexpr std::string_view LoseText = "GameLevel/GameOverScreen/SafeArea/Panel/LoseText";
constexpr std::string_view Retry = "GameLevel/GameOverScreen/SafeArea/Panel/RetryButton";
constexpr std::string_view Skip = "GameLevel/GameOverScreen/SafeArea/Panel/SkipButton";

// The desktop advertising layer's card, kept across scenes on its own root.
constexpr std::string_view Advert = "AdvertCard";
constexpr std::string_view AdvertTitle = "AdvertCard/Backdrop/Panel/Title";
constexpr std::string_view AdvertClose = "AdvertCard/Close";

/// The selector's button of the 1-based level `number`, in the 1-based list row `row`.
inline std::string SelectorLevel(int row, int number)
{
    // Row 3 and number 9 end the path in "/Levels/Row3/Level9", without zero padding. The start
    // repeats SelectorScroll, so the two have to change together. CheckSelector appends /Number,
    // /Picture and /Check to reach the button's children.
    return "LobbyScene/LevelSelectorScreen/SafeArea/Panel/Scroll/Levels/Row" + std::to_string(row) + "/Level" +
           std::to_string(number);
}

} // namespace E2E::Paths
