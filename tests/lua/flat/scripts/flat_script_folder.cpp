// Gives every flat-memory script a data folder of its own for the image
// files, made before the script's world and removed after it.
#include <gtest/gtest.h>

#include <memory>

#include "tests/data/flat/flat_data_folder.h"

namespace {

class FreshDataFolder : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { _folder = std::make_unique<flat_test::DataFolder>(); }
    void OnTestEnd(const testing::TestInfo&) override { _folder.reset(); }

private:
    std::unique_ptr<flat_test::DataFolder> _folder;
};

// Listeners may be added before the tests run; gtest owns and deletes it.
const bool kInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshDataFolder);
    return true;
}();

}  // namespace
