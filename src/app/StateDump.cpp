/*
 * Collects the state of a run into one JSON document and writes it to disk. MakeStateDump
 * assembles the fixed members from the preferences, the interface elements and the window, then
 * lets each state reporter add to the result; WriteStateDump turns that into text and stores it.
 * The ordered JSON type keeps members in the order they are assigned, so moving an assignment
 * changes the layout of the output.
 */
#include "app/StateDump.hpp"

#include "app/UiElements.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/WholeFile.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/StateReporter.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Label.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <system_error>
#include <variant>

#include <unistd.h>

namespace {

/// Hundredths of a pixel are as fine as anyone reads a layout; float noise (269.99998) is not.
double Rounded(float value) { return std::round(static_cast<double>(value) * 100.0) / 100.0; }

// Starting from an explicit object makes empty preferences appear as {} rather than null. The
// visit assigns each value with its stored type, so the number 5 and the text "5" stay distinct.
nlohmann::ordered_json Prefs(const Engine::Preferences& prefs)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [key, value] : prefs.Entries()) {
        std::visit([&, &k = key](const auto& v) { out[k] = v; }, value);
    }
    return out;
}

nlohmann::ordered_json Ui(Engine::Runtime& runtime)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const UiElement& element : ListUiElements(runtime)) {
        nlohmann::ordered_json entry;
        entry["path"] = element.path;
        // Each number is rounded on its own, so x plus width may miss the true right edge by a
        // hundredth: 10.004 and 5.004 become 10 and 5, while their sum would round to 15.01.
        entry["rect"] = {Rounded(element.rect.x), Rounded(element.rect.y), Rounded(element.rect.width),
                         Rounded(element.rect.height)};
        if (const auto* label = element.object->GetComponent<Engine::UI::Label>()) {
            entry["text"] = label->Text();
        }
        if (const auto* button = element.object->GetComponent<Engine::UI::Button>()) {
            entry["button"] = true;
            entry["interactable"] = button->Interactable();
        }
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace

nlohmann::ordered_json MakeStateDump(Engine::Runtime& runtime, int frame)
{
    nlohmann::ordered_json dump;
    dump["frame"] = frame;
    dump["scene"] = runtime.ActiveSceneName();
    dump["prefs"] = Prefs(runtime.Prefs());
    dump["ui"] = Ui(runtime);
    if (const auto* window = runtime.GetSystem<Engine::Render::Window>()) {
        nlohmann::ordered_json facts;
        facts["size"] = {window->Width(), window->Height()};
        facts["fullscreen"] = window->Fullscreen();
        facts["frames"] = window->Stats().frames;
        facts["framesShown"] = window->Stats().framesShown;
        dump["window"] = std::move(facts);
    }
    for (Engine::StateReporter* reporter : runtime.FindObjectsOfType<Engine::StateReporter>(true)) {
        // A section half written before the reporter raised would read as the truth; it is taken whole or not.
        nlohmann::ordered_json section = dump;
        // Each reporter works on a copy that holds the sections added before it, and the copy
        // replaces the dump only after ReportState returns. One that throws loses its own
        // additions, and the loop goes on to the next.
        try {
            reporter->ReportState(section);
            dump = std::move(section);
        } catch (const std::exception& error) {
            Engine::Console::LogError(std::string("state dump: a state reporter raised: ") + error.what());
        }
    }
    return dump;
}

bool WriteStateDump(Engine::Runtime& runtime, int frame, const std::filesystem::path& file)
{
    // Texts from damaged files need not be UTF-8; they are written with replacement characters, not refused.
    std::string text =
        MakeStateDump(runtime, frame).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    std::string error;
    if (!Engine::WriteWholeFile(file, text, error)) {
        Engine::Console::LogError("state dump " + file.string() + " not written: " + error);
        return false;
    }
    return true;
}
