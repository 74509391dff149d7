#include "engine/runtime/Runtime.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/ObjectTemplate.hpp"
#include "engine/runtime/SceneController.hpp"
#include "engine/runtime/TemplateFields.hpp"

#include <algorithm>
#include <exception>

namespace Engine {

namespace {

Runtime* g_current = nullptr;

template <class Call>
void Guarded(const char* what, const Component& component, Call&& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        Console::LogException(std::string(what) + " of " + component.Name() + " raised: " + error.what());
    } catch (...) {
        Console::LogException(std::string(what) + " of " + component.Name() + " raised an unknown error");
    }
}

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
    _routines.Update(0, 0);
    auto roots = _sceneRoots;
    roots.insert(roots.end(), _persistentRoots.begin(), _persistentRoots.end());
    for (const auto& root : roots) {
        RequestDestroy(*root);
    }
    ProcessDestroys();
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
    if (object.Parent() != nullptr) {
        object.SetParent(nullptr);
    }
    if (object._persistent) {
        return;
    }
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

void Runtime::RegisterComponent(Component& component)
{
    component._registryIndex = _components.size();
    _components.push_back(&component);
    if (component._gameObject->ActiveInHierarchy()) {
        ActivateComponent(component);
    }
}

void Runtime::ActivateComponent(Component& component)
{
    if (_buildDepth > 0) {
        _activationQueue.push_back(std::static_pointer_cast<Component>(component.shared_from_this()));
        return;
    }
    if (component.IsDestroyRequested() || !component._gameObject->ActiveInHierarchy()) {
        return;
    }
    if (!component._awoken) {
        component._awoken = true;
        Guarded("Awake", component, [&] { component.Awake(); });
    }
    if (component._enabled && !component._enabledCalled && !component.IsDestroyRequested() &&
        component._gameObject->ActiveInHierarchy()) {
        component._enabledCalled = true;
        Guarded("OnEnable", component, [&] { component.OnEnable(); });
        if (!component._started && !component._pendingStart) {
            component._pendingStart = true;
            _startQueue.push_back(std::static_pointer_cast<Component>(component.shared_from_this()));
        }
    }
}

void Runtime::DeactivateComponent(Component& component)
{
    if (component._enabledCalled) {
        component._enabledCalled = false;
        Guarded("OnDisable", component, [&] { component.OnDisable(); });
    }
}

void Runtime::EndBuild()
{
    if (--_buildDepth > 0) {
        return;
    }
    while (!_activationQueue.empty()) {
        auto queue = std::move(_activationQueue);
        _activationQueue.clear();
        for (const auto& weak : queue) {
            if (auto component = weak.lock()) {
                ActivateComponent(*component);
            }
        }
    }
}

void Runtime::MarkDestroyRequested(GameObject& object)
{
    object._destroyRequested = true;
    for (const auto& component : object._components) {
        component->_destroyRequested = true;
        _routines.StopAllOwnedBy(component.get());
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
    _destroyQueue.push_back(std::static_pointer_cast<GameObject>(object.shared_from_this()));
}

void Runtime::Destroy(GameObject& object) { RequestDestroy(object); }

void Runtime::Destroy(Component& component)
{
    if (component.IsDestroyRequested()) {
        return;
    }
    component._destroyRequested = true;
    _routines.StopAllOwnedBy(&component);
    _componentDestroyQueue.push_back(std::static_pointer_cast<Component>(component.shared_from_this()));
}

void Runtime::FinalizeDestroy(GameObject& object)
{
    for (const auto& component : object._components) {
        if (component->_enabledCalled) {
            component->_enabledCalled = false;
            Guarded("OnDisable", *component, [&] { component->OnDisable(); });
        }
        if (component->_awoken) {
            Guarded("OnDestroy", *component, [&] { component->OnDestroy(); });
        }
    }
    auto children = object._children;
    for (const auto& child : children) {
        FinalizeDestroy(*child);
    }
    for (const auto& component : object._components) {
        component->_destroyed = true;
        if (component->_registryIndex < _components.size() &&
            _components[component->_registryIndex] == component.get()) {
            _components[component->_registryIndex] = nullptr;
        }
    }
    object._destroyed = true;
}

void Runtime::ProcessDestroys()
{
    bool any = false;
    while (!_destroyQueue.empty() || !_componentDestroyQueue.empty()) {
        any = true;
        auto components = std::move(_componentDestroyQueue);
        _componentDestroyQueue.clear();
        for (const auto& component : components) {
            if (component->_destroyed) {
                continue;
            }
            if (component->_enabledCalled) {
                component->_enabledCalled = false;
                Guarded("OnDisable", *component, [&] { component->OnDisable(); });
            }
            if (component->_awoken) {
                Guarded("OnDestroy", *component, [&] { component->OnDestroy(); });
            }
            component->_destroyed = true;
            if (component->_registryIndex < _components.size() &&
                _components[component->_registryIndex] == component.get()) {
                _components[component->_registryIndex] = nullptr;
            }
            auto& list = component->_gameObject->_components;
            list.erase(std::remove(list.begin(), list.end(), component), list.end());
        }
        auto objects = std::move(_destroyQueue);
        _destroyQueue.clear();
        for (const auto& object : objects) {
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
        std::erase(_components, nullptr);
        for (std::size_t i = 0; i < _components.size(); ++i) {
            _components[i]->_registryIndex = i;
        }
    }
}

void Runtime::RegisterScene(const std::string& name, SceneBuilder builder) { _scenes[name] = std::move(builder); }

void Runtime::LoadScene(const std::string& name)
{
    if (!HasScene(name)) {
        Console::LogError("scene \"" + name + "\" cannot be loaded: no scene of that name is registered");
        return;
    }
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
    std::string name = std::move(*_pendingScene);
    _pendingScene.reset();
    _loadingScene = true;
    auto previous = _sceneRoots;
    for (const auto& root : previous) {
        RequestDestroy(*root);
    }
    ProcessDestroys();
    _activeScene = name;
    BeginBuild();
    try {
        _scenes[name](*this);
    } catch (const std::exception& error) {
        Console::LogException("building scene " + name + " raised: " + error.what());
    }
    std::vector<SceneController*> controllers;
    auto roots = _sceneRoots;
    for (const auto& root : roots) {
        CollectControllers(*root, controllers);
    }
    for (SceneController* controller : controllers) {
        Guarded("OnCreated", *controller, [&] { controller->OnCreated(); });
    }
    EndBuild();
    _loadingScene = false;
}

ObjectRef Runtime::Instantiate(std::string_view templateName, GameObject* parent)
{
    auto objectTemplate = _resources.LoadTemplate(templateName);
    if (!objectTemplate) {
        Console::LogError("template \"" + std::string(templateName) + "\" cannot be instantiated: it is missing or invalid");
        return {};
    }
    return Instantiate(*objectTemplate, parent);
}

ObjectRef Runtime::Instantiate(const ObjectTemplate& objectTemplate, GameObject* parent)
{
    BeginBuild();
    std::vector<std::function<void()>> deserialize;
    ObjectRef root = BuildNode(objectTemplate.Root(), objectTemplate.Name(), parent, nullptr, 0, deserialize);
    for (auto& step : deserialize) {
        step();
    }
    EndBuild();
    return root;
}

ObjectRef Runtime::BuildNode(const TemplateNode& node, const std::string& templateName, GameObject* parent,
                             GameObject* templateRoot, int depth, std::vector<std::function<void()>>& deserialize)
{
    constexpr int kMaxTemplateDepth = 16;
    ObjectRef object;
    if (!node.templateName.empty()) {
        auto inner = depth < kMaxTemplateDepth ? _resources.LoadTemplate(node.templateName) : nullptr;
        if (inner) {
            // Templates are cached by the resources, so the field texts the steps refer to stay alive.
            object = BuildNode(inner->Root(), inner->Name(), parent, nullptr, depth + 1, deserialize);
            if (node.hasName) {
                object->SetName(node.name);
            }
        } else if (depth >= kMaxTemplateDepth) {
            Console::LogError("template " + templateName + ": templates nest too deeply (does a template use itself?)");
        } else {
            Console::LogError("template " + templateName + ": the template \"" + node.templateName + "\" it uses is missing");
        }
    }
    bool fromInner = static_cast<bool>(object);
    if (!object) {
        object = CreateObject(node.name.empty() ? node.templateName : node.name, parent);
    }
    GameObject& created = *object;
    if (templateRoot == nullptr) {
        templateRoot = &created;
    }
    if (!fromInner || node.hasTransform) {
        created.GetTransform().SetLocalPosition(node.position);
        created.GetTransform().SetLocalRotationZ(node.rotation);
        created.GetTransform().SetLocalScale(node.scale);
    }
    if (!node.active) {
        created.SetActive(false);
    }
    for (const auto& component : node.components) {
        Component* added = _registry.Create(component.type, created);
        if (added == nullptr) {
            Console::LogError("template " + templateName + ": component type \"" + component.type + "\" is not registered");
            continue;
        }
        std::weak_ptr<Component> weak = std::static_pointer_cast<Component>(added->shared_from_this());
        ObjectRef rootRef = templateRoot->Self();
        deserialize.push_back([weak, rootRef, fields = &component.fields, type = component.type, templateName]() {
            auto target = weak.lock();
            GameObject* root = rootRef.Get();
            if (!target || root == nullptr) {
                return;
            }
            TemplateFields reader(*fields, *root, templateName, type);
            Guarded("Deserialize", *target, [&] { target->Deserialize(reader); });
        });
    }
    for (const auto& child : node.children) {
        BuildNode(child, templateName, &created, templateRoot, depth, deserialize);
    }
    return object;
}

void Runtime::Step(double deltaSeconds, double realDeltaSeconds)
{
    _inFrame = true;
    ++_time.frameCount;
    double scaled = deltaSeconds * _time.timeScale;
    _time.deltaTime = static_cast<float>(scaled);
    _time.unscaledDeltaTime = static_cast<float>(realDeltaSeconds);
    _time.time += scaled;
    _time.realtimeSinceStartup += realDeltaSeconds;
    _routines.BeginFrame(_time.frameCount);
    _tweens.BeginFrame(_time.frameCount);

    for (std::size_t i = 0; i < _systems.size(); ++i) {
        try {
            _systems[i]->BeginFrame(*this);
        } catch (const std::exception& error) {
            Console::LogException(std::string("a platform system raised at the start of a frame: ") + error.what());
        }
    }
    _resources.PumpCompletions();

    auto starting = std::move(_startQueue);
    _startQueue.clear();
    for (const auto& weak : starting) {
        auto component = weak.lock();
        if (!component) {
            continue;
        }
        component->_pendingStart = false;
        if (component->_started || component->IsDestroyRequested() || !component->IsActiveAndEnabled()) {
            continue;
        }
        component->_started = true;
        Guarded("Start", *component, [&] { component->Start(); });
    }

    const float delta = _time.deltaTime;
    for (std::size_t i = 0, count = _components.size(); i < count; ++i) {
        Component* component = _components[i];
        if (component != nullptr && component->_started && !component->_destroyRequested &&
            component->IsActiveAndEnabled()) {
            Guarded("Update", *component, [&] { component->Update(delta); });
        }
    }
    _tweens.Update(scaled, realDeltaSeconds);
    _routines.Update(scaled, realDeltaSeconds);
    for (std::size_t i = 0, count = _components.size(); i < count; ++i) {
        Component* component = _components[i];
        if (component != nullptr && component->_started && !component->_destroyRequested &&
            component->IsActiveAndEnabled()) {
            Guarded("LateUpdate", *component, [&] { component->LateUpdate(delta); });
        }
    }
    for (std::size_t i = 0; i < _systems.size(); ++i) {
        try {
            _systems[i]->Render(*this);
        } catch (const std::exception& error) {
            Console::LogException(std::string("a platform system raised while rendering: ") + error.what());
        }
    }
    _routines.RunEndOfFrame();
    ProcessDestroys();
    _inFrame = false;
    if (_pendingScene) {
        LoadPendingScene();
    }
}

void Runtime::RunFrames(int count, double deltaSeconds)
{
    for (int i = 0; i < count && !_quitRequested; ++i) {
        Step(deltaSeconds);
    }
}

std::shared_ptr<Coroutine> Runtime::StartRoutine(Routine routine)
{
    return _routines.Start(std::move(routine), {}, false);
}

void Runtime::SetFocus(bool hasFocus)
{
    _hasFocus = hasFocus;
    auto components = _components;
    for (Component* component : components) {
        if (component != nullptr && !component->_destroyRequested && component->IsActiveAndEnabled()) {
            Guarded("OnApplicationFocus", *component, [&] { component->OnApplicationFocus(hasFocus); });
        }
    }
    FocusChanged.Raise(hasFocus);
}

void Runtime::SetPaused(bool paused)
{
    _paused = paused;
    auto components = _components;
    for (Component* component : components) {
        if (component != nullptr && !component->_destroyRequested && component->IsActiveAndEnabled()) {
            Guarded("OnApplicationPause", *component, [&] { component->OnApplicationPause(paused); });
        }
    }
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
    _shutDown = true;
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
