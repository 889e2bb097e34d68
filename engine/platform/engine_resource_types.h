#pragma once
// The resource element types the engine brings (atlases, buffers, fonts,
// Starling atlases), registered while the engine runs so that resource
// descriptions can use them.

namespace engine::platform {

// Registers, in order: "atlas", "buffer", "font", "bmfc_font", "sdfont",
// "starling".
void registerEngineResourceTypes();
// Removes them again, in the order of registration.
void unregisterEngineResourceTypes();

}  // namespace engine::platform
