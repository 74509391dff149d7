/*
 * Indexes the files under a list of root folders and serves them by name without extension.
 * AddRoot extends _entries, and Find searches that index and not the disk, so a file created later
 * is not seen. Texts and templates are located through Find, while pictures go to the registered
 * decoder if there is one. The asynchronous loads queue an entry in _pending; their callbacks run
 * and their operations complete only when PumpCompletions is called.
 */
#include "engine/runtime/Resources.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/JsonRecord.hpp"
#include "engine/runtime/ObjectTemplate.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace Engine {

namespace {

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Splits "a/b/Name.template.json" into its kind and its name without extension.
std::optional<std::pair<ResourceKind, std::string>> Classify(const std::string& relative)
{
    // The first match wins, so ".template.json" must stay ahead of ".json"; otherwise
    // "Zombie.template.json" would become a text named "Zombie.template". Extensions are matched
    // with regard to case.
    static const std::pair<std::string_view, ResourceKind> kinds[] = {
        {".template.json", ResourceKind::Template}, {".json", ResourceKind::Text}, {".txt", ResourceKind::Text},
        {".svg", ResourceKind::Picture},          {".png", ResourceKind::Picture}, {".wav", ResourceKind::Audio},
        {".ogg", ResourceKind::Audio},
    };
    for (const auto& [extension, kind] : kinds) {
        if (EndsWith(relative, extension)) {
            return std::make_pair(kind, relative.substr(0, relative.size() - extension.size()));
        }
    }
    return std::nullopt;
}

bool SameFolderName(std::string_view a, std::string_view b)
{
    // The casts are needed because tolower is undefined for negative values, which a plain char
    // can hold for bytes outside ASCII.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Whether `requested` names `entryName`: equal, or equal to its trailing '/'-separated part; folder parts
// match without regard to case, the last part exactly.
bool NameMatches(std::string_view entryName, std::string_view requested)
{
    if (requested.empty() || requested.size() > entryName.size()) {
        return false;
    }
    // For the entry "Art/Enemies/Zombie" and the request "enemies/Zombie", start is 4 and the
    // character before it is a slash, so the comparison goes on and matches. The request "bie"
    // starts after an "m" and is refused, as it would cut a name in two.
    std::size_t start = entryName.size() - requested.size();
    if (start > 0 && entryName[start - 1] != '/') {
        return false;
    }
    std::string_view tail = entryName.substr(start);
    std::size_t lastSlash = requested.rfind('/');
    std::size_t fileStart = lastSlash == std::string_view::npos ? 0 : lastSlash + 1;
    // Both views have the same length here, so one fileStart splits both into folders and file
    // name.
    return tail.substr(fileStart) == requested.substr(fileStart) &&
           SameFolderName(tail.substr(0, fileStart), requested.substr(0, fileStart));
}

} // namespace

Resources::Resources(std::vector<std::filesystem::path> roots)
{
    for (const auto& root : roots) {
        AddRoot(root);
    }
}

Resources::~Resources() = default;

// The order of calls matters: entries of earlier roots come first in _entries and win when several
// match equally well.
void Resources::AddRoot(const std::filesystem::path& root)
{
    _roots.push_back(root);
    Index(root);
}

void Resources::Index(const std::filesystem::path& root)
{
    std::error_code error;
    // A root that is not a folder adds no entries and raises nothing.
    if (!std::filesystem::is_directory(root, error)) {
        return;
    }
    std::vector<Entry> found;
    // The error code keeps the walk from throwing. When advancing fails the loop ends, and the
    // files found until then are still indexed.
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error)) {
            continue;
        }
        // The generic form uses "/" on every platform, which NameMatches relies on.
        std::string relative = std::filesystem::relative(it->path(), root, error).generic_string();
        if (auto classified = Classify(relative)) {
            found.push_back({classified->second, classified->first, it->path()});
        }
    }
    // Shorter names first, so that a name given by its trailing part prefers the shallowest file.
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
    });
    // Sorting covers this root only, so a longer name from an earlier root still comes before a
    // shorter one from a later root.
    _entries.insert(_entries.end(), found.begin(), found.end());
}

