/*
 * Loads key-to-text tables from language files and serves them through static calls backed by the
 * one instance that Init registers. Every language change goes through LoadLanguage, which reads
 * the file, falls back to English, saves the choice and raises the change event. Before Init,
 * Localize returns the key itself and the language setters only log an error.
 */
#include "app/services/LocalizationManager.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"

#include <algorithm>

LocalizationManager* LocalizationManager::_instance = nullptr;

namespace {

constexpr const char* kFallbackLanguage = "English";

} // namespace

// The event is a function-local static, not a member, so handlers can subscribe before a manager
// exists and stay subscribed when one is destroyed.
Engine::Event<>& LocalizationManager::ChangeLanguage()
{
    // The event guards its own handler list, so components may subscribe from any thread while a load
    // raises it on the main thread.
    static Engine::Event<> event;
    return event;
}

LocalizationManager::~LocalizationManager()
{
    // Cleared only by its owner: if another manager has run Init since, destroying this one must
    // not unregister it.
    if (_instance == this) {
        _instance = nullptr;
    }
}

void LocalizationManager::OnDestroy()
{
    if (_instance == this) {
        _instance = nullptr;
    }
}

std::string LocalizationManager::LanguageFileForSystemLanguage(const std::string& systemLanguage)
{
    // The platform calls the language "Dutch" while its file carries the language's own name.
    return systemLanguage == "Dutch" ? "Nederlands" : systemLanguage;
}

void LocalizationManager::Init()
{
    _instance = this;
    Engine::Runtime& runtime = GetRuntime();
    Engine::Preferences& prefs = runtime.Prefs();
    // A saved choice wins over the device language. LoadLanguage saves on every call, so the
    // device is asked only while nothing is stored.
    std::string start = prefs.HasKey(LocalizationKey)
                            ? prefs.GetString(LocalizationKey)
                            : LanguageFileForSystemLanguage(runtime.GetDevice().SystemLanguage());
    _currentLanguage = start;
    Engine::Console::Log("Current system language " + _currentLanguage);
    LoadLanguage(_currentLanguage);
    Engine::Console::Log(Localize("StartMenuItem"));
    runtime.DontDestroyOnLoad(GetGameObject());
}

bool LocalizationManager::ReadLanguageFile(const std::string& language)
{
    std::string resource = ResourcePrefix + language;
    std::optional<std::string> text = GetRuntime().GetResources().LoadText(resource);
    if (!text) {
        Engine::Console::Log("Current language " + language + " not found");
        return false;
    }
    // The whole file is parsed into a local record first, so a malformed one leaves the loaded
    // texts untouched.
    SerializeDictionary dictionary;
    try {
        dictionary = Engine::Json::ParseRecord<SerializeDictionary>(*text, resource);
    } catch (const Engine::Json::JsonError& error) {
        Engine::Console::LogError(std::string("language file ") + error.what());
        return false;
    }
    for (const SerializeDictionaryValue& entry : dictionary.Data) {
        // Entries are merged over those already loaded: a key the new file lacks keeps its earlier
        // text, and for a key repeated within the file the last entry wins.
        _data[entry.Key] = entry.Value;
    }
    return true;
}

void LocalizationManager::LoadLanguage(const std::string& language)
{
    _currentLanguage = language;
    // An unknown language is replaced by English, while a failed request for English itself is not
    // tried a second time.
    if (!ReadLanguageFile(language) && language != kFallbackLanguage) {
        _currentLanguage = kFallbackLanguage;
        if (!ReadLanguageFile(kFallbackLanguage)) {
            Engine::Console::LogError("the English language file cannot be loaded: texts show their keys");
        }
    }
    Engine::Preferences& prefs = GetRuntime().Prefs();
    // Stores the language that was settled on, not the one requested, so after a fallback the next
    // start asks for English directly.
    prefs.SetString(LocalizationKey, _currentLanguage);
    prefs.Save();
    // Raised last, so that handlers calling Localize already get the new texts. It is raised even
    // when no file could be read.
    ChangeLanguage().Raise();
}

std::string LocalizationManager::Localize(const std::string& key)
{
    if (_instance == nullptr) {
        Engine::Console::LogError("Localize manager not found");
        return key;
    }
    // Uses find because operator[] would insert an empty text for each unknown key, and later
    // lookups would return that instead of the key.
    auto it = _instance->_data.find(key);
    if (it != _instance->_data.end()) {
        return it->second;
    }
    Engine::Console::Log("Current system language " + _instance->_currentLanguage + " key not found " + key);
    return key;
}

void LocalizationManager::SetLocalization(const std::string& language)
{
    if (_instance == nullptr) {
        Engine::Console::LogError("Localize manager not found");
        return;
    }
    _instance->LoadLanguage(language);
}

void LocalizationManager::SetNextLocalization()
{
    if (_instance == nullptr) {
        Engine::Console::LogError("Localize manager not found");
        return;
    }
    _instance->LoadLanguage(_instance->ChooseNextLocalization());
}

std::string LocalizationManager::ChooseNextLocalization() const
{
    auto it = std::find(LanguageCycle.begin(), LanguageCycle.end(), _currentLanguage);
    // The current language may come from the device or a caller and be outside the cycle; the next
    // one is then English.
    if (it == LanguageCycle.end()) {
        return kFallbackLanguage;
    }
    ++it;
    // The last language of the cycle wraps round to the first.
    return std::string(it == LanguageCycle.end() ? LanguageCycle.front() : *it);
}

Engine::Subscription LocalizationManager::SubscribeChangeLanguage(std::function<void()> handler)
{
    return ChangeLanguage().Subscribe(std::move(handler));
}

void LocalizationManager::UnsubscribeChangeLanguage(Engine::Subscription& subscription) { subscription.Reset(); }
