/*
 * Holds the list of chapters as plain data, with the ids of two tutorial levels beside it. The
 * macro after each struct describes its fields to the engine's JSON records, and FindChapter looks
 * a chapter up by id.
 */
#pragma once

#include "engine/runtime/JsonRecord.hpp"

#include <string>
#include <string_view>
#include <vector>

struct ChapterConfig {
    std::string ChapterId;
    std::string LevelsMapSkinId;
    std::string LobbyBgSkinId;
    std::string LevelSkinId;
    std::string NameLocale;
    std::string Siluete1EnabledImage;
    std::string Siluete2EnabledImage;
    std::string Siluete1DisabledImage;
    std::string Siluete2DisabledImage;
    std::string LevelAvailableImage;
    std::string LevelPassedImage;
    std::string LevelClosedImage;
    std::string LevelDisabledImage;
    std::vector<std::string> LevelsIds;
};
// The fields are listed by hand, so one added to the struct has to be added here to become part of
// the record.
ENGINE_JSON_RECORD(ChapterConfig, ChapterId, LevelsMapSkinId, LobbyBgSkinId, LevelSkinId, NameLocale,
                   Siluete1EnabledImage, Siluete2EnabledImage, Siluete1DisabledImage, Siluete2DisabledImage,
                   LevelAvailableImage, LevelPassedImage, LevelClosedImage, LevelDisabledImage, LevelsIds)

/// The text "ChaptersListConfig".
struct ChaptersListConfig {
    std::string IntroTutorialLevelId;
    std::string BushTutorialLevelId;
    std::vector<ChapterConfig> ChapterConfigs;

    /// The first chapter with this id (exact, case-sensitive), or nullptr.
    const ChapterConfig* FindChapter(std::string_view id) const
    {
        // Scans in list order, so the earlier of two equal ids wins. The pointer refers into
        // ChapterConfigs and must not be kept across changes to that vector.
        for (const ChapterConfig& chapter : ChapterConfigs) {
            if (chapter.ChapterId == id) {
                return &chapter;
            }
        }
        return nullptr;
    }
};
ENGINE_JSON_RECORD(ChaptersListConfig, IntroTutorialLevelId, BushTutorialLevelId, ChapterConfigs)
