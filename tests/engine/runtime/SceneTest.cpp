/*
 * Drives a Runtime frame by frame and checks the order of lifecycle calls, scene changes,
 * destruction, activation, sibling order and transform math. A Probe appends "tag:call" entries to
 * a journal that is compared with a literal list, so a changed order fails just as a lost call
 * does. Awake and OnEnable are expected as soon as a component is added to an active object, Start
 * and Update inside a Step, and destroys and scene changes requested during a frame at its end.
 */
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/SceneController.hpp"

#include "common/ConsoleCapture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;

namespace {

constexpr double kStep = 1.0 / 60.0;

// Writes every lifecycle call it gets into a shared journal.
class Probe : public Component {
public:
    // Keeps only the pointer, so the journal must live until the probe's OnDestroy has been
    // written. The tag tells probes apart when they share a journal.
    explicit Probe(std::vector<std::string>* journal, std::string tag = "probe") : _journal(journal), _tag(std::move(tag))
    {
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update(float) override { Note("Update"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationFocus(bool focus) override { Note(focus ? "Focus" : "FocusLost"); }

private:
    void Note(const std::string& what) { _journal->push_back(_tag + ":" + what); }
    std::vector<std::string>* _journal;
    std::string _tag;
};

class Controller : public SceneController {
public:
    explicit Controller(std::vector<std::string>* journal) : _journal(journal) {}
    void OnCreated() override { _journal->push_back("controller:OnCreated"); }
    void Awake() override { _journal->push_back("controller:Awake"); }

private:
    std::vector<std::string>* _journal;
};

class Service : public Component {};

TEST(Scene, ControllerIsCreatedBeforeAnythingElseOfTheSceneRuns)
{
    std::vector<std::string> journal;  // outlives the runtime, whose shutdown still reports
    Runtime runtime;
    // The probe is added before the controller, yet "controller:OnCreated" must come first, which
    // creation order alone would not give. Awake does follow creation order here.
    runtime.RegisterScene("Level", [&](Runtime& r) {
        r.CreateObject("thing")->AddComponent<Probe>(&journal, "thing");
        r.CreateObject("logic")->AddComponent<Controller>(&journal);
    });
    // Called outside a frame, the load takes effect at once: the expected entries are there before
    // the first Step.
    runtime.LoadScene("Level");
    EXPECT_EQ(journal, (std::vector<std::string>{"controller:OnCreated", "thing:Awake", "thing:OnEnable",
                                                 "controller:Awake"}));
    journal.clear();
    // Start waits for the first frame and Update follows it in the same frame, so a new object
    // needs a single Step to reach its first Update.
    runtime.Step(kStep);
    EXPECT_EQ(journal, (std::vector<std::string>{"thing:Start", "thing:Update"}));
}

TEST(Scene, LoadingAtTheEndOfTheFrameKeepsPersistentObjectsAndDestroysTheRest)
{
    std::vector<std::string> journal;  // outlives the runtime, whose shutdown still reports
    Runtime runtime;
    int builds = 0;
    runtime.RegisterScene("A", [&](Runtime& r) {
        ++builds;
        r.CreateObject("scenery")->AddComponent<Probe>(&journal, "scenery");
        // The persistent Service survives a scene change. Without this check each reload of A
        // would add another, and the count at the end would not be 1.
        if (r.FindObjectOfType<Service>() == nullptr) {
            ObjectRef service = r.CreateObject("Service");
            service->AddComponent<Service>();
            r.DontDestroyOnLoad(*service);
        }
    });
    runtime.RegisterScene("B", [&](Runtime& r) { r.CreateObject("other"); });
    runtime.LoadScene("A");
    ObjectRef scenery = runtime.FindObject("scenery");
    ObjectRef service = runtime.FindObject("Service");
    runtime.Step(kStep);

    struct LoadDuringUpdate : Component {
        // Points outside the component, because the loader is not marked persistent and goes with
        // scene A before the test reads the result.
        std::string* sceneRightAfter = nullptr;
        void Update(float) override
        {
            // A load requested during Update waits for the end of the frame, so the name read next
            // is still "A" and the running component is not destroyed under its own call.
            GetRuntime().LoadScene("B");
            *sceneRightAfter = GetRuntime().ActiveSceneName();
        }
    };
    std::string sceneRightAfter;
    runtime.CreateObject("loader")->AddComponent<LoadDuringUpdate>().sceneRightAfter = &sceneRightAfter;
    runtime.Step(kStep);
    EXPECT_EQ(sceneRightAfter, "A");
    EXPECT_EQ(runtime.ActiveSceneName(), "B");
    EXPECT_FALSE(scenery.IsAlive());
    EXPECT_TRUE(service.IsAlive());
    EXPECT_TRUE(runtime.FindObject("other").IsAlive());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "scenery:OnDestroy"), journal.end());

    // Loading the active scene again rebuilds it: one build at the start and two here give 3,
    // while B has its own builder.
    runtime.LoadScene("A");
    runtime.LoadScene("A");
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(runtime.FindObjectsOfType<Service>().size(), 1u);
}

TEST(Scene, UnknownSceneIsReportedAndChangesNothing)
{
    Runtime runtime;
    runtime.RegisterScene("A", [](Runtime& r) { r.CreateObject("a"); });
    runtime.LoadScene("A");
    TestCommon::ConsoleCapture console;
    runtime.LoadScene("Nope");
    EXPECT_EQ(console.Texts(LogType::Error).size(), 1u);
    // Runs a frame so that a change queued for its end would show in the checks below.
    runtime.Step(kStep);
    EXPECT_EQ(runtime.ActiveSceneName(), "A");
    EXPECT_TRUE(runtime.FindObject("a").IsAlive());
}

TEST(Objects, DestroyTakesEffectAtTheEndOfTheFrameAndHandlesThenReportIt)
{
    std::vector<std::string> journal;  // outlives the runtime, whose shutdown still reports
    Runtime runtime;
    ObjectRef parent = runtime.CreateObject("parent");
    ObjectRef child = runtime.CreateObject("child", parent.Get());
    child->AddComponent<Probe>(&journal, "child");
    runtime.Step(kStep);

    struct DestroyInUpdate : Component {
        ObjectRef target;
        bool aliveRightAfter = false;
        void Update(float) override
        {
            // The handle tests false once its object is gone, so a later Update skips the call
            // instead of throwing, and aliveRightAfter keeps the value from the frame of the
            // request.
            if (target) {
                target->Destroy();
                aliveRightAfter = target.IsAlive();
            }
        }
    };
    auto& destroyer = runtime.CreateObject("destroyer")->AddComponent<DestroyInUpdate>();
    destroyer.target = parent;
    journal.clear();
    runtime.Step(kStep);  // destroyer starts
    runtime.Step(kStep);  // destroyer's Update requests the destroy
    EXPECT_TRUE(destroyer.aliveRightAfter);
    EXPECT_FALSE(parent.IsAlive());
    EXPECT_FALSE(child.IsAlive());
    // Dereferencing a handle to a destroyed object throws instead of yielding a dangling pointer.
    EXPECT_THROW(child->Name(), DestroyedObjectError);
    EXPECT_EQ(journal.back(), "child:OnDestroy");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "child:OnDisable"), 1);
}

