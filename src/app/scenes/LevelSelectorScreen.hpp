#pragma once

#include "app/screens/ScreenOverlay.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Routine.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ChapterPartFromLevelsSelector;
class GameModelService;
class LevelsLineFromLevelsSelector;
class RemoteConfigsService;
struct ChapterConfig;

namespace Engine {
class Coroutine;
}
namespace Engine::UI {
class Button;
class RectTransform;
}

/// The level selector: one scrolled list holding, for every chapter, its header and its rows of four level
/// buttons. Built from the progress store on every Show and destroyed by Hide; it opens scrolled to the
/// current level's row (or its chapter's header, when that level is in the chapter's first row).
///
/// Headers are named "Chapter" + the chapter's position from 1, rows "Row" + their position from 1 over the
/// whole list, and the buttons of levels "Level" + the level's number (see LevelFromLevelsLine).
///
/// Template fields ("LevelSelectorScreen"): "_levelLinePrefab", "_nextChapterPrefab" (template names of a
/// row and of a header); "_LevelsGoRoot" (the list's content, a rectangle with a vertical layout inside a
/// scroll list); "_closeButton"; optional "_background" (faded in) and "_panel" (popped in).
class LevelSelectorScreen : public Engine::Component {
public:
    void Deserialize(const Engine::TemplateFields& fields) override;

    /// Builds the list for the progress of `gameModelService` and shows it; a press on a passed or current
    /// level calls `playLevel` with its global index.
    void Show(RemoteConfigsService& remoteConfigsService, GameModelService& gameModelService,
              std::function<void(int)> playLevel);
    /// Destroys every row and header and hides the screen.
    void Hide();
    bool IsShown() const;
    /// Waits one frame (the layout places the new rows when the frame is drawn), then scrolls the list so
    /// that `target` is at its top, as far as the list's ends allow.
    Engine::Routine ScrollUpdater(Engine::Ref<Engine::UI::RectTransform> target);

    /// Position of the chapter that holds the global level index, in the chapter list; -1 when none does.
    static int ChapterPosition(int levelIdx, const RemoteConfigsService& remoteConfigsService);
    /// The picture of a level button: closed in a chapter not yet reached, then available (current),
    /// passed (earlier) or disabled (later).
    static const std::string& MainSpriteName(const ChapterConfig& chapter, int chapterPosition, int levelIdx, int cur,
                                             int curChapter);

    std::string _levelLinePrefab;
    std::string _nextChapterPrefab;
    Engine::Ref<Engine::UI::RectTransform> _LevelsGoRoot;
    Engine::Ref<Engine::UI::Button> _closeButton;
    Engine::Ref<RemoteConfigsService> _remoteConfigsService;
    std::vector<Engine::Ref<LevelsLineFromLevelsSelector>> _levelsLinesGO;
    std::vector<Engine::Ref<ChapterPartFromLevelsSelector>> _chaptersGO;

private:
    void Clear();
    /// An instance of one of the two templates under the list, named `name`, with its component of type T.
    template <class T>
    T* Make(const std::string& templateName, const std::string& name, const char* typeName);

    ScreenOverlay _overlay;
    Engine::Subscription _close;
    std::shared_ptr<Engine::Coroutine> _scroll;
};
