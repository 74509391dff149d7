#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/GameObject.hpp"

struct ChapterConfig;

namespace Engine::UI {
class Image;
class Label;
}

/// A chapter's header in the level selector: its localized name, two silhouettes and the connector above it.
///
/// Template fields ("ChapterPartFromLevelsSelector"): "_name" (label), "_siluete1", "_siluete2" (images),
/// "_availableDotsGO", "_notAvailableDotsGO".
class ChapterPartFromLevelsSelector : public Engine::Component {
public:
    void Deserialize(const Engine::TemplateFields& fields) override;

    /// Shows the chapter's name and the connector for `awailable` (the chapter is reached), and loads the
    /// silhouettes of that state without waiting; each appears at its native size once found.
    void Show(const ChapterConfig& chapterConfig, bool awailable);
    /// Nothing to undo: the selector destroys the header right after.
    void Hide() {}

    Engine::Ref<Engine::UI::Label> _name;
    Engine::Ref<Engine::UI::Image> _siluete1;
    Engine::Ref<Engine::UI::Image> _siluete2;
    Engine::ObjectRef _availableDotsGO;
    Engine::ObjectRef _notAvailableDotsGO;
};
