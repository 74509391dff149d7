/*
 * Expands an input script into one list of timed actions and plays it against the running game.
 * The constructor builds and sorts the list; BeforeFrame and AfterFrame walk it with a shared
 * cursor, _next, which only moves forward, so a runner plays its script once. Act carries out each
 * action, asking PathOf for pointer positions and Press for clicks on named elements. For each
 * frame, in rising order, the caller must call BeforeFrame, step the runtime, then call
 * AfterFrame.
 */
#include "app/ScriptRunner.hpp"

#include "app/StateDump.hpp"
#include "app/UiElements.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Math.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/InputSystem.hpp"
#include "engine/ui/Presentation.hpp"

#include <fmt/format.h>

#include <algorithm>

using Kind = ScriptCommand::Kind;

// The path slots are sized from the member _script because the parameter has been moved from by
// then; this relies on _script being declared before _linePaths.
ScriptRunner::ScriptRunner(InputScript script) : _script(std::move(script)), _linePaths(_script.commands.size())
{
    for (std::size_t i = 0; i < _script.commands.size(); ++i) {
        const ScriptCommand& command = _script.commands[i];
        int n = command.frame;
        auto add = [&](ActionType type, int frame, bool afterStep = false, float along = 0) {
            _actions.push_back({type, frame, afterStep, i, along});
        };
        switch (command.kind) {
        case Kind::Down:
            add(ActionType::Down, n);
            break;
        case Kind::Move:
            add(ActionType::Move, n);
            break;
        case Kind::Up:
            add(ActionType::Up, n);
            break;
        case Kind::Drag:
        case Kind::Line: {
            int f = command.frames;
            add(ActionType::Down, n);
            // With f = 10 at frame 20 the moves fall in frames 21 to 30, with along running from
            // 0.1 to 1; k = f gives exactly 1, so the last one lands on the end point.
            for (int k = 1; k <= f; ++k) {
                add(ActionType::Move, n + k, false, static_cast<float>(k) / static_cast<float>(f));
            }
            int rest = command.kind == Kind::Line ? kLineRestFrames : 0;
            for (int k = 1; k <= rest; ++k) {
                add(ActionType::Move, n + f + k, false, 1);
            }
            // The release gets a frame of its own after the last move: for f = 10 at frame 20,
            // frame 31 for a drag and 34 for a line.
            add(ActionType::Up, n + f + rest + 1, false, 1);
            break;
        }
        case Kind::Press:
            add(ActionType::Press, n);
            break;
        case Kind::Key:
            add(ActionType::Key, n);
            break;
        case Kind::Shot:
            add(ActionType::Shot, n, true);
            break;
        case Kind::Dump:
            add(ActionType::Dump, n, true);
            break;
        case Kind::Quit:
            add(ActionType::Quit, n, true);
            break;
        }
    }
    // The sort must be stable: commands of one frame act in script order, and only their position
    // in the list records it. Input goes ahead of after-step actions because BeforeFrame stops at
    // the first of those.
    std::stable_sort(_actions.begin(), _actions.end(), [](const Action& a, const Action& b) {
        return a.frame != b.frame ? a.frame < b.frame : (!a.afterStep && b.afterStep);
    });
}

int ScriptRunner::LastFrame() const { return _actions.empty() ? -1 : _actions.back().frame; }

bool ScriptRunner::TakesShots() const
{
    return std::any_of(_script.commands.begin(), _script.commands.end(),
                       [](const ScriptCommand& command) { return command.kind == Kind::Shot; });
}

void ScriptRunner::BeforeFrame(Engine::Runtime& runtime, int frame)
{
    // A waiting after-step action holds back the input behind it until AfterFrame is called, so
    // neither call may be left out.
    while (_next < _actions.size() && _actions[_next].frame <= frame && !_actions[_next].afterStep) {
        Act(runtime, _actions[_next++]);
    }
}

void ScriptRunner::AfterFrame(Engine::Runtime& runtime, int frame)
{
    // Input of a frame the caller skipped goes out late rather than never; it is not expected to happen.
    while (_next < _actions.size() && _actions[_next].frame <= frame) {
        // The loop does not stop at a quit, so a shot listed after quit in the same frame is still
        // taken.
        Act(runtime, _actions[_next++]);
    }
}