// Two passes, so that an exact name in any root beats a trailing match: with "UI/Icon" in the
// first root and "Icon" in the second, "Icon" finds the second.
std::optional<std::filesystem::path> Resources::Find(std::string_view name, ResourceKind kind) const
{
    for (const auto& entry : _entries) {
        if (entry.kind == kind && entry.name == name) {
            return entry.path;
        }
    }
    for (const auto& entry : _entries) {
        if (entry.kind == kind && NameMatches(entry.name, name)) {
            return entry.path;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view name) const
{
    auto path = Find(name, ResourceKind::Text);
    if (!path) {
        return std::nullopt;
    }
    // Binary mode keeps line endings as they are in the file. Nothing is cached, so each call
    // reads again.
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::shared_ptr<const ObjectTemplate> Resources::LoadTemplate(std::string_view name)
{
    // The cache is keyed by the name as requested, so "Zombie" and "Enemies/Zombie" are parsed and
    // kept separately even when they lead to the same file.
    if (auto cached = _templates.find(name); cached != _templates.end()) {
        return cached->second;
    }
    auto path = Find(name, ResourceKind::Template);
    // A name that is not found is not cached, so it can still be found after another AddRoot.
    if (!path) {
        return nullptr;
    }
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::shared_ptr<const ObjectTemplate> parsed;
    try {
        parsed = std::make_shared<const ObjectTemplate>(ObjectTemplate::Parse(text.str(), std::string(name)));
    } catch (const Json::JsonError& error) {
        Console::LogError(std::string("template ") + std::string(name) + " cannot be used: " + error.what());
    }
    // A failed parse is stored as null too: the error is logged once, and later calls return null
    // without reading the file.
    _templates.emplace(std::string(name), parsed);
    return parsed;
}

std::shared_ptr<AsyncOperation> Resources::LoadTextAsync(std::string_view name,
                                                         std::function<void(const std::optional<std::string>&)> done)
{
    auto operation = std::make_shared<AsyncOperation>();
    // The text is read right away; only the callback waits for PumpCompletions. A missing text
    // reaches the callback as an empty optional.
    auto text = LoadText(name);
    _pending.push_back({"text \"" + std::string(name) + "\"", operation,
                        [text = std::move(text), done = std::move(done)]() {
                            if (done) {
                                done(text);
                            }
                        }});
    return operation;
}

PictureLoad Resources::LoadPicture(std::string_view name)
{
    const std::string key(name);
    // The decoder is not owned here. Once it is gone, or if none was set, only the index is
    // consulted: the picture counts as loaded without a size, and a missing one is warned about on
    // each call.
    if (auto decoder = _pictureDecoder.lock()) {
        PictureLoad load = decoder->Decode(key);
        load.name = key;
        return load;
    }
    PictureLoad load;
    load.name = key;
    if (Find(name, ResourceKind::Picture)) {
        load.status = PictureLoad::Status::Loaded;
    } else {
        Console::LogWarning("picture \"" + key + "\" not found");
    }
    return load;
}

std::shared_ptr<AsyncOperation> Resources::LoadPictureAsync(std::string_view name, Ref<Object> target,
                                                            std::function<void(const PictureLoad&)> done)
{
    // Ref compares ownership, not life, so only a handle that was never set equals the empty one.
    // A target that is already destroyed is accepted here and dropped when the entry runs.
    if (target == Ref<Object>()) {
        throw std::invalid_argument("the picture \"" + std::string(name) +
                                    "\" cannot be loaded for a target that was never set");
    }
    auto operation = std::make_shared<AsyncOperation>();
    _pending.push_back({"picture \"" + std::string(name) + "\"", operation,
                        [this, name = std::string(name), target = std::move(target), done = std::move(done)]() {
                            // A destroyed target's picture is not even read: it would only be thrown away.
                            auto alive = target.Weak().lock();
                            // The request alone is enough, so the callback is skipped even while
                            // the destroy is still pending. Returning here leaves the operation to
                            // be completed by PumpCompletions as usual. Otherwise the locked
                            // pointer holds the target until the callback has returned.
                            if (!alive || alive->IsDestroyRequested()) {
                                return;
                            }
                            PictureLoad load = LoadPicture(name);
                            if (done) {
                                done(load);
                            }
                        }});
    return operation;
}

void Resources::PumpCompletions()
{
    // The list is taken out first because a callback may start another load, and growing _pending
    // would invalidate the loop. Such new entries wait for the next call.
    auto pending = std::move(_pending);
    _pending.clear();
    for (auto& entry : pending) {
        auto guarded = [&entry](const std::function<void()>& call) {
            try {
                call();
            } catch (const std::exception& error) {
                Console::LogException("the completion of loading " + entry.what + " raised: " + error.what());
            } catch (...) {
                Console::LogException("the completion of loading " + entry.what + " raised an unknown error");
            }
        };
        // Guarded separately, so an operation completes even if its callback raised, and the
        // remaining entries still run. The callback goes first, so it has finished by the time the
        // operation completes.
        guarded(entry.complete);
        guarded([&entry] { entry.operation->Complete(); });
    }
}

std::vector<std::string> Resources::Names(ResourceKind kind) const
{
    std::vector<std::string> names;
    for (const auto& entry : _entries) {
        if (entry.kind == kind) {
            names.push_back(entry.name);
        }
    }
    // unique drops only neighbouring duplicates, so the sort has to come first. "Hud.svg" and
    // "Hud.png", or one name in two roots, are listed once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace Engine
