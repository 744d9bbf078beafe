// The person's preferred interface languages, as the operating system reports them.
#pragma once

#include <string>
#include <vector>

#include "platform/src/environment.h"

namespace orvanta::platform {

// The preferred interface languages as locale tags, most preferred first
// ("fr_FR.UTF-8", "de", ...). Empty when the system states no preference.
// Entries are never empty and always valid UTF-8; entries that are not
// languages ("C", "POSIX") are left out.
//
// On Linux: the colon-separated list in LANGUAGE, followed by the locale
// that governs messages, i.e. the first set one of LC_ALL, LC_MESSAGES and
// LANG.
std::vector<std::string> system_languages(const EnvironmentLookup& lookup);

// The same, read from this process's environment.
std::vector<std::string> system_languages();

}  // namespace orvanta::platform
