// One item file of a local publication that cannot be used, whatever its
// kind and its damage, costs that item alone: it is refused with a line
// naming its file, every other item arrives with its content and its
// consumer, the loader reports ready with N - 1 of N files, no run-state
// warning is raised (which would send the host to its message scripts and
// stop the others), and a later request for the refused item is told why.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "bundle/run_state.h"
#include "engine/render/memory_texture.h"
#include "loader_environment.h"
#include "tests/support/stdout_capture.h"
#include "tools/bundle_writer/bundle_content.h"

using namespace loader_test;

namespace {

// The kinds a game asks for, deflated as the publisher writes them; the
// font waits for its page, as its consumer makes it.
TestBundle publishedKinds() {
    TestBundle bundle;
    bundle.mainScript = "main";
    auto add = [&](const char* name, uint8_t kind, std::string content) -> TestItem& {
        TestItem item{.name = name, .nameHash = 0x7000 + bundle.items.size(), .content = std::move(content), .block = 0,
                      .kind = kind, .deflate = true};
        bundle.items.push_back(item);
        return bundle.items.back();
    };
    TestItem& picture = add("art/ship.png?1010?1?0?", bundle::kResKindImage, bundle_writer::tgaSolid(4, 2, 0xFF0000FF));
    picture.width = 4;
    picture.height = 2;
    add("art/ship.png.mask", bundle::kResKindHitTest, std::string(48, '\x5A'));
    add("sounds/touch.ogg", bundle::kResKindSound, std::string(300, 'S')).duration = 300;
    TestItem& page = add("fonts/title_0.png?0110?1?0?", bundle::kResKindImage, bundle_writer::tgaSolid(8, 8, 0xFFFFFFFF));
    page.width = 8;
    page.height = 8;
    add("fonts/title.fnt", bundle::kResKindFont, std::string(120, 'F')).names = {"fonts/title_0.png"};
    add("anim/ribbon.json", bundle::kResKindBinary, "{\"bones\": []}");
    return bundle;
}

struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;  // on the file's bytes; missing: not called
    bool missing = false;
};

const Damage kDamages[] = {
    {"FirstByteFlipped", [](std::vector<uint8_t>& b) { b.front() ^= 0x01; }},
    {"PayloadByteFlipped", [](std::vector<uint8_t>& b) { b[b.size() / 2] ^= 0x80; }},
    {"TrailerByteFlipped", [](std::vector<uint8_t>& b) { b.back() ^= 0x10; }},
    {"Truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
    {"ZeroLength", [](std::vector<uint8_t>& b) { b.clear(); }},
    {"ExtraBytes", [](std::vector<uint8_t>& b) { b.insert(b.end(), 8, 0); }},
    {"Missing", nullptr, true},
};

class DamagedItem : public LocalSuite, public ::testing::WithParamInterface<std::tuple<size_t, size_t>> {
protected:
    const TestItem& damagedItem() const { return kinds.items[std::get<0>(GetParam())]; }
    const Damage& damage() const { return kDamages[std::get<1>(GetParam())]; }
    static std::shared_ptr<bundle::CompiledResInfoItem> find(const TestItem& item) {
        return bundle::CompiledScripts::findRes(bundle::ResCollector::instance().bundle().get(), item.name);
    }

    const TestBundle kinds = publishedKinds();
};

TEST_P(DamagedItem, IsRefusedAloneAndEveryIntactItemArrives) {
    kinds.writeFiles(tree.bundles, kBundleName, kBundleKey);
    const std::string path = tree.bundles + "/" + damagedItem().cacheName();
    if (damage().missing) {
        std::filesystem::remove(path);
    } else {
        std::vector<uint8_t> bytes = readHostFile(path);
        damage().apply(bytes);
        writeHostFile(path, bytes);
    }
    installBundle(kinds);
    find(kinds.items[4])->dependencies.push_back(find(kinds.items[3]));

    std::map<std::string, int> completed;
    for (const TestItem& item : kinds.items)
        bundle::ResAsyncLoader::requestItem(find(item), [&completed, name = item.name](auto) { ++completed[name]; });
    test_support::StdoutCapture capture;
    ASSERT_TRUE(loadAllItems()) << capture.text();

    int32_t files = 0, size = 0, loadedFiles = 0, loadedSize = 0, start = 0;
    bool ready = false;
    ASSERT_TRUE(bundle::ResAsyncLoader::getProgress(files, size, loadedFiles, loadedSize, start, ready));
    EXPECT_TRUE(ready);
    EXPECT_EQ(files, int32_t(kinds.items.size()));
    EXPECT_EQ(loadedFiles, files);  // the refused one counted as done, failed
    EXPECT_FALSE(vek::RunState::instance().hasWarning());
    // One line names the file, and no other file is named.
    const std::string log = capture.text();
    const std::string line = damagedItem().cacheName() + "' is missing or damaged; that item is left out";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << log;
    EXPECT_EQ(log.find("resource file '"), log.rfind("resource file '")) << log;

    for (const TestItem& item : kinds.items) {
        const std::shared_ptr<bundle::CompiledResInfoItem> found = find(item);
        if (item.name == damagedItem().name) {
            EXPECT_FALSE(found->loaded);
            EXPECT_TRUE(found->refused);
            EXPECT_EQ(completed[item.name], 0);
            continue;
        }
        EXPECT_TRUE(found->loaded) << item.name;
        EXPECT_EQ(completed[item.name], 1) << item.name;
        if (auto* image = dynamic_cast<bundle::CachedFileInfoImage*>(found->info.get())) {
            ASSERT_TRUE(image->image) << item.name;
            EXPECT_EQ(image->image->getWidth(), item.width) << item.name;
        } else {
            auto* bytes = dynamic_cast<bundle::CachedFileInfoBytes*>(found->info.get());
            ASSERT_NE(bytes, nullptr) << item.name;
            EXPECT_EQ(std::string(bytes->data.begin(), bytes->data.end()), item.content) << item.name;
        }
    }

    // Asked for again, the refused item says which file it lacks, and keeps nothing.
    try {
        bundle::ResAsyncLoader::requestItem(find(damagedItem()), [&](auto) { ++completed["again"]; });
        ADD_FAILURE() << "a request for the refused item was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "resource file '" + damagedItem().cacheName() + "' is missing or damaged");
    }
    EXPECT_EQ(completed["again"], 0);
    EXPECT_TRUE(find(damagedItem())->onLoaded.empty());
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
    static const char* const kinds[] = {"Picture", "Mask", "Sound", "FontPage", "Font", "SkeletonFile"};
    return std::string(kinds[std::get<0>(info.param)]) + kDamages[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(KindsAndDamages, DamagedItem,
                         ::testing::Combine(::testing::Range<size_t>(0, 6), ::testing::Range<size_t>(0, 7)), caseName);

}  // namespace
