#pragma once
// The built-in system archive (the engine's own shaders and resources),
// mounted read-only through the file API under "system/" while the engine runs.

namespace engine::platform {

// Mounts it once; later calls change nothing until it is unmounted.
void mountSystemFiles();
void unmountSystemFiles();
bool areSystemFilesMounted();

}  // namespace engine::platform