// Three targets times three states give nine cases. The expected calls depend on the state alone:
// OnDisable if the component was still enabled, OnDestroy if it had awoken, whichever way it is
// removed.
TEST(Objects, TeardownIsTheSameWhetherAComponentGoesAloneOrWithItsObjectOrItsParent)
{
    enum class Target { Component, Object, Parent };
    enum class State { Running, Disabled, NeverActive };
    struct Case {
        Target target;
        State state;
        std::vector<std::string> teardown;
    };
    const std::vector<Case> cases{
        {Target::Component, State::Running, {"p:OnDisable", "p:OnDestroy"}},
        {Target::Object, State::Running, {"p:OnDisable", "p:OnDestroy"}},
        {Target::Parent, State::Running, {"p:OnDisable", "p:OnDestroy"}},
        {Target::Component, State::Disabled, {"p:OnDestroy"}},
        {Target::Object, State::Disabled, {"p:OnDestroy"}},
        {Target::Parent, State::Disabled, {"p:OnDestroy"}},
        // Never awoken: nothing to undo.
        {Target::Component, State::NeverActive, {}},
        {Target::Object, State::NeverActive, {}},
        {Target::Parent, State::NeverActive, {}},
    };
    for (const Case& c : cases) {
        const std::string label = "target " + std::to_string(int(c.target)) + ", state " + std::to_string(int(c.state));
        std::vector<std::string> journal;  // outlives the runtime, whose shutdown still reports
        Runtime runtime;
        ObjectRef parent = runtime.CreateObject("parent");
        ObjectRef object = runtime.CreateObject("object", parent.Get());
        // Has to come before AddComponent: on an active object the component awakes as it is
        // added, and the never-awoken state could no longer be reached.
        if (c.state == State::NeverActive) {
            object->SetActive(false);
        }
        Probe& probe = object->AddComponent<Probe>(&journal, "p");
        Ref<Probe> handle = RefTo(probe);
        // Disabled after the add, the probe has awoken and already had its OnDisable. The clear
        // below drops that entry, so just OnDestroy remains for the teardown.
        if (c.state == State::Disabled) {
            probe.SetEnabled(false);
        }
        runtime.Step(kStep);
        journal.clear();
        switch (c.target) {
        case Target::Component: probe.Destroy(); break;
        case Target::Object: object->Destroy(); break;
        case Target::Parent: parent->Destroy(); break;
        }
        EXPECT_TRUE(handle.IsAlive()) << label << ": a destroy takes effect at the end of the frame";
        // The running cases expect no "p:Update" here: once a destroy is requested, the component
        // gets no further Update, even when the request went to its object or parent.
        runtime.Step(kStep);
        EXPECT_EQ(journal, c.teardown) << label;
        EXPECT_FALSE(handle.IsAlive()) << label;
        if (c.target == Target::Component) {
            ASSERT_TRUE(object.IsAlive()) << label;
            EXPECT_TRUE(object->Components().empty()) << label;
        }
        // The object is still alive in the component cases. Activating it would awaken a component
        // left attached, which matters for NeverActive, where the object was inactive until now.
        if (object) {
            object->SetActive(true);
        }
        runtime.Step(kStep);
        EXPECT_EQ(journal, c.teardown) << label << ": no call after the teardown";
    }
}

