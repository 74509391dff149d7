#pragma once

#include "engine/runtime/AsyncOperation.hpp"
#include "engine/runtime/Object.hpp"
#include "engine/runtime/PictureDecoder.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class ObjectTemplate;

enum class ResourceKind { Text, Template, Picture, Audio };

/// Named resources under one or more asset roots. A file's resource name is its path below the root without
/// its extension ("config/LevelsConfigs"); a name may also be given by its trailing part ("LevelsConfigs",
/// "Localization/English"), with folder names compared without regard to case and the file name exactly.
/// Kinds by extension: texts .json and .txt; object templates .template.json; pictures .svg and .png;
/// audio clips .wav and .ogg. A missing resource gives an empty result, never an error (a missing picture
/// is a console warning too, as it is when drawn).
class Resources {
public:
    explicit Resources(std::vector<std::filesystem::path> roots = {});
    ~Resources();

    /// Adds a root searched after the existing ones (for example the assets the build generates).
    void AddRoot(const std::filesystem::path& root);
    const std::vector<std::filesystem::path>& Roots() const { return _roots; }

    std::optional<std::filesystem::path> Find(std::string_view name, ResourceKind kind) const;
    std::optional<std::string> LoadText(std::string_view name) const;
    /// The parsed template, cached; nullptr when missing, or when invalid (a console error says why).
    std::shared_ptr<const ObjectTemplate> LoadTemplate(std::string_view name);

    /// Loads a text and reports it at the start of the next frame (the operation completes there too).
    std::shared_ptr<AsyncOperation> LoadTextAsync(std::string_view name,
                                                  std::function<void(const std::optional<std::string>&)> done);
    /// The decoder that reads pictures (the renderer's picture cache), held weakly: once it is gone,
    /// pictures are only looked up.
    void SetPictureDecoder(std::weak_ptr<PictureDecoder> decoder) { _pictureDecoder = std::move(decoder); }
    /// Reads a picture now, through the decoder when there is one.
    PictureLoad LoadPicture(std::string_view name);
    /// Reads a picture at the start of the next frame and reports it to `done` there, a missing or unreadable
    /// one too, but only while `target` (a component or object) lives: once its destroy has been requested the
    /// picture is not read and `done` is not called. The operation completes either way. A target that was
    /// never set raises std::invalid_argument.
    std::shared_ptr<AsyncOperation> LoadPictureAsync(std::string_view name, Ref<Object> target,
                                                     std::function<void(const PictureLoad&)> done);
    /// Runs the completions of asynchronous loads, in the order they were asked for; called by the frame loop
    /// at the start of each frame. Loads asked for meanwhile wait for the next call. A completion that raises
    /// is reported on the console and the others still run.
    void PumpCompletions();

    /// Resource names of one kind, sorted.
    std::vector<std::string> Names(ResourceKind kind) const;

private:
    struct Entry {
        std::string name;  // relative path without extension, '/' separated
        ResourceKind kind;
        std::filesystem::path path;
    };
    struct Pending {
        std::string what;  // for the console, should the completion raise
        std::shared_ptr<AsyncOperation> operation;
        std::function<void()> complete;
    };
    void Index(const std::filesystem::path& root);

    std::vector<std::filesystem::path> _roots;
    std::vector<Entry> _entries;
    std::map<std::string, std::shared_ptr<const ObjectTemplate>, std::less<>> _templates;
    std::weak_ptr<PictureDecoder> _pictureDecoder;
    std::vector<Pending> _pending;
};

} // namespace Engine
