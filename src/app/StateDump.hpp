#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>

namespace Engine {
class Runtime;
}

/// The state of a run as QA and tests read it, members in this order:
///   "frame": the number of the frame last run (frames count from 0; -1 before the first),
///   "scene": the active scene's name,
///   "prefs": every stored preference, key to value (whole number or text), keys sorted,
///   "ui": every active interface element (see ListUiElements) in drawing order, as
///         {"path": "Canvas/Hud/Hint", "rect": [x, y, w, h] (window pixels, origin top left),
///          "text": ... (labels only), "button": true, "interactable": ... (buttons only)},
///   "window" (when there is one): {"size": [w, h] (drawable pixels), "fullscreen": ..., "frames": frames
///          run, "framesShown": frames drawn and shown (a frame equal to the one on screen is not)},
/// then the sections that the live components implementing Engine::StateReporter add, in scene order
/// (a reporter that raises is left out, with a console error).
nlohmann::ordered_json MakeStateDump(Engine::Runtime& runtime, int frame);

/// Writes MakeStateDump as pretty JSON through a temporary file beside `file`, renamed over it, so a reader
/// never sees half a dump. false, with a console error, when it cannot be written.
bool WriteStateDump(Engine::Runtime& runtime, int frame, const std::filesystem::path& file);
