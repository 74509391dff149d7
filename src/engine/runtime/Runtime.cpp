/*
 * Drives the frame and owns the object tree, kept as a list of scene roots and a list of
 * persistent roots. Step advances the clocks, then runs systems, load completions, component
 * updates, tweens and routines, rendering and the end-of-frame work in a fixed order. Destruction
 * has two phases: a request marks the whole subtree and queues its top object, and ProcessDestroys
 * later tears it down and unlinks it. A scene load asked for during a frame waits until that
 * frame's destroys are done. Constructing a runtime makes it the current one, and its destructor
 * puts the previous one back.
 */
#include "engine/runtime/Runtime.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/ObjectTemplate.hpp"
#include "engine/runtime/SceneController.hpp"
#include "engine/runtime/TemplateInstantiator.hpp"

#include <algorithm>
#include <exception>

namespace Engine {

namespace {

Runtime* g_current = nullptr;

// Collects depth first, a parent's controllers before its children's; LoadPendingScene calls
// OnCreated in this order.
void CollectControllers(GameObject& object, std::vector<SceneController*>& out)
{
    for (const auto& component : object.Components()) {
        if (auto* controller = dynamic_cast<SceneController*>(component.get())) {
            out.push_back(controller);
        }
    }
    for (const auto& child : object.Children()) {
        CollectControllers(*child, out);
    }
}

} // namespace

// An empty data folder turns saving off: the preferences get an empty path, and both places that
// save them are skipped.
Runtime::Runtime(RuntimeSettings settings)
    : _settings(std::move(settings)), _resources(_settings.assetRoots),
      _prefs(_settings.dataDir.empty() ? std::filesystem::path() : _settings.dataDir / "prefs.json"),
      _device(_settings.dataDir)
{
    if (_settings.seed) {
        _random.Seed(*_settings.seed);
    }
    _previous = g_current;
    g_current = this;
}

Runtime::~Runtime()
{
    // Systems stop first, while the objects they may still call back into (the completion of a last web
    // request, say) are alive; then every object is destroyed with its OnDisable / OnDestroy.
    Shutdown();
    _routines.StopAll();
    // StopAll only marks the routines. This update resumes none of them but ends in Compact, which
    // destroys their bodies while the objects their locals may refer to still exist.
    _routines.Update(0, 0);
    // Built as a copy because ProcessDestroys erases from both lists. Scene objects come first, so
    // they are torn down before persistent ones.
    auto roots = _sceneRoots;
    roots.insert(roots.end(), _persistentRoots.begin(), _persistentRoots.end());
    DestroyRoots(std::move(roots));
    if (!_settings.dataDir.empty()) {
        _prefs.Save();  // in case an OnDestroy changed a value
    }
    if (g_current == this) {
        g_current = _previous;
    }
}

Runtime& Runtime::Current()
{
    if (g_current == nullptr) {
        throw std::logic_error("no engine runtime is running");
    }
    return *g_current;
}

Runtime* Runtime::TryCurrent() { return g_current; }

ObjectRef Runtime::CreateObject(std::string name, GameObject* parent)
{
    auto object = std::make_shared<GameObject>(*this, std::move(name));
    if (parent != nullptr) {
        object->_parent = parent;
        // Inherited from the parent because RootsOf goes by this flag, not by the object's place
        // in the tree.
        object->_persistent = parent->_persistent;
        parent->_children.push_back(object);
    } else {
        _sceneRoots.push_back(object);
    }
    return ObjectRef(object);
}

std::vector<std::shared_ptr<GameObject>>& Runtime::RootsOf(const GameObject& object)
{
    return object._persistent ? _persistentRoots : _sceneRoots;
}

void Runtime::DontDestroyOnLoad(GameObject& object)
{
    if (object.IsDestroyRequested()) {
        return;
    }
    // The root lists hold only objects without a parent, so a child is detached before it is moved
    // to the persistent list.
    if (object.Parent() != nullptr) {
        object.SetParent(nullptr);
    }
    if (object._persistent) {
        return;
    }
    // A strong reference taken before the erase, which may drop the one that the tree holds.
    auto self = std::static_pointer_cast<GameObject>(object.shared_from_this());
    _sceneRoots.erase(std::remove(_sceneRoots.begin(), _sceneRoots.end(), self), _sceneRoots.end());
    _persistentRoots.push_back(self);
    std::function<void(GameObject&)> mark = [&](GameObject& o) {
        o._persistent = true;
        for (const auto& child : o._children) {
            mark(*child);
        }
    };
    mark(object);
}

// Walks parents before children and persistent roots before scene roots. An object marked for
// destruction is skipped with its subtree, while a false from `visit` ends the whole walk. The
// live lists are iterated, so `visit` must not add, move or unlink objects.
void Runtime::VisitObjects(const std::function<bool(GameObject&)>& visit) const
{
    std::function<bool(GameObject&)> walk = [&](GameObject& object) {
        if (object.IsDestroyRequested()) {
            return true;
        }
        if (!visit(object)) {
            return false;
        }
        for (const auto& child : object._children) {
            if (!walk(*child)) {
                return false;
            }
        }
        return true;
    };
    for (const auto* roots : {&_persistentRoots, &_sceneRoots}) {
        for (const auto& root : *roots) {
            if (!walk(*root)) {
                return;
            }
        }
    }
}

// With duplicate names the first in walk order wins, so a persistent object hides a scene object
// of the same name; no match gives an empty reference.
ObjectRef Runtime::FindObject(const std::string& name) const
{
    ObjectRef found;
    VisitObjects([&](GameObject& object) {
        if (object.Name() == name) {
            found = object.Self();
            return false;
        }
        return true;
    });
    return found;
}

void Runtime::MarkDestroyRequested(GameObject& object)
{
    object._destroyRequested = true;
    for (const auto& component : object._components) {
        _lifecycle.RequestDestroy(*component);
    }
    for (const auto& child : object._children) {
        MarkDestroyRequested(*child);
    }
}

void Runtime::RequestDestroy(GameObject& object)
{
    if (object.IsDestroyRequested()) {
        return;
    }
    MarkDestroyRequested(object);
    // Only the top object is queued, as FinalizeDestroy reaches the descendants itself. The mark
    // checked above keeps a second request from queuing it twice.
    _destroyQueue.push_back(std::static_pointer_cast<GameObject>(object.shared_from_this()));
}

void Runtime::Destroy(GameObject& object) { RequestDestroy(object); }

void Runtime::Destroy(Component& component) { _lifecycle.QueueDestroy(component); }

void Runtime::FinalizeDestroy(GameObject& object)
{
    // Parents' components get their teardown calls before their children's and are retired only after them,
    // so a child's teardown may still reach its parent's components.
    for (const auto& component : object._components) {
        _lifecycle.TearDown(*component);
    }
    // Copied because teardown calls run component code that may change the child list.
    auto children = object._children;
    for (const auto& child : children) {
        FinalizeDestroy(*child);
    }
    for (const auto& component : object._components) {
        _lifecycle.Retire(*component);
    }
    object._destroyed = true;
}

void Runtime::DestroyRoots(std::vector<std::shared_ptr<GameObject>> roots)
{
    for (const auto& root : roots) {
        RequestDestroy(*root);
    }
    ProcessDestroys();
}

void Runtime::ProcessDestroys()
{
    bool any = false;
    // Repeats because a teardown may request further destroys. Those land in the emptied queue and
    // are handled in the next round, not in the list being iterated.
    while (!_destroyQueue.empty() || _lifecycle.HasQueuedDestroys()) {
        any = true;
        _lifecycle.DestroyQueued();
        auto objects = std::move(_destroyQueue);
        _destroyQueue.clear();
        for (const auto& object : objects) {
            // A child created under an already marked parent can be queued behind it, and the
            // parent's teardown has then dealt with it.
            if (object->_destroyed) {
                continue;
            }
            FinalizeDestroy(*object);
            auto& owner = object->_parent != nullptr ? object->_parent->_children : RootsOf(*object);
            owner.erase(std::remove(owner.begin(), owner.end(), object), owner.end());
            object->_parent = nullptr;
        }
    }
    if (any) {
        _lifecycle.Compact();
    }
}

void Runtime::RegisterScene(const std::string& name, SceneBuilder builder) { _scenes[name] = std::move(builder); }

void Runtime::LoadScene(const std::string& name)
{
    if (!HasScene(name)) {
        Console::LogError("scene \"" + name + "\" cannot be loaded: no scene of that name is registered");
        return;
    }
    // One name is kept, so a later request replaces an earlier one. Outside a frame the load
    // happens at once; a request made while a scene is being built waits for the end of the next
    // Step.
    _pendingScene = name;
    if (!_inFrame && !_loadingScene) {
        LoadPendingScene();
    }
}

void Runtime::LoadPendingScene()
{
    if (!_pendingScene) {
        return;
    }
    // Taken and cleared before anything runs, so that a LoadScene made by a teardown or by the
    // builder is kept and not wiped.
    std::string name = std::move(*_pendingScene);
    _pendingScene.reset();
    _loadingScene = true;
    // Only scene roots go; persistent ones stay. The old scene's teardown still sees its own name
    // as the active scene.
    DestroyRoots(_sceneRoots);
    _activeScene = name;
    _lifecycle.BeginBuild();
    try {
        _scenes[name](*this);
    } catch (const std::exception& error) {
        // Whatever the builder made before the error stays, and its controllers still get
        // OnCreated.
        Console::LogException("building scene " + name + " raised: " + error.what());
    }
    // Gathered in full before the first call, so a controller that is added by an OnCreated is not
    // called in this loop.
    std::vector<SceneController*> controllers;
    auto roots = _sceneRoots;
    for (const auto& root : roots) {
        CollectControllers(*root, controllers);
    }
    for (SceneController* controller : controllers) {
        ComponentLifecycle::Guarded("OnCreated", *controller, [&] { controller->OnCreated(); });
    }
    _lifecycle.EndBuild();
    _loadingScene = false;
}

ObjectRef Runtime::Instantiate(std::string_view templateName, GameObject* parent)
{
    auto objectTemplate = _resources.LoadTemplate(templateName);
    if (!objectTemplate) {
        // Callers get an empty reference here and must test for it.
        Console::LogError("template \"" + std::string(templateName) + "\" cannot be instantiated: it is missing or invalid");
        return {};
    }
    return Instantiate(*objectTemplate, parent);
}

ObjectRef Runtime::Instantiate(const ObjectTemplate& objectTemplate, GameObject* parent)
{
    return TemplateInstantiator(*this, _lifecycle).Instantiate(objectTemplate, parent);
}

void Runtime::Step(double deltaSeconds, double realDeltaSeconds)
{
    _inFrame = true;
    ++_time.frameCount;
    // With a delta of 0.02 and a time scale of 0.5, game time moves by 0.01 while real time moves
    // by the full real delta. A scale of 0 stops game time, yet frames are still counted.
    double scaled = deltaSeconds * _time.timeScale;
    _time.deltaTime = static_cast<float>(scaled);
    _time.unscaledDeltaTime = static_cast<float>(realDeltaSeconds);
    _time.time += scaled;
    _time.realtimeSinceStartup += realDeltaSeconds;
    // Must come before the systems and load completions: a routine they start would otherwise be
    // stamped with the previous frame and could resume in this one.
    _routines.BeginFrame(_time.frameCount);
    _tweens.BeginFrame(_time.frameCount);

    // Indexed, with the size read again each time, because a system may add another one during the
    // call and make the vector reallocate.
    for (std::size_t i = 0; i < _systems.size(); ++i) {
        try {
            _systems[i]->BeginFrame(*this);
        } catch (const std::exception& error) {
            Console::LogException(std::string("a platform system raised at the start of a frame: ") + error.what());
        }
    }
    _resources.PumpCompletions();

    _lifecycle.RunStarts();
    const float delta = _time.deltaTime;
    _lifecycle.RunUpdates(delta);
    _tweens.Update(scaled, realDeltaSeconds);
    _routines.Update(scaled, realDeltaSeconds);
    _lifecycle.RunLateUpdates(delta);
    for (std::size_t i = 0; i < _systems.size(); ++i) {
        try {
            _systems[i]->Render(*this);
        } catch (const std::exception& error) {
            Console::LogException(std::string("a platform system raised while rendering: ") + error.what());
        }
    }
    _routines.RunEndOfFrame();
    // Runs while _inFrame is still set, so a LoadScene from a teardown is only noted and then
    // picked up just below.
    ProcessDestroys();
    _inFrame = false;
    if (_pendingScene) {
        LoadPendingScene();
    }
}

void Runtime::RunFrames(int count, double deltaSeconds)
{
    // Quit only sets a flag, so the frame that asks for it runs to its end and no further one
    // starts.
    for (int i = 0; i < count && !_quitRequested; ++i) {
        Step(deltaSeconds);
    }
}

std::shared_ptr<Coroutine> Runtime::StartRoutine(Routine routine)
{
    // Without an owner the routine is not tied to any object, so a scene load does not stop it.
    return _routines.Start(std::move(routine), {}, false);
}

// Stores the state first, so handlers already see the new value, then calls components before
// event subscribers. Nothing compares it with the old value, so repeating a state notifies again;
// SetPaused works alike.
void Runtime::SetFocus(bool hasFocus)
{
    _hasFocus = hasFocus;
    _lifecycle.ForEachActive([&](Component& component) {
        ComponentLifecycle::Guarded("OnApplicationFocus", component, [&] { component.OnApplicationFocus(hasFocus); });
    });
    FocusChanged.Raise(hasFocus);
}

void Runtime::SetPaused(bool paused)
{
    _paused = paused;
    _lifecycle.ForEachActive([&](Component& component) {
        ComponentLifecycle::Guarded("OnApplicationPause", component, [&] { component.OnApplicationPause(paused); });
    });
    PauseChanged.Raise(paused);
}

void Runtime::AddSystem(std::shared_ptr<RuntimeSystem> system)
{
    if (system) {
        _systems.push_back(std::move(system));
    }
}

void Runtime::Quit(int exitCode)
{
    _quitRequested = true;
    _exitCode = exitCode;
}

void Runtime::Shutdown()
{
    if (_shutDown) {
        return;
    }
    // Set before the loop, so a repeated call, such as the destructor's after an explicit
    // shutdown, does nothing.
    _shutDown = true;
    // Reverse order of adding, so a system is shut down before the ones it was added after.
    // Preferences are saved afterwards to include changes made by systems on their way out.
    for (auto it = _systems.rbegin(); it != _systems.rend(); ++it) {
        try {
            (*it)->Shutdown(*this);
        } catch (const std::exception& error) {
            Console::LogException(std::string("a platform system raised while shutting down: ") + error.what());
        }
    }
    if (!_settings.dataDir.empty()) {
        _prefs.Save();
    }
}

} // namespace Engine
