#pragma once

// Where the pictures of a robot run go on the contact sheet, lowest first.

namespace E2E::Rank {

constexpr int Lobby = 100;           ///< + the chapter's index
constexpr int SelectorStart = 200;
constexpr int SelectorMiddle = 210;
constexpr int SelectorEnd = 220;
constexpr int IntroTutorial = 300;   ///< + the step
constexpr int BushTutorial = 400;    ///< + the step
constexpr int Victory = 500;         ///< + the chapter's index
constexpr int Defeat = 600;
constexpr int Settings = 650;
constexpr int Advert = 700;          ///< + the stage of the card
constexpr int GameEnd = 800;

} // namespace E2E::Rank
