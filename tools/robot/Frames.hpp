#pragma once

// How long the game's screens take, in frames of the scripted 1/60 s step.

namespace E2E::Frames {

constexpr int Second = 60;
constexpr int LobbyFirst = 1;              ///< the start scene takes frame 0, the lobby arrives in frame 1
constexpr int Fade = Second;               ///< a tutorial step fades in and out in 1 s each
constexpr int AfterFadeIn = 15;            ///< a press during the fade-in would not count
constexpr int IntroSteps = 4;
constexpr int VictoryDelay = 2 * Second;   ///< from the winning line to the victory screen
constexpr int DefeatDelay = 3 * Second;    ///< from the last line to the defeat screen
constexpr int BarAnimation = Second;       ///< the victory screen's chapter bar
constexpr int AdvertCountdown = 3 * Second;///< until the advert card offers its close control
constexpr int Slack = 3;                   ///< a screen counted as opening on a frame may open this far either side
constexpr int LineMoves = 10;              ///< moves of a drawn line, as a quick drag draws it
constexpr int SelectorSettled = 10;        ///< the list scrolls a frame after it is built; pictures load after
constexpr int Overlay = 30;               ///< the settings screen has tweened in or out
constexpr int Tail = 60;                   ///< frames after the last step, so that what the game sends goes out

} // namespace E2E::Frames