void ScriptRunner::Fail(const ScriptCommand& command, const std::string& message) const
{
    Engine::Console::LogError(
        fmt::format("input script {} line {} (frame {}): {}", _script.name, command.line, command.frame, message));
}

std::optional<std::pair<WindowPixel, WindowPixel>> ScriptRunner::PathOf(Engine::Runtime& runtime,
                                                                        const Action& action)
{
    const ScriptCommand& command = _script.commands[action.command];
    const auto& v = command.values;
    if (command.kind != Kind::Line) {
        WindowPixel from{v[0], v[1]};
        WindowPixel to = command.kind == Kind::Drag ? WindowPixel{v[2], v[3]} : from;
        return std::pair{from, to};
    }
    // The end points are fixed at the Down and reused by the moves and the release, so a camera
    // that moves meanwhile does not shift the line. When placing fails the slot stays empty, and
    // the line's remaining actions are dropped without further errors.
    auto& path = _linePaths[action.command];
    if (action.type == ActionType::Down) {
        GridPoint start{static_cast<int>(v[0]), static_cast<int>(v[1])};
        GridPoint end{static_cast<int>(v[2]), static_cast<int>(v[3])};
        auto from = GridPointToWindowPixel(runtime, start);
        auto to = GridPointToWindowPixel(runtime, end);
        if (!from || !to) {
            Fail(command, "line: there is no camera to place the grid points with; the line is not drawn");
        } else {
            path = std::pair{*from, *to};
        }
    }
    return path;
}

void ScriptRunner::Act(Engine::Runtime& runtime, const Action& action)
{
    const ScriptCommand& command = _script.commands[action.command];
    auto* input = runtime.GetSystem<Engine::UI::InputSystem>();
    switch (action.type) {
    case ActionType::Down:
    case ActionType::Move:
    case ActionType::Up: {
        auto path = PathOf(runtime, action);
        if (!path) {
            return;
        }
        if (input == nullptr) {
            Fail(command, "the game takes no pointer input (no input system)");
            return;
        }
        // From x 100 to x 300, an along of 0.25 gives 150.
        WindowPixel at{Engine::Lerp(path->first.x, path->second.x, action.along),
                       Engine::Lerp(path->first.y, path->second.y, action.along)};
        Engine::Render::ScreenPoint point = WindowPixelToScreenPoint(runtime, at);
        if (action.type == ActionType::Down) {
            input->InjectPointerDown(point);
        } else if (action.type == ActionType::Move) {
            input->InjectPointerMove(point);
        } else {
            input->InjectPointerUp(point);
        }
        break;
    }
    case ActionType::Press:
        Press(runtime, command);
        break;
    case ActionType::Key:
        if (input == nullptr) {
            Fail(command, "the game takes no key input (no input system)");
            return;
        }
        input->InjectKeyDown(command.text);
        break;
    case ActionType::Shot:
        // A failed write does not stop the script; the flag is never reset, so WriteFailed can be
        // asked once at the end.
        if (!Engine::UI::SaveScreenshot(runtime, command.text)) {
            _writeFailed = true;
        }
        break;
    case ActionType::Dump:
        if (!WriteStateDump(runtime, action.frame, command.text)) {
            _writeFailed = true;
        }
        break;
    case ActionType::Quit:
        _quit = true;
        runtime.Quit(0);
        break;
    }
}

// The element is looked up when the press acts, so the click follows the layout of that moment.
// Its centre is already a screen point and needs no conversion, unlike the window pixels in Act.
void ScriptRunner::Press(Engine::Runtime& runtime, const ScriptCommand& command)
{
    auto* input = runtime.GetSystem<Engine::UI::InputSystem>();
    if (input == nullptr) {
        Fail(command, "the game takes no pointer input (no input system)");
        return;
    }
    std::optional<UiElement> element = FindUiElement(runtime, command.text);
    if (!element) {
        Fail(command, fmt::format("press {}: {}", command.text,
                                  UiObjectExists(runtime, command.text) ? "the element is not shown"
                                                                        : "no interface element has this path"));
        return;
    }
    input->InjectClick(element->centre);
}
