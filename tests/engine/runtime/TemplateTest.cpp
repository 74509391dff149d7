/*
 * Writes small JSON templates into a temporary asset folder, has a Runtime instantiate them by
 * name, and checks the resulting objects or the logged errors. Mover gives the templates something
 * to fill: its Deserialize copies fields and resolves paths, and its Awake records whether that
 * had already happened. Problems surface in two ways: ObjectTemplate::Parse throws a JsonError
 * naming the field, while Instantiate reports to the console and returns an empty handle. Resource
 * lookup by name is checked last.
 */
#include "engine/runtime/ObjectTemplate.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"

#include "common/ConsoleCapture.hpp"
#include "common/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace Engine;

namespace {

// A component with editor-set fields of every kind a template can hold.
class Mover : public Component {
public:
    float speed = 0;
    std::string label;
    std::vector<int> steps;
    Ref<Mover> partner;
    ObjectRef view;
    // Stays false both when Awake runs before the fields are set and when it does not run, which
    // is how the inactive Buddy is recognised.
    bool awokeWithFields = false;

    void Deserialize(const TemplateFields& fields) override
    {
        fields.Read("speed", speed);
        fields.Read("label", label);
        fields.Read("steps", steps);
        // Takes the Mover of the object at that path, while Object below gives the object itself.
        // The paths may lead to children, so those have to exist before the fields are read.
        partner = fields.ComponentAt<Mover>("partner");
        view = fields.Object("view");
    }
    void Awake() override { awokeWithFields = speed != 0 && view.IsAlive(); }
};

void Write(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete when Write
    // returns.
    std::ofstream(path) << text;
}

struct TemplateFixture : ::testing::Test {
    TestCommon::TempDir assets;
    // A pointer, because the runtime is built after SetUp has written the files. Declared after
    // `assets`, it is destroyed before the folder.
    std::unique_ptr<Runtime> runtime;

    void SetUp() override
    {
        Write(assets / "units/Walker.template.json", R"({
            "name": "Walker", "position": [1, 2],
            "components": [{"type": "Mover", "speed": 2.5, "label": "w", "steps": [1, 2], "view": "View/Body",
                            "partner": "Buddy"}],
            "children": [
                {"name": "View", "children": [{"name": "Body", "scale": [-1, 1, 1]}]},
                {"name": "Buddy", "active": false, "components": [{"type": "Mover", "speed": 1, "view": "."}]},
                {"template": "Badge", "name": "Badge1", "position": [0, 3]}
            ]})");
        Write(assets / "units/Badge.template.json", R"({"name": "Badge", "position": [9, 9],
            "components": [{"type": "Mover", "speed": 7, "view": ""}]})");
        Write(assets / "units/Broken.template.json", R"({"name": "Broken", "children": [ {"name": 5} ]})");
        runtime = std::make_unique<Runtime>(RuntimeSettings{.assetRoots = {assets.Path()}});
        runtime->Components().Register<Mover>("Mover");
    }
};

TEST_F(TemplateFixture, InstantiateBuildsTheTreeFillsFieldsAndResolvesPathsBeforeAwake)
{
    ObjectRef parent = runtime->CreateObject("units");
    ObjectRef walker = runtime->Instantiate("Walker", parent.Get());
    ASSERT_TRUE(walker.IsAlive());
    EXPECT_EQ(walker->Parent(), parent.Get());
    // Two numbers in the file leave z at 0.
    EXPECT_EQ(walker->GetTransform().LocalPosition(), (Vector3{1, 2, 0}));
    auto* mover = walker->GetComponent<Mover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_FLOAT_EQ(mover->speed, 2.5f);
    EXPECT_EQ(mover->label, "w");
    EXPECT_EQ(mover->steps, (std::vector<int>{1, 2}));
    EXPECT_TRUE(mover->awokeWithFields);
    EXPECT_EQ(mover->view.Get(), walker->FindByPath("View/Body"));
    EXPECT_EQ(mover->view->GetTransform().LocalScale().x, -1.0f);
    ASSERT_TRUE(mover->partner.IsAlive());
    EXPECT_FALSE(mover->partner->GetGameObject().ActiveSelf());
    // Buddy has a speed of 1 and a view, so false here means that its Awake did not run.
    EXPECT_FALSE(mover->partner->awokeWithFields) << "an inactive object's components are not awoken";

    GameObject* badge = walker->FindChild("Badge1");
    ASSERT_NE(badge, nullptr);
    // The nested entry's own position [0, 3] replaces the [9, 9] that Badge.template.json gives
    // its root.
    EXPECT_EQ(badge->GetTransform().LocalPosition(), (Vector3{0, 3, 0}));
    ASSERT_NE(badge->GetComponent<Mover>(), nullptr);
    EXPECT_FLOAT_EQ(badge->GetComponent<Mover>()->speed, 7.0f);
    EXPECT_EQ(badge->GetComponent<Mover>()->view.Get(), badge) << "paths resolve from the nested template's root";
}

TEST_F(TemplateFixture, MissingAndInvalidTemplatesGiveEmptyResultsNotCrashes)
{
    TestCommon::ConsoleCapture console;
    EXPECT_FALSE(runtime->Instantiate("Nowhere").IsAlive());
    EXPECT_FALSE(runtime->Instantiate("Broken").IsAlive());
    auto errors = console.Texts(LogType::Error);
    ASSERT_EQ(errors.size(), 3u);
    // The message with the field's path is the second of the three, so the order of the reports
    // matters as well as their count.
    EXPECT_NE(errors[1].find("children[0].name"), std::string::npos) << errors[1];
}

