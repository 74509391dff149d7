#pragma once

namespace Quillhaven::QuillCore::Utils {

/// Editor-only marker: a class that declares `using HideInInspector = HideClassInInspectorAttribute;`
/// asks inspector tooling to leave it out of its lists. It has no run-time behaviour.
struct HideClassInInspectorAttribute {};

/// Whether a type carries the marker.
template <class T>
concept HiddenInInspector = requires { typename T::HideInInspector; };

} // namespace Quillhaven::QuillCore::Utils
