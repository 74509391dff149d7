#pragma once

#include "engine/runtime/Component.hpp"

namespace Engine {

/// The controller of a scene. When a scene is loaded, OnCreated runs on its controllers right after the
/// scene's objects have been built and before anything else of the scene runs (Awake, OnEnable, Start).
class SceneController : public Component {
public:
    virtual void OnCreated() {}
};

} // namespace Engine