TEST(Objects, FindByTypeSkipsInactiveObjectsUnlessAskedAndSeesDerivedTypes)
{
    Runtime runtime;
    struct Base : Component {};
    struct Derived : Base {};
    ObjectRef hidden = runtime.CreateObject("hidden");
    hidden->AddComponent<Derived>();
    hidden->SetActive(false);
    // The Derived is missing here because its object is inactive, not because of its type: the
    // next line finds it as a Base by passing true.
    EXPECT_EQ(runtime.FindObjectOfType<Base>(), nullptr);
    EXPECT_NE(runtime.FindObjectOfType<Base>(true), nullptr);
    hidden->SetActive(true);
    EXPECT_EQ(runtime.FindObjectOfType<Base>(), hidden->GetComponent<Derived>());
}

TEST(Objects, ActivationRunsEnableAndDisableDownTheHierarchy)
{
    std::vector<std::string> journal;  // outlives the runtime, whose shutdown still reports
    Runtime runtime;
    ObjectRef root = runtime.CreateObject("root");
    ObjectRef child = runtime.CreateObject("child", root.Get());
    child->AddComponent<Probe>(&journal, "child");
    // The child has had Awake and OnEnable but no Start. The frame run while root is inactive adds
    // nothing; reactivation brings OnEnable without a second Awake, and Start comes in the
    // following frame.
    root->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    runtime.Step(kStep);
    root->SetActive(true);
    runtime.Step(kStep);
    EXPECT_EQ(journal, (std::vector<std::string>{"child:Awake", "child:OnEnable", "child:OnDisable", "child:OnEnable",
                                                 "child:Start", "child:Update"}));
}

