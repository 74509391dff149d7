#pragma once

#include "app/InputScript.hpp"
#include "app/WindowPixels.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace Engine {
class Runtime;
}

/// Plays an input script into a run, frame by frame, through the InputSystem's injection queue (the path
/// platform input takes).
///
/// Frames count the run's Steps from 0. The input of frame N (down, move, up, the parts of drag and line,
/// press, key) is queued before Step N, so the engine handles it at the start of frame N as it would the
/// platform's; shot and dump of frame N are taken after Step N, once frame N has been drawn; quit ends the
/// run after frame N, its shots and dumps taken. Commands of one frame act in script order.
///
/// For a command at frame N spread over F frames:
///   drag  down on the start point in N; one move in each of N+1 .. N+F, evenly spaced, the last on the end
///         point; up in N+F+1.
///   line  the drag between the grid points' window pixels, converted in N through the main camera; then a
///         move on the end point in each of N+F+1 .. N+F+3 (a finger resting); up in N+F+4.
///   press down and up at the centre of the element found in N (hit-tested as any click: a covered element
///         does not get it); no such element, or one not shown, is a console error and the run goes on.
/// Later lines may act during a drag's frames; their input interleaves with it by frame.
class ScriptRunner {
public:
    explicit ScriptRunner(InputScript script);

    /// Queues the input of `frame`; call before that frame's Step.
    void BeforeFrame(Engine::Runtime& runtime, int frame);
    /// Takes the shots and dumps of `frame` and acts on its quit; call after that frame's Step.
    void AfterFrame(Engine::Runtime& runtime, int frame);

    /// The frame of the last thing the script does (a drag's release included); -1 for a script without
    /// commands.
    int LastFrame() const;
    /// `quit` has acted (the runtime was asked to quit with exit code 0).
    bool Quit() const { return _quit; }
    /// The script has shot commands (a window must then keep its frames readable).
    bool TakesShots() const;
    /// A shot or a dump could not be written.
    bool WriteFailed() const { return _writeFailed; }

    /// The frames rested on the end point of a line before it lifts.
    static constexpr int kLineRestFrames = 3;

private:
    enum class ActionType { Down, Move, Up, Press, Key, Shot, Dump, Quit };
    struct Action {
        ActionType type;
        int frame;
        bool afterStep;
        std::size_t command;
        float along;  ///< drag and line moves: the fraction of the way from start to end
    };

    void Act(Engine::Runtime& runtime, const Action& action);
    std::optional<std::pair<WindowPixel, WindowPixel>> PathOf(Engine::Runtime& runtime, const Action& action);
    void Press(Engine::Runtime& runtime, const ScriptCommand& command);
    void Fail(const ScriptCommand& command, const std::string& message) const;

    InputScript _script;
    std::vector<Action> _actions;  ///< by frame, input before shots; script order within
    std::size_t _next = 0;
    /// A line's end points, found when it starts; empty while it has not started or could not be placed.
    std::vector<std::optional<std::pair<WindowPixel, WindowPixel>>> _linePaths;
    bool _quit = false;
    bool _writeFailed = false;
};
