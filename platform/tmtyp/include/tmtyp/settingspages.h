// Settings pages that plug-ins bring: the default-parameter store's `showSettingsPage` runs a
// registered page instead of leaving it to the user driver.
#pragma once

#include <string>

#include "win/types.h"

namespace trm {

// A plug-in's own settings page: shown modally over `owner`, 1 when the person confirmed it.
using SettingsPageRunner = INT (*)(HWND owner);
// Has `showSettingsPage` run the plug-in's page of that id (null forgets it); pages without a
// runner stay a wait of the user driver.
void SetSettingsPage(const std::u16string& pageId, SettingsPageRunner runner);

}  // namespace trm
