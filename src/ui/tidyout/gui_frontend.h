#pragma once

#include "uninstaller/tidyout_app.h"

#include <memory>

namespace veskar::tidyout {

// The windowed front end, built only where the toolkit is found (TIDYOUT_HAVE_GUI). It starts the
// toolkit on first use; null when no display can be used.
std::unique_ptr<Frontend> makeGuiFrontend(const char* programName);
// Pauses that keep the window painted while they wait.
Sleeper guiSleeper();

} // namespace veskar::tidyout
