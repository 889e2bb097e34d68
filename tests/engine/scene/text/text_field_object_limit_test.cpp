// A markup text whose tree needs more engine objects than are left: the
// field shows nothing, says why once and to a script that asks for its
// rectangle, keeps nothing of the half-built tree, and lays the text out
// once there is room again. Runs in a process of its own, since it fills
// the process's object storage.
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/small_block_pool.h"
#include "engine/scene/text/text_field.h"
#include "tests/support/stdout_capture.h"
#include "text_test_support.h"

namespace {

using engine::SmallBlockPool;

TEST(TextFieldPastTheObjectLimit, AMarkupTextThatCannotBeBuiltLeavesNothingBehindAndSaysWhy) {
    text_test::StubFont font;
    font.addLatin(10.0f, 5.0f);
    engine::intrusive_ptr<engine::TextField> field(new engine::TextField());
    field->setFont(&font);
    field->setSize(engine::Vector2(100.0f, 40.0f));
    field->setMultiline(true);
    field->setName("big");
    const std::string markup = text_test::repeated("<div c='ff00ff'>ab</div><br/>", 10000);

    // Every chunk of the storage split into blocks of the nodes' size and
    // taken; then one block of every tenth chunk given back, so that 30,000
    // nodes cannot be had and no chunk is wholly free to go back.
    SmallBlockPool& pool = SmallBlockPool::instance();
    std::vector<void*> held;
    try {
        for (;;)
            held.push_back(pool.lockedAllocate(40));
    } catch (const engine::PoolExhausted&) {
    }
    ASSERT_GT(held.size(), 1000000u);
    for (size_t i = 0; i < held.size(); i += 2560) {
        pool.lockedRelease(held[i]);
        held[i] = nullptr;
    }
    const auto freeBlocks = [&pool] {
        std::lock_guard<std::mutex> lock(pool.mutex());
        return pool.statistics();
    };
    const SmallBlockPool::Statistics before = freeBlocks();

    test_support::StdoutCapture capture;
    field->setHtmlText(markup);
    EXPECT_EQ(field->getRootNode(), nullptr) << "drawing finds nothing to draw";
    std::string error = "nothing thrown";
    try {
        field->getTextRect();
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "engine objects: the limit of 10240 storage chunks is reached");
    EXPECT_NE(capture.text().find("TextField 'big': its text is not shown: engine objects: the limit"),
              std::string::npos)
        << capture.text();
    EXPECT_EQ(freeBlocks(), before) << "every node of the half-built tree is freed";

    for (void* block : held)
        pool.lockedRelease(block);
    field->setHtmlText("");
    field->setHtmlText(markup);
    EXPECT_EQ(field->getTextRect(), engine::Rect(0, 0, 20, 10001 * 12));
}

}  // namespace
