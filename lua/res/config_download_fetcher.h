#pragma once
// The parameter store's remote configuration download on the HTTP task
// engine: fetches over verified https only (plain http when the store allows
// it), raises its warnings in the run state and defeats caches with the
// loader's no-cache query.
#include "base/config_download.h"

namespace vek {

ConfigDownloadHooks makeConfigDownloadHooks();
// Plugs the hooks into the parameter store (start-up, after the HTTP worker).
void installConfigDownload();

}  // namespace vek
