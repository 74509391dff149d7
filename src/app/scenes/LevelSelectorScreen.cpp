#include "app/scenes/LevelSelectorScreen.hpp"

#include "app/scenes/ChapterPartFromLevelsSelector.hpp"
#include "app/scenes/LevelsLineFromLevelsSelector.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollList.hpp"
#include "game/board/GameModelService.hpp"
#include "game/board/RemoteConfigsService.hpp"
#include "game/board/Utils.hpp"

#include <utility>

namespace {

constexpr const char* kScreen = "LevelSelectorScreen";

} // namespace

void LevelSelectorScreen::Deserialize(const Engine::TemplateFields& fields)
{
    fields.Read("_levelLinePrefab", _levelLinePrefab);
    fields.Read("_nextChapterPrefab", _nextChapterPrefab);
    _LevelsGoRoot = fields.ComponentAt<Engine::UI::RectTransform>("_LevelsGoRoot");
    _closeButton = fields.ComponentAt<Engine::UI::Button>("_closeButton");
    _overlay.Deserialize(fields);
}

int LevelSelectorScreen::ChapterPosition(int levelIdx, const RemoteConfigsService& remoteConfigsService)
{
    std::optional<std::string> chapterId = Utils::GetChapterIdByLevelIdx(levelIdx, remoteConfigsService);
    if (!chapterId) {
        return -1;
    }
    const auto& chapters = remoteConfigsService.ChaptersListConfig().ChapterConfigs;
    for (std::size_t ch = 0; ch < chapters.size(); ++ch) {
        if (chapters[ch].ChapterId == *chapterId) {
            return static_cast<int>(ch);
        }
    }
    return -1;
}

const std::string& LevelSelectorScreen::MainSpriteName(const ChapterConfig& chapter, int chapterPosition, int levelIdx,
                                                       int cur, int curChapter)
{
    if (curChapter < chapterPosition) {
        return chapter.LevelClosedImage;
    }
    if (levelIdx == cur) {
        return chapter.LevelAvailableImage;
    }
    if (levelIdx < cur) {
        return chapter.LevelPassedImage;
    }
    return chapter.LevelDisabledImage;
}

bool LevelSelectorScreen::IsShown() const { return GetGameObject().ActiveSelf(); }

template <class T>
T* LevelSelectorScreen::Make(const std::string& templateName, const std::string& name, const char* typeName)
{
    Engine::ObjectRef object = GetRuntime().Instantiate(templateName, &_LevelsGoRoot->GetGameObject());
    T* part = object ? object->GetComponentInChildren<T>() : nullptr;
    if (part == nullptr) {
        if (object) {
            object->Destroy();
        }
        Engine::Console::LogError(std::string(kScreen) + ": the template \"" + templateName + "\" is missing or has no " +
                                  typeName);
        return nullptr;
    }
    object->SetName(name);
    return part;
}

