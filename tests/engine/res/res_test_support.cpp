#include "res_test_support.h"

#include <cstdlib>

#include "engine/fs/file.h"
#include "engine/res/load_context.h"
#include "engine/res/resources.h"
#include "tests/support/gl/gl_test_context.h"

namespace restest {

std::string dataFolder() {
    if (const char* root = std::getenv("SOURCE_DIR"))
        return std::string(root) + "/tests/engine/res/data/";
#ifdef VEK_RES_TEST_DATA
    return VEK_RES_TEST_DATA;
#else
    return "tests/engine/res/data/";
#endif
}

DataMount::DataMount() {
    _fs.setPath(dataFolder().c_str());
    engine::file::mount(&_fs);
}

DataMount::~DataMount() { engine::file::unmount(&_fs); }

bool useEngineGl(std::string* error) {
    // Kept for the whole program: the driver is process-wide.
    static auto* drawing = new engine::test::GlDrawing(engine::test::GlKind::es);
    engine::LoadResourcesContext::initMainThread();
    if (!drawing->ok()) {
        if (error)
            *error = drawing->error();
        return false;
    }
    return true;
}

StandardTypes::StandardTypes() { engine::Resources::registerStandardTypes(); }

StandardTypes::~StandardTypes() { engine::Resources::unregisterStandardTypes(); }

std::vector<uint8_t> texturePixels(const engine::NativeTexture& texture) {
    return engine::test::readTexture(unsigned(texture.getHandle()), texture.getWidth(), texture.getHeight());
}

}  // namespace restest
