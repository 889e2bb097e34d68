/*
 * Defines the shared driver pointer, null at first, and frame counters.
 */
#include "engine/render/video_driver.h"

namespace engine {

IVideoDriver* IVideoDriver::_instance = nullptr;
IVideoDriver::Stats IVideoDriver::_stats;

int loadGLFunctions(void* (*)(const char*)) { return 0; }

}  // namespace engine