void LevelSelectorScreen::Show(RemoteConfigsService& remoteConfigsService, GameModelService& gameModelService,
                               std::function<void(int)> playLevel)
{
    // Show and Hide alternate; a second Show without a Hide starts from an empty list all the same.
    Clear();
    GetGameObject().SetActive(true);
    _overlay.PlayOpening();
    _remoteConfigsService = Engine::RefTo(remoteConfigsService);
    if (ScreenOverlay::Require(_closeButton.Get() != nullptr, kScreen, "_closeButton")) {
        _close = _closeButton->OnClick([this] { Hide(); });
    }
    if (!ScreenOverlay::Require(_LevelsGoRoot.Get() != nullptr, kScreen, "_LevelsGoRoot")) {
        return;
    }
    // Until the scroll of the next frame, the list shows its top rather than where the last Show left it.
    _LevelsGoRoot->SetAnchoredPosition({_LevelsGoRoot->AnchoredPosition().x, 0});

    // Stored progress outside the level list reads as the nearest level.
    const int cur = Utils::NearestValidLevelIdx(gameModelService.CurLevelIdx(), remoteConfigsService);
    const int curChapter = ChapterPosition(cur, remoteConfigsService);
    const auto& chapters = remoteConfigsService.ChaptersListConfig().ChapterConfigs;
    const int chapterCount = static_cast<int>(chapters.size());
    int i = 0;
    Engine::Ref<Engine::UI::RectTransform> target;
    for (int ch = 0; ch < chapterCount; ++ch) {
        const ChapterConfig& chapter = chapters[static_cast<std::size_t>(ch)];
        auto* header = Make<ChapterPartFromLevelsSelector>(_nextChapterPrefab, "Chapter" + std::to_string(ch + 1),
                                                          "ChapterPartFromLevelsSelector");
        if (header == nullptr) {
            return;
        }
        header->Show(chapter, curChapter >= ch);
        _chaptersGO.push_back(Engine::RefTo(*header));

        const int count = static_cast<int>(chapter.LevelsIds.size());
        for (int k = 0; k < count; k += 4) {
            auto* line = Make<LevelsLineFromLevelsSelector>(
                _levelLinePrefab, "Row" + std::to_string(_levelsLinesGO.size() + 1), "LevelsLineFromLevelsSelector");
            if (line == nullptr) {
                return;
            }
            std::array<LevelInfo, LevelsLineFromLevelsSelector::LevelsPerLine> records;
            for (int j = 0; j < 4; ++j) {
                LevelInfo& record = records[static_cast<std::size_t>(j)];
                if (k + j >= count) {
                    record.MainSpriteName = chapter.LevelClosedImage;
                    continue;
                }
                record.Id = chapter.LevelsIds[static_cast<std::size_t>(k + j)];
                record.Idx = i;
                record.Name = std::to_string(i + 1);
                record.Availabled = i == cur;
                record.Passed = i < cur;
                record.MainSpriteName = MainSpriteName(chapter, ch, i, cur, curChapter);
                if (i == cur) {
                    Engine::GameObject& opened = k == 0 ? header->GetGameObject() : line->GetGameObject();
                    target = Engine::RefTo(Engine::UI::RectTransform::Of(opened));
                }
                ++i;
            }
            const bool nextLineIsChapter = count == k + 4;
            const bool nextAvailable = nextLineIsChapter ? (ch + 1 < chapterCount && curChapter >= ch + 1) : curChapter >= ch;
            line->Show(records, nextLineIsChapter, nextAvailable, ch + 1 < chapterCount, playLevel);
            _levelsLinesGO.push_back(Engine::RefTo(*line));
        }
    }
    _scroll = StartRoutine(ScrollUpdater(target));
}

Engine::Routine LevelSelectorScreen::ScrollUpdater(Engine::Ref<Engine::UI::RectTransform> target)
{
    co_yield nullptr;
    Engine::UI::RectTransform* root = _LevelsGoRoot.Get();
    Engine::UI::RectTransform* to = target.Get();
    if (root == nullptr || to == nullptr) {
        co_return;
    }
    root->SetAnchoredPosition({root->AnchoredPosition().x, -to->LocalPosition().y});
    // The current row goes to the top unless that would leave the list's end above the bottom edge: the
    // list then shows its end (the last rows of the game).
    if (Engine::GameObject* viewport = root->GetGameObject().Parent()) {
        if (auto* list = viewport->GetComponent<Engine::UI::ScrollList>()) {
            list->StopMovement();
            list->ClampToEnds();
        }
    }
}

void LevelSelectorScreen::Clear()
{
    if (_scroll) {
        StopRoutine(_scroll);
        _scroll.reset();
    }
    for (const auto& line : _levelsLinesGO) {
        if (LevelsLineFromLevelsSelector* alive = line.Get()) {
            alive->GetGameObject().Destroy();
        }
    }
    _levelsLinesGO.clear();
    for (const auto& chapter : _chaptersGO) {
        if (ChapterPartFromLevelsSelector* alive = chapter.Get()) {
            alive->Hide();
            alive->GetGameObject().Destroy();
        }
    }
    _chaptersGO.clear();
}

void LevelSelectorScreen::Hide()
{
    if (Engine::UI::Button* close = _closeButton.Get()) {
        close->RemoveAllListeners();
    }
    _close.Reset();
    Clear();
    GetGameObject().SetActive(false);
}
