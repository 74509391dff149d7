/*
 * Holds the skin records of levels and units as read from JSON and looks them up by id. The three
 * finders share one linear search, each over its own list, so an id has to be unique only within
 * its list. A caller has to be ready for nullptr when an id is unknown.
 */
#pragma once

#include "engine/runtime/JsonRecord.hpp"

#include <string>
#include <string_view>
#include <vector>

struct LevelSkinConfig {
    std::string Id;
    std::string ObstaclePrefabName;
    std::string DrawableObstaclePrefabName;
    std::string BackgroundPrefabName;
    std::string ZombieSkinId;
    std::string HumanSkinId;
    std::string UnitsInBushsSkinId;
};
ENGINE_JSON_RECORD(LevelSkinConfig, Id, ObstaclePrefabName, DrawableObstaclePrefabName, BackgroundPrefabName,
                   ZombieSkinId, HumanSkinId, UnitsInBushsSkinId)

struct UnitSkinConfig {
    std::string Id;
    std::string VisualName;
    std::string WinScreenPrefabName;
    float MoveSpeed = 0;
};
ENGINE_JSON_RECORD(UnitSkinConfig, Id, VisualName, WinScreenPrefabName, MoveSpeed)

/// The text "LevelsSkinConfig". The finders return the first entry with the id (exact, case-sensitive), or
/// nullptr.
struct LevelsSkinConfig {
    std::vector<LevelSkinConfig> LevelsSkins;
    std::vector<UnitSkinConfig> UnitsSkins;
    std::vector<UnitSkinConfig> UnitInBushSkins;

    // The result points into the vector, so it is valid only until that list is resized,
    // reassigned or destroyed; this holds for all three finders.
    const LevelSkinConfig* FindLevelSkin(std::string_view id) const { return FindById(LevelsSkins, id); }
    const UnitSkinConfig* FindUnitSkin(std::string_view id) const { return FindById(UnitsSkins, id); }
    const UnitSkinConfig* FindUnitInBushSkin(std::string_view id) const { return FindById(UnitInBushSkins, id); }

private:
    // Works for any entry type whose Id compares with a string_view; an empty list gives nullptr.
    template <class T>
    static const T* FindById(const std::vector<T>& list, std::string_view id)
    {
        for (const T& entry : list) {
            if (entry.Id == id) {
                return &entry;
            }
        }
        return nullptr;
    }
};
ENGINE_JSON_RECORD(LevelsSkinConfig, LevelsSkins, UnitsSkins, UnitInBushSkins)
