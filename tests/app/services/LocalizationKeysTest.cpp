/*
 * Collects locale keys into one map from key to places of use, then looks each key up in the
 * language files of LocalizationManager::LanguageCycle. Three collectors fill the map: a text scan
 * of the sources, a recursive walk over the templates, and a reading of two configuration files.
 * The places of use serve only the failure messages. Two further tests do without the map: one
 * checks a fixed list of keys, the other compares each language with English in both directions.
 */
#include "app/services/LocalizationManager.hpp"
#include "common/TestPaths.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

// The shipped language files against every key the game asks for: keys written in the code, keys set on
// localizing components in templates, and keys the configuration implies (chapter names, and the victory and
// defeat texts of each level skin).

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<fs::path> FilesUnder(const fs::path& root, const std::vector<std::string>& suffixes)
{
    std::vector<fs::path> files;
    // A missing folder counts as an empty one, because the recursive iterator would throw on it.
    if (!fs::exists(root)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string name = entry.path().filename().string();
        for (const std::string& suffix : suffixes) {
            // The end of the name is compared instead of the path's extension, which for
            // "Probe.template.json" would be just ".json".
            if (entry.is_regular_file() && name.size() >= suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                files.push_back(entry.path());
                // A name that matches two suffixes is still listed once.
                break;
            }
        }
    }
    return files;
}

/// key -> where it is used
using KeyUses = std::map<std::string, std::set<std::string>>;

/// The literal keys of Localize("key") and SetLocaleKey("key") calls in a source text (a plain scan: the
/// library's regular expressions trip the optimiser's uninitialised-use warning in sanitizer builds).
std::vector<std::string> LiteralKeys(const std::string& text)
{
    std::vector<std::string> keys;
    for (const std::string call : {"Localize(", "SetLocaleKey("}) {
        // The search goes on one character after the last hit, so calls nested in the arguments of
        // another call are found too.
        for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
            std::size_t i = at + call.size();
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
                ++i;
            }
            // An argument that does not start with a quote, such as a variable or the parameter in
            // a declaration, gives no key.
            if (i >= text.size() || text[i] != '"') {
                continue;
            }
            std::size_t close = text.find('"', i + 1);
            if (close == std::string::npos) {
                continue;
            }
            // For Localize("abc") the text between the two quotes is abc. The closing quote is
            // simply the next one, so a literal with an escaped quote is cut short; the backslash
            // left in it keeps it out of the result.
            std::string key = text.substr(i + 1, close - i - 1);
            std::size_t j = close + 1;
            while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) {
                ++j;
            }
            // Keys built at run time (a literal followed by "+") come from the configuration below.
            if (!key.empty() && key.find('\\') == std::string::npos && j < text.size() && text[j] == ')') {
                keys.push_back(key);
            }
        }
    }
    return keys;
}

void KeysInCode(KeyUses& uses)
{
    for (const fs::path& file : FilesUnder(TestCommon::SourceDir() / "src", {".cpp", ".hpp"})) {
        for (const std::string& key : LiteralKeys(ReadFile(file))) {
            // The path is stored relative to the source folder, so a failure message reads the
            // same wherever the tree lies.
            uses[key].insert(fs::relative(file, TestCommon::SourceDir()).string());
        }
    }
}

void KeysInTemplateNode(const nlohmann::json& node, const std::string& where, KeyUses& uses)
{
    if (node.is_object()) {
        if (auto type = node.find("type"); type != node.end() && type->is_string()) {
            std::string name = type->get<std::string>();
            // Each localizing component type keeps its key under its own field name; other types
            // give nullptr and add nothing.
            const char* field = name == "LocalizeText" || name == "LocalizeRichText" ? "_localeKey"
                                : name == "LocalizeImage"                          ? "_key"
                                                                                   : nullptr;
            if (field != nullptr && node.contains(field) && node[field].is_string()) {
                uses[node[field].get<std::string>()].insert(where);
            }
        }
        // The walk enters every value, not just "children" and "components", so a component is
        // found at whatever depth it sits.
        for (const auto& [key, value] : node.items()) {
            KeysInTemplateNode(value, where, uses);
        }
    } else if (node.is_array()) {
        for (const auto& value : node) {
            KeysInTemplateNode(value, where, uses);
        }
    }
}

void KeysInTemplates(KeyUses& uses)
{
    for (const fs::path& file : FilesUnder(TestCommon::AssetsDir(), {".template.json"})) {
        // With exceptions turned off, a syntax error comes back as a discarded value, which the
        // next line can report together with the file's name.
        nlohmann::json root = nlohmann::json::parse(ReadFile(file), nullptr, false);
        // A failed ASSERT returns from this helper alone. The calling test is marked as failed but
        // goes on with the keys gathered so far.
        ASSERT_FALSE(root.is_discarded()) << file << " is not valid JSON";
        KeysInTemplateNode(root, fs::relative(file, TestCommon::SourceDir()).string(), uses);
    }
}

