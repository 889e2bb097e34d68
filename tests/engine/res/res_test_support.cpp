/*
 * Sets up the surroundings that the resource tests share and undoes them by scope. The mount and
 * the standard types are tied to objects, so their destructors restore the global state even when
 * a test returns early. The GL context is instead made once and kept.
 */
#include "res_test_support.h"

#include <cstdlib>

#include "engine/fs/file.h"
#include "engine/res/load_context.h"
#include "engine/res/resources.h"
#include "tests/support/gl/gl_test_context.h"
#include "tests/support/source_dir.h"

namespace restest {

std::string dataFolder() {
    return (test_support::sourceDir() / "tests/engine/res/data").string() + "/";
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
    // Checked on each call and not only the first, so every caller learns of a failed context and
    // gets the reason.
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
