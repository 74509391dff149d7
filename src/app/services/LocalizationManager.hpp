#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/JsonRecord.hpp"

#include <array>
#include <map>
#include <string>
#include <string_view>

/// The interface texts of the current language, by key, from the text resources "Localization/<Language>".
/// Keys a newly loaded file lacks keep the text of the language loaded before. The chosen language is kept
/// in the preference "Localization". Every public operation is static and acts on the single instance.
class LocalizationManager : public Engine::Component {
public:
    struct SerializeDictionaryValue {
        std::string Key;
        std::string Value;
    };
    struct SerializeDictionary {
        std::vector<SerializeDictionaryValue> Data;
    };

    static constexpr const char* LocalizationKey = "Localization";
    static constexpr const char* ResourcePrefix = "Localization/";
    /// The order SetNextLocalization steps through.
    static constexpr std::array<std::string_view, 8> LanguageCycle = {
        "English", "Russian", "German", "Spanish", "French", "Italian", "Nederlands", "Portuguese"};

    ~LocalizationManager() override;

    /// Makes this the instance, loads the stored language (else the device's) and keeps the object across
    /// scene loads.
    void Init();

    static std::string Localize(const std::string& key);
    static void SetLocalization(const std::string& language);
    static void SetNextLocalization();
    std::string ChooseNextLocalization() const;
    /// Loads one language file (falling back to English when it is missing or unreadable), stores the
    /// preference and raises ChangeLanguage.
    void LoadLanguage(const std::string& language);

    /// Subscription and its removal may come from any thread; the handlers run on the thread that loads a
    /// language (the main thread). The handler stays until the handle is reset or destroyed.
    static Engine::Subscription SubscribeChangeLanguage(std::function<void()> handler);
    /// Removes the handler of the handle and empties it (the same as resetting it).
    static void UnsubscribeChangeLanguage(Engine::Subscription& subscription);

    /// The file name of the device's system language: the platform's English name, except "Dutch", whose
    /// file is called "Nederlands" in the cycle.
    static std::string LanguageFileForSystemLanguage(const std::string& systemLanguage);

    static LocalizationManager* Instance() { return _instance; }
    const std::string& CurrentLanguage() const { return _currentLanguage; }
    bool HasKey(const std::string& key) const { return _data.count(key) != 0; }

    void OnDestroy() override;

private:
    /// Reads a language file into _data; false (with a console line) when it is missing or unreadable.
    bool ReadLanguageFile(const std::string& language);

    std::string _currentLanguage;
    std::map<std::string, std::string> _data;

    static LocalizationManager* _instance;
    static Engine::Event<>& ChangeLanguage();
};

ENGINE_JSON_RECORD(LocalizationManager::SerializeDictionaryValue, Key, Value)
ENGINE_JSON_RECORD(LocalizationManager::SerializeDictionary, Data)
