#pragma once
// The parameter store's remote configuration download on the HTTP task
// engine: fetches over verified https only (plain http when the store allows
// it), raises its warnings in the run state and defeats caches with the
// loader's no-cache query.
#include "base/config_download.h"

namespace bundle {

base::ConfigDownloadHooks makeConfigDownloadHooks();
// Hands the current store's transfer settings to the HTTP tasks: the trusted
// authorities of https, `ca_certificates` (a CA file or folder; unset leaves
// the system's store). The configuration download applies them before each
// transfer of its own.
void applyTransferSettings();
// Plugs the hooks into the parameter store (start-up, after the HTTP worker).
void installConfigDownload();

}  // namespace bundle
