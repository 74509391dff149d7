// Object and scene templates: the input is parsed as a template and, when taken, instantiated in a runtime
// without a window that knows the engine's and the game's component types, then run for a frame and
// destroyed. A scratch asset root holds a small template ("Inner") and one that uses itself ("Loop"), so
// that nodes naming other templates reach both the nesting and its limit.
//
// Properties: a refused text raises JsonError naming the template; a taken one gives an instance with an
// object for every node (more when a node brings another template's tree), whose root carries the
// template's root name; nothing escapes from building, running or destroying it.

#include "app/scenes/GameScenes.hpp"
#include "common/ConsoleRecorder.hpp"
#include "common/FuzzCheck.hpp"
#include "common/ScratchDir.hpp"
#include "engine/animation/AnimationComponents.hpp"
#include "engine/render/RenderComponents.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/JsonRecord.hpp"
#include "engine/runtime/ObjectTemplate.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/UIComponents.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kName = "fuzz/Template";

struct World {
    World()
    {
        std::filesystem::path assets = Fuzz::ScratchDir() / "templates";
        std::filesystem::create_directories(assets);
        Fuzz::WriteFile(assets / "Inner.template.json",
                        R"({"name": "Inner", "components": [{"type": "SpriteRenderer", "picture": "missing"}],
                            "children": [{"name": "Leaf", "position": [1, 2]}]})");
        Fuzz::WriteFile(assets / "Loop.template.json", R"({"name": "Loop", "children": [{"template": "Loop"}]})");
        runtime = std::make_unique<Engine::Runtime>(Engine::RuntimeSettings{.assetRoots = {assets}, .seed = 1});
        Engine::Render::RegisterComponents(runtime->Components());
        Engine::UI::RegisterComponents(runtime->Components());
        Engine::Animation::RegisterComponents(runtime->Components());
        RegisterGameComponents(*runtime);
    }

    Fuzz::ConsoleRecorder console;
    std::unique_ptr<Engine::Runtime> runtime;
};

World& TheWorld()
{
    static World world;
    return world;
}

/// Nodes of the tree, and whether any of them names another template. Walked with a list rather than by
/// recursion, so that the harness itself copes with any depth the parser takes.
std::pair<std::size_t, bool> CountNodes(const Engine::TemplateNode& root)
{
    std::size_t count = 0;
    bool namesTemplate = false;
    std::vector<const Engine::TemplateNode*> pending{&root};
    while (!pending.empty()) {
        const Engine::TemplateNode* node = pending.back();
        pending.pop_back();
        ++count;
        namesTemplate = namesTemplate || !node->templateName.empty();
        for (const auto& child : node->children) {
            pending.push_back(&child);
        }
    }
    return {count, namesTemplate};
}

std::size_t CountObjects(Engine::GameObject& root)
{
    std::size_t count = 0;
    std::vector<Engine::GameObject*> pending{&root};
    while (!pending.empty()) {
        Engine::GameObject* object = pending.back();
        pending.pop_back();
        ++count;
        for (const auto& child : object->Children()) {
            pending.push_back(child.get());
        }
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    World& world = TheWorld();
    world.console.Clear();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<Engine::ObjectTemplate> parsed;
    try {
        parsed = std::make_shared<Engine::ObjectTemplate>(Engine::ObjectTemplate::Parse(text, kName));
    } catch (const Engine::Json::JsonError& error) {
        FUZZ_CHECK(std::string_view(error.what()).starts_with(std::string(kName) + ": "), error.what());
        return 0;
    }
    FUZZ_CHECK(parsed->Name() == kName, "the template lost its name");
    auto [nodes, namesTemplate] = CountNodes(parsed->Root());

    Engine::Runtime& runtime = *world.runtime;
    Engine::ObjectRef root = runtime.Instantiate(*parsed);
    FUZZ_CHECK(root, "a parsed template made no object");
    std::size_t objects = CountObjects(*root);
    FUZZ_CHECK(namesTemplate ? objects >= nodes : objects == nodes,
               "the instance has " + std::to_string(objects) + " objects for " + std::to_string(nodes) + " nodes");
    if (parsed->Root().templateName.empty()) {
        FUZZ_CHECK(root->Name() == parsed->Root().name, "the instance root is not named as the template's root");
    }
    runtime.Step(1.0 / 60.0);
    if (root) {
        runtime.Destroy(*root);
    }
    runtime.Step(1.0 / 60.0);
    FUZZ_CHECK(!root, "a destroyed instance is still alive");
    return 0;
}