// A chain of `levels` objects, each the only child of the one before; the innermost holds `innermost`.
std::string Chain(int levels, const std::string& innermost = R"("name": "n")")
{
    // For 3 levels each loop runs twice: two objects with an open "children" array, the innermost
    // object, then "]}" twice. For 1 level there is just the innermost.
    std::string text;
    for (int i = 1; i < levels; ++i) {
        text += R"({"name": "n", "children": [)";
    }
    text += "{" + innermost + "}";
    for (int i = 1; i < levels; ++i) {
        text += "]}";
    }
    return text;
}

TEST_F(TemplateFixture, TemplatesNestedTooDeeplyAreRefusedWithTheirNameNotAStackOverflow)
{
    struct Case {
        const char* name;
        std::string text;
        const char* problem;
    };
    // The expected text spells out 64, so it has to change together with this constant. 65 levels
    // make 65 objects and 64 arrays, 129 nested brackets, which stays under 256 and so meets the
    // object limit; 20000 levels meet the limit of 256 instead.
    const int limit = ObjectTemplate::kMaxLevels;
    const Case cases[] = {
        {"OneLevelTooMany", Chain(limit + 1), "objects nest more than 64 levels deep"},
        {"FarTooDeep", Chain(20000), "arrays and objects nest more than 256 levels deep"},
        {"DeepField", Chain(2, R"("components": [{"type": "Mover", "steps": )" + std::string(20000, '[') +
                                   std::string(20000, ']') + "}]"),
         "arrays and objects nest more than 256 levels deep"},
    };
    for (const Case& c : cases) {
        Write(assets / (std::string(c.name) + ".template.json"), c.text);
    }
    Write(assets / "Deepest.template.json", Chain(limit));
    // The fixture's runtime was made before these files were written, so a new one is made for
    // them, with its own registration of Mover.
    Runtime fresh(RuntimeSettings{.assetRoots = {assets.Path()}});
    fresh.Components().Register<Mover>("Mover");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that errors[0] is the first message about this template.
        TestCommon::ConsoleCapture console;
        EXPECT_FALSE(fresh.Instantiate(c.name).IsAlive());
        const auto errors = console.Texts(LogType::Error);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].find(std::string("template ") + c.name + " cannot be used"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.problem), std::string::npos) << errors[0];
    }

    ObjectRef deepest = fresh.Instantiate("Deepest");
    ASSERT_TRUE(deepest.IsAlive());
    std::string path = "n";
    // The root is level 1 and the first "n" names level 2, so the loop starts at 3; for 64 levels
    // the path ends up with 63 names.
    for (int level = 3; level <= limit; ++level) {
        path += "/n";
    }
    EXPECT_NE(deepest->FindByPath(path), nullptr) << "all " << limit << " levels are made";
}

TEST(ObjectTemplate, ProblemsNameTheTemplateAndThePathOfTheField)
{
    struct Case {
        std::string text;
        const char* message;
    };
    // Indices count from 0, so children[1] is the second child. The last case nests 66 levels, and
    // just the start of its long path is compared.
    const Case cases[] = {
        {R"({"children": [{}, {"children": [{"position": [1]}]}]})",
         "T: invalid template at children[1].children[0].position: expected [x, y] or [x, y, z]"},
        {R"({"children": [{"children": [{}, 7]}]})", "T: invalid template at children[0].children[1]: expected an object"},
        {R"({"children": [{"components": [{}, {"kind": "x"}]}]})",
         "T: invalid template at children[0].components[0]: expected an object with a \"type\" text"},
        {R"({"scale": [1, "y"]})", "T: invalid template at scale: expected numbers"},
        {"[]", "T: invalid template at root: expected an object"},
        {Chain(3) + "x", "T: invalid JSON at line 1"},
        {Chain(ObjectTemplate::kMaxLevels + 2),
         "T: invalid template at children[0].children[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        try {
            ObjectTemplate::Parse(c.text, "T");
            FAIL() << "no error";
        } catch (const Json::JsonError& error) {
            // With start position 0, rfind can match only at the very beginning, so this is a
            // prefix test: the real message may go on after the expected text.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
}

TEST_F(TemplateFixture, ResourcesFindNamesByTrailingPartWithFoldersInAnyCase)
{
    Write(assets / "Localization/English.json", "{}");
    Write(assets / "config/LevelsConfigs.json", "{\"a\": 1}");
    Resources resources({assets.Path()});
    EXPECT_TRUE(resources.LoadText("LevelsConfigs").has_value());
    EXPECT_TRUE(resources.LoadText("config/LevelsConfigs").has_value());
    EXPECT_TRUE(resources.LoadText("localization/English").has_value());
    EXPECT_FALSE(resources.LoadText("Localization/english").has_value()) << "file names match exactly";
    EXPECT_FALSE(resources.LoadText("Configs").has_value()) << "only whole name parts match";
    EXPECT_FALSE(resources.LoadText("Walker").has_value()) << "a template is not a text";
    EXPECT_TRUE(resources.Find("Walker", ResourceKind::Template).has_value());

    std::optional<std::string> loaded;
    auto operation = resources.LoadTextAsync("LevelsConfigs", [&](const std::optional<std::string>& text) { loaded = text; });
    // The operation stays unfinished until PumpCompletions runs, which also delivers the text.
    // `loaded` must live until then, because the callback holds a reference to it.
    EXPECT_FALSE(operation->IsDone());
    resources.PumpCompletions();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(loaded, std::optional<std::string>("{\"a\": 1}"));
}

} // namespace