TEST(Objects, FocusReachesActiveComponents)
{
    std::vector<std::string> journal;  // outlives the runtime, whose shutdown still reports
    Runtime runtime;
    runtime.CreateObject("a")->AddComponent<Probe>(&journal, "a");
    ObjectRef b = runtime.CreateObject("b");
    b->AddComponent<Probe>(&journal, "b");
    b->SetActive(false);
    journal.clear();
    runtime.SetFocus(false);
    runtime.SetFocus(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:FocusLost", "a:Focus"}));
}

TEST(Objects, SiblingIndexOrdersChildren)
{
    Runtime runtime;
    ObjectRef parent = runtime.CreateObject("parent");
    ObjectRef a = runtime.CreateObject("a", parent.Get());
    ObjectRef b = runtime.CreateObject("b", parent.Get());
    ObjectRef c = runtime.CreateObject("c", parent.Get());
    // The order becomes c, a, b. Index 99 further down lies past the end and means the last place:
    // c, b, a, which leaves b at 1.
    c->SetSiblingIndex(0);
    EXPECT_EQ(c->SiblingIndex(), 0);
    EXPECT_EQ(a->SiblingIndex(), 1);
    a->SetSiblingIndex(99);
    EXPECT_EQ(parent->Children().back().get(), a.Get());
    EXPECT_EQ(b->SiblingIndex(), 1);
}

TEST(Transforms, WorldPositionComposesParentRotationScaleAndMirroring)
{
    Runtime runtime;
    ObjectRef parent = runtime.CreateObject("parent");
    parent->GetTransform().SetLocalPosition({1, 2, 0});
    parent->GetTransform().SetLocalRotationZ(90);
    parent->GetTransform().SetLocalScale({2, 2, 1});
    ObjectRef child = runtime.CreateObject("child", parent.Get());
    child->GetTransform().SetLocalPosition({1, 0, 0});
    // The parent's scale applies first, then its rotation, then its position: (1, 0) becomes (2,
    // 0), turns into (0, 2) and ends at (1, 4).
    Vector3 world = child->GetTransform().Position();
    EXPECT_NEAR(world.x, 1.0f, 1e-5);
    EXPECT_NEAR(world.y, 4.0f, 1e-5);
    EXPECT_NEAR(child->GetTransform().RotationZ(), 90.0f, 1e-5);

    // The same steps backwards: (3, 2) less the parent's (1, 2) is (2, 0), turned back by 90
    // degrees (0, -2), divided by the scale 2 gives (0, -1).
    child->GetTransform().SetPosition({3, 2, 0});
    Vector3 local = child->GetTransform().LocalPosition();
    EXPECT_NEAR(local.x, 0.0f, 1e-5);
    EXPECT_NEAR(local.y, -1.0f, 1e-5);

    // The parent stays at x = 1 and its scale of -1 mirrors the child's offset, so the world x is
    // 1 - 1 = 0.
    parent->GetTransform().SetLocalRotationZ(0);
    parent->GetTransform().SetLocalScale({-1, 1, 1});
    child->GetTransform().SetLocalPosition({1, 0, 0});
    EXPECT_NEAR(child->GetTransform().Position().x, 0.0f, 1e-5);
    EXPECT_NEAR(child->GetTransform().LossyScale().x, -1.0f, 1e-5);
}

} // namespace
