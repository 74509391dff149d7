#pragma once

#include "engine/runtime/ComponentLifecycle.hpp"
#include "engine/runtime/ComponentRegistry.hpp"
#include "engine/runtime/Device.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Preferences.hpp"
#include "engine/runtime/Random.hpp"
#include "engine/runtime/Resources.hpp"
#include "engine/runtime/RoutineScheduler.hpp"
#include "engine/runtime/RuntimeSystem.hpp"
#include "engine/runtime/Time.hpp"
#include "engine/runtime/TweenManager.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

class ObjectTemplate;

struct RuntimeSettings {
    std::vector<std::filesystem::path> assetRoots;
    std::filesystem::path dataDir;  ///< preferences ("prefs.json") and the device identifier live here
    std::optional<std::uint32_t> seed;
};

/// The engine: scene objects, scenes, the frame loop and its services. One runtime is current at a time
/// (the newest one alive); the engine's static conveniences and the library singletons that the game's
/// design names reach the engine through Current().
///
/// One frame (Step): systems' BeginFrame (input, web polling) and completions of asynchronous resource
/// loads; pending Start calls; Update; tweens; routines; LateUpdate; systems' Render; end-of-frame routines;
/// then the destroys requested during the frame take effect, and last a requested scene load.
class Runtime {
public:
    explicit Runtime(RuntimeSettings settings = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Current();
    static Runtime* TryCurrent();

    ObjectRef CreateObject(std::string name, GameObject* parent = nullptr);
    /// Makes a template's object tree under `parent` (nullptr: a root of the current scene).
    ObjectRef Instantiate(const ObjectTemplate& objectTemplate, GameObject* parent = nullptr);
    /// Looks the template up by resource name; an empty handle (and a console error) when it is missing.
    ObjectRef Instantiate(std::string_view templateName, GameObject* parent = nullptr);
    /// Keeps a root object (and its subtree) across scene loads; a child is first detached to the root.
    void DontDestroyOnLoad(GameObject& object);
    void Destroy(GameObject& object);
    void Destroy(Component& component);

    /// The first live component of type T on an object active in the hierarchy (persistent objects first).
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const
    {
        T* found = nullptr;
        VisitObjects([&](GameObject& object) {
            if (found == nullptr && (includeInactive || object.ActiveInHierarchy())) {
                found = object.GetComponent<T>();
            }
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const
    {
        std::vector<T*> found;
        VisitObjects([&](GameObject& object) {
            if (includeInactive || object.ActiveInHierarchy()) {
                for (const auto& c : object.Components()) {
                    if (auto* typed = dynamic_cast<T*>(c.get()); typed != nullptr && !c->IsDestroyRequested()) {
                        found.push_back(typed);
                    }
                }
            }
            return true;
        });
        return found;
    }
    /// The first live object with this name, or an empty handle.
    ObjectRef FindObject(const std::string& name) const;

    using SceneBuilder = std::function<void(Runtime&)>;
    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool HasScene(const std::string& name) const { return _scenes.count(name) != 0; }
    /// Replaces the current scene at the end of the frame (at once when called between frames, outside a
    /// load). An unknown name is a console error and changes nothing.
    void LoadScene(const std::string& name);
    const std::string& ActiveSceneName() const { return _activeScene; }

    /// Runs one frame with the given game and real deltas (seconds, before the time scale).
    void Step(double deltaSeconds, double realDeltaSeconds);
    void Step(double deltaSeconds) { Step(deltaSeconds, deltaSeconds); }
    /// Runs n frames of a fixed delta (a manual clock for tests and --frames).
    void RunFrames(int count, double deltaSeconds = 1.0 / 60.0);
    const Time& GetTime() const { return _time; }
    void SetTimeScale(float scale) { _time.timeScale = scale < 0 ? 0 : scale; }
    bool InFrame() const { return _inFrame; }

    std::shared_ptr<Coroutine> StartRoutine(Routine routine);
    RoutineScheduler& Routines() { return _routines; }
    TweenManager& Tweens() { return _tweens; }
    Resources& GetResources() { return _resources; }
    Preferences& Prefs() { return _prefs; }
    Random& GetRandom() { return _random; }
    Device& GetDevice() { return _device; }
    ComponentRegistry& Components() { return _registry; }
    const std::filesystem::path& DataDir() const { return _settings.dataDir; }

    /// Focus and pause notifications: OnApplicationFocus / OnApplicationPause on every active component.
    void SetFocus(bool hasFocus);
    void SetPaused(bool paused);
    bool HasFocus() const { return _hasFocus; }
    bool IsPaused() const { return _paused; }
    Event<bool> FocusChanged;
    Event<bool> PauseChanged;

    void AddSystem(std::shared_ptr<RuntimeSystem> system);
    template <class T>
    T* GetSystem() const
    {
        for (const auto& system : _systems) {
            if (auto* typed = dynamic_cast<T*>(system.get())) {
                return typed;
            }
        }
        return nullptr;
    }

    void Quit(int exitCode = 0);
    bool QuitRequested() const { return _quitRequested; }
    int ExitCode() const { return _exitCode; }
    /// Stops the systems (in reverse order) and saves the preferences. Also run by the destructor, before it
    /// destroys the remaining objects.
    void Shutdown();

private:
    friend class GameObject;
    friend class Component;

    ComponentLifecycle& Lifecycle() { return _lifecycle; }
    void VisitObjects(const std::function<bool(GameObject&)>& visit) const;
    void RequestDestroy(GameObject& object);
    void MarkDestroyRequested(GameObject& object);
    void ProcessDestroys();
    void FinalizeDestroy(GameObject& object);
    void DestroyRoots(std::vector<std::shared_ptr<GameObject>> roots);  // a copy: destroys change the lists
    void LoadPendingScene();
    std::vector<std::shared_ptr<GameObject>>& RootsOf(const GameObject& object);

    RuntimeSettings _settings;
    Runtime* _previous = nullptr;
    Time _time;
    bool _inFrame = false;
    bool _hasFocus = true;
    bool _paused = false;
    bool _quitRequested = false;
    bool _shutDown = false;
    int _exitCode = 0;

    Resources _resources;
    Preferences _prefs;
    Random _random;
    Device _device;
    ComponentRegistry _registry;
    RoutineScheduler _routines;
    TweenManager _tweens;
    ComponentLifecycle _lifecycle{_routines};
    std::vector<std::shared_ptr<RuntimeSystem>> _systems;

    std::map<std::string, SceneBuilder> _scenes;
    std::string _activeScene;
    std::optional<std::string> _pendingScene;
    bool _loadingScene = false;

    std::vector<std::shared_ptr<GameObject>> _sceneRoots;
    std::vector<std::shared_ptr<GameObject>> _persistentRoots;
    std::vector<std::shared_ptr<GameObject>> _destroyQueue;
};

} // namespace Engine
