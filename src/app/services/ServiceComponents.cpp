/*
 * Binds the type names written in templates to the component classes of the app services, so
 * renaming a string here breaks the templates that use it.
 */
#include "app/services/ServiceComponents.hpp"

#include "app/services/FPSCounter.hpp"
#include "app/services/LocalizeImage.hpp"
#include "app/services/LocalizeRichText.hpp"
#include "app/services/LocalizeText.hpp"
#include "app/services/SimpleButtonOnPressSound.hpp"
#include "app/services/SoundsManager.hpp"
#include "engine/runtime/ComponentRegistry.hpp"

void RegisterServiceComponents(Engine::ComponentRegistry& registry)
{
    registry.Register<SoundsManager>("SoundsManager");
    registry.Register<SimpleButtonOnPressSound>("SimpleButtonOnPressSound");
    // The template names of the three localized components leave out their namespace.
    registry.Register<Localization::LocalizeText>("LocalizeText");
    registry.Register<Localization::LocalizeRichText>("LocalizeRichText");
    registry.Register<Localization::LocalizeImage>("LocalizeImage");
    registry.Register<FPSCounter>("FPSCounter");
}