/// false when the shipped configuration is not there to be read.
bool KeysInConfiguration(KeyUses& uses)
{
    fs::path chapters = TestCommon::AssetsDir() / "config" / "ChaptersListConfig.json";
    fs::path skins = TestCommon::AssetsDir() / "config" / "LevelsSkinConfig.json";
    if (!fs::exists(chapters) || !fs::exists(skins)) {
        return false;
    }
    // Unlike the templates, a malformed configuration or a missing field throws here and ends the
    // test.
    nlohmann::json chapterList = nlohmann::json::parse(ReadFile(chapters));
    for (const auto& chapter : chapterList.at("ChapterConfigs")) {
        uses[chapter.at("NameLocale").get<std::string>()].insert("ChaptersListConfig " +
                                                                 chapter.at("ChapterId").get<std::string>());
    }
    nlohmann::json skinList = nlohmann::json::parse(ReadFile(skins));
    for (const auto& skin : skinList.at("LevelsSkins")) {
        std::string id = skin.at("Id").get<std::string>();
        // The skin id becomes the end of the key as it is written, so "Town" asks for
        // "battle_win_screen_text_Town" and the case of the letters matters.
        uses["battle_win_screen_text_" + id].insert("LevelsSkinConfig " + id);
        uses["battle_lose_screen_text_" + id].insert("LevelsSkinConfig " + id);
    }
    return true;
}

std::map<std::string, std::string> LanguageFile(const std::string& language)
{
    std::map<std::string, std::string> entries;
    fs::path file = TestCommon::AssetsDir() / "localization" / (language + ".json");
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the caller gets an empty map.
    EXPECT_TRUE(fs::exists(file)) << "no language file for " << language;
    if (!fs::exists(file)) {
        return entries;
    }
    auto dictionary = Engine::Json::ParseRecord<LocalizationManager::SerializeDictionary>(ReadFile(file), file.string());
    for (const auto& entry : dictionary.Data) {
        // Assignment lets a later entry with the same key replace an earlier one.
        entries[entry.Key] = entry.Value;
    }
    return entries;
}

TEST(LocalizationKeys, EveryKeyTheGameUsesIsTranslatedInEveryLanguageOfTheCycle)
{
    KeyUses uses;
    KeysInCode(uses);
    KeysInTemplates(uses);
    bool configured = KeysInConfiguration(uses);
    // Guards against a scan that finds nothing, which would let the loops below pass without
    // checking a thing.
    ASSERT_TRUE(uses.count("StartMenuItem")) << "the scan of the code found no Localize call";
    for (std::string_view language : LocalizationManager::LanguageCycle) {
        SCOPED_TRACE(std::string(language));
        std::map<std::string, std::string> entries = LanguageFile(std::string(language));
        for (const auto& [key, where] : uses) {
            auto it = entries.find(key);
            EXPECT_TRUE(it != entries.end() && !it->second.empty())
                << "key \"" << key << "\" (used in " << *where.begin() << ") is missing or empty";
        }
    }
    // The skip comes last so that keys from the code and the templates are checked even without
    // the configuration.
    if (!configured) {
        GTEST_SKIP() << "the shipped chapter or skin configuration is missing, so its keys were not checked";
    }
}

TEST(LocalizationKeys, TheContentKeysOfEveryChapterAreInEveryLanguage)
{
    // The chapters and level skins the game ships with, whether or not their configuration has landed.
    const std::vector<std::string> keys = {
        "chapter_name_meadow",           "chapter_name_town",               "chapter_name_graveyard",
        "battle_win_screen_text_Meadow", "battle_lose_screen_text_Meadow",  "battle_win_screen_text_Town",
        "battle_lose_screen_text_Town",  "battle_win_screen_text_Graveyard", "battle_lose_screen_text_Graveyard",
        "StartMenuItem"};
    for (std::string_view language : LocalizationManager::LanguageCycle) {
        std::map<std::string, std::string> entries = LanguageFile(std::string(language));
        for (const std::string& key : keys) {
            EXPECT_TRUE(entries.count(key)) << language << " lacks " << key;
        }
    }
}

TEST(LocalizationKeys, EveryLanguageHasTheEnglishKeysInItsOwnWords)
{
    std::map<std::string, std::string> english = LanguageFile("English");
    // With no English entries the comparisons below would have nothing to compare.
    ASSERT_FALSE(english.empty());
    for (std::string_view language : LocalizationManager::LanguageCycle) {
        if (language == "English") {
            continue;
        }
        SCOPED_TRACE(std::string(language));
        std::map<std::string, std::string> entries = LanguageFile(std::string(language));
        // At most a tenth of the texts may equal the English ones: of 100 keys, 10 equal texts
        // pass, while 11 fail because 11 * 10 is more than 100.
        std::size_t sameAsEnglish = 0;
        for (const auto& [key, text] : english) {
            auto it = entries.find(key);
            // This has to be an ASSERT, because the iterator is dereferenced in the lines that
            // follow.
            ASSERT_TRUE(it != entries.end()) << "lacks " << key;
            EXPECT_FALSE(it->second.empty()) << key;
            sameAsEnglish += it->second == text ? 1 : 0;
        }
        // The loop above finds keys a language lacks, this one finds keys it has in excess;
        // together they demand equal key sets.
        for (const auto& [key, text] : entries) {
            EXPECT_TRUE(english.count(key)) << "has " << key << ", which English lacks";
        }
        // A word may well be the same in two languages ("Vibration"); a file copied from English is not.
        EXPECT_LE(sameAsEnglish * 10, english.size()) << sameAsEnglish << " texts are the English ones";
    }
}

} // namespace
