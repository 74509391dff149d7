/*
 * Exercises the scene helpers on small hierarchies built in a fresh runtime: names and paths,
 * rounding of positions, and moves between siblings. Child order is read back as a string of
 * one-letter names, so an expected order such as "BACD" can be compared at once. The clamp and
 * type-name checks at the edges need no scene.
 */
#include "core/utils/ObjectExtensions.hpp"
#include "core/utils/SceneObjectExtensions.hpp"
#include "engine/runtime/Runtime.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace Quillhaven::QuillCore::Utils;

namespace SceneTests {
class Marker : public Engine::Component {};
// The virtual destructor makes this type polymorphic, which lets a lookup through a base pointer
// find the derived type.
struct Plain {
    virtual ~Plain() = default;
};
struct Derived : Plain {};
} // namespace SceneTests

TEST(SceneObjectExtensionsTest, PathsAndNamesFollowTheHierarchy)
{
    Engine::Runtime runtime;
    Engine::ObjectRef canvas = runtime.CreateObject("Canvas");
    Engine::ObjectRef lobby = runtime.CreateObject("Lobby", canvas.Get());
    Engine::ObjectRef button = runtime.CreateObject("PlayButton", lobby.Get());
    auto& marker = button->AddComponent<SceneTests::Marker>();

    EXPECT_EQ(SceneObjectExtensions::HeirarchyPath(*button), "Canvas/Lobby/PlayButton");
    EXPECT_EQ(EngineObjectExtensions::HierarchyPath(lobby->GetTransform()), "Canvas/Lobby");
    EXPECT_EQ(EngineObjectExtensions::NameInScene(&marker), "Canvas/Lobby/PlayButton");
    EXPECT_EQ(EngineObjectExtensions::NameInScene(nullptr), "null");

    // Scene objects are named by path with the type in parentheses, without its namespace. Other
    // objects give their run-time type, so a Plain pointer to a Derived reads "Derived".
    EXPECT_EQ(ObjectExtensions::EngineName(&marker), "Canvas/Lobby/PlayButton (Marker)");
    EXPECT_EQ(ObjectExtensions::EngineName(canvas.Get()), "Canvas (GameObject)");
    SceneTests::Derived derived;
    const SceneTests::Plain* plain = &derived;
    EXPECT_EQ(ObjectExtensions::EngineName(plain), "Derived");
    // The cast gives the null pointer a static type; the name is then "null" instead of a type.
    EXPECT_EQ(ObjectExtensions::EngineName(static_cast<const SceneTests::Plain*>(nullptr)), "null");
}

TEST(SceneObjectExtensionsTest, RoundPositionRoundsHalvesToEven)
{
    Engine::Runtime runtime;
    Engine::ObjectRef root = runtime.CreateObject("Root");
    Engine::ObjectRef child = runtime.CreateObject("Child", root.Get());
    // A half goes to the even neighbour: 2.5 becomes 2 here, while the child's 3.5 becomes 4.
    // Rounding half away from zero would give 3 for the first.
    root->GetTransform().SetLocalPosition({1.4f, 2.5f, -0.6f});
    child->GetTransform().SetLocalPosition({3.5f, 0.49f, 7.0f});

    // The flag decides whether children are rounded too: with false the child keeps 3.5 and 0.49,
    // with true it becomes 4 and 0.
    TransformExtensions::RoundPosition(root->GetTransform(), false);
    EXPECT_EQ(root->GetTransform().LocalPosition(), (Engine::Vector3{1, 2, -1}));
    EXPECT_EQ(child->GetTransform().LocalPosition(), (Engine::Vector3{3.5f, 0.49f, 7.0f}));
    TransformExtensions::RoundPosition(root->GetTransform(), true);
    EXPECT_EQ(child->GetTransform().LocalPosition(), (Engine::Vector3{4, 0, 7}));
}

namespace {

// Joins the names in child order, so a move shows up as a changed string; a parent without
// children gives an empty one.
std::string ChildNames(const Engine::GameObject& parent)
{
    std::string names;
    for (const auto& child : parent.Children()) {
        names += child->Name();
    }
    return names;
}

struct PlacementCase {
    const char* moved;
    const char* target;
    bool isBefore;
    const char* expected;
};

} // namespace

TEST(SceneObjectExtensionsTest, SetTransformAfterOrBeforePlacesNextToTheTarget)
{
    // Moving forward shifts the target: once A is taken out of ABCD, C stands at index 1, so
    // "before C" means index 1 and gives BACD. Moving D before B shifts nothing ahead of B and
    // gives ADBC. An object placed next to itself leaves the order as it was.
    const PlacementCase cases[] = {
        {"A", "C", true, "BACD"},  {"A", "C", false, "BCAD"}, {"D", "B", true, "ADBC"},
        {"D", "B", false, "ABDC"}, {"A", "D", false, "BCDA"}, {"D", "A", true, "DABC"},
        {"B", "A", false, "ABCD"}, {"B", "B", true, "ABCD"},
    };
    for (const PlacementCase& c : cases) {
        // Each case gets its own runtime, because the move changes the order the next case would
        // start from.
        Engine::Runtime runtime;
        Engine::ObjectRef parent = runtime.CreateObject("Parent");
        for (const char* name : {"A", "B", "C", "D"}) {
            runtime.CreateObject(name, parent.Get());
        }
        TransformExtensions::SetTransformAfterOrBefore(parent->FindChild(c.moved)->GetTransform(),
                                                       parent->FindChild(c.target)->GetTransform(), c.isBefore);
        EXPECT_EQ(ChildNames(*parent), c.expected) << c.moved << (c.isBefore ? " before " : " after ") << c.target;
    }
}

TEST(SceneObjectExtensionsTest, SetTransformAfterOrBeforeAdoptsTheTargetsParent)
{
    Engine::Runtime runtime;
    Engine::ObjectRef left = runtime.CreateObject("Left");
    Engine::ObjectRef right = runtime.CreateObject("Right");
    runtime.CreateObject("A", left.Get());
    runtime.CreateObject("B", left.Get());
    Engine::ObjectRef x = runtime.CreateObject("X", right.Get());
    x->GetTransform().SetLocalPosition({2, 3, 0});

    // X starts under another parent, so the call has to reparent it as well as order it, and its
    // local position must come through unchanged.
    TransformExtensions::SetTransformAfterOrBefore(x->GetTransform(), left->FindChild("B")->GetTransform(), true);
    EXPECT_EQ(ChildNames(*left), "AXB");
    EXPECT_EQ(ChildNames(*right), "");
    EXPECT_EQ(x->GetTransform().LocalPosition(), (Engine::Vector3{2, 3, 0}));
}

TEST(ObjectExtensionsTest, ClampPrefersMaxThenMin)
{
    EXPECT_EQ(ObjectExtensions::Clamp(5, 0, 10), 5);
    EXPECT_EQ(ObjectExtensions::Clamp(-1, 0, 10), 0);
    EXPECT_EQ(ObjectExtensions::Clamp(11, 0, 10), 10);
    EXPECT_EQ(ObjectExtensions::Clamp(5, 8, 2), 2); // min above max: max is checked first
    // Strings compare by order of characters: "m" lies above the maximum "k".
    EXPECT_EQ(ObjectExtensions::Clamp(std::string("m"), std::string("a"), std::string("k")), "k");
}
