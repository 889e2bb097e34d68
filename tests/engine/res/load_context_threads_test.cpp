// Load contexts with real loader threads: textures are made on the main
// thread while it drains its queue, the worker waits for them, and a
// time-out turns a deadlock into a failure instead of a hung test.
#include <gtest/gtest.h>

#include <SDL2/SDL_thread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/core_state.h"
#include "engine/render/gl_api.h"
#include "engine/res/load_context.h"
#include "engine/res/res_anim.h"
#include "engine/res/res_atlas_prebuilt.h"
#include "engine/res/resources.h"
#include "res_test_support.h"

using namespace engine;

namespace {

constexpr auto kDeadlockTimeout = std::chrono::seconds(30);

// Runs the work on a loader thread while this (main) thread drains its
// queue. False when the work did not finish in time: the queue is then
// cleared, which answers the waiting worker, so that it can be joined.
bool runOnLoaderThread(const std::function<void()>& work, int* drained = nullptr) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        // A file the worker could not open left an SDL error text in this
        // thread's storage, which SDL frees only for its own threads.
        SDL_TLSCleanup();
        done = true;
    });
    ThreadMessageQueue& queue = core::getMainThreadQueue();
    const auto deadline = std::chrono::steady_clock::now() + kDeadlockTimeout;
    bool inTime = true;
    while (!done) {
        if (std::chrono::steady_clock::now() > deadline) {
            inTime = false;
            queue.clear();
            break;
        }
        queue.wait(5);
        ThreadMessageQueue::PeekMessage message;
        while (queue.peek(message, true))
            if (drained)
                ++*drained;
    }
    worker.join();
    return inTime;
}

GLint textureParameter(const NativeTexture& texture, GLenum name) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, GLuint(texture.getHandle()));
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

intrusive_ptr<MemoryTexture> filled(int w, int h, uint8_t red) {
    intrusive_ptr<MemoryTexture> image(new MemoryTexture());
    image->init(w, h, TextureFormat::R8G8B8A8);
    const ImageData view = image->lock();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = view.getPixelPtr(x, y);
            p[0] = red, p[1] = 0, p[2] = 0, p[3] = 255;
        }
    return image;
}

}  // namespace

// Runs in a process of its own (see CMakeLists.txt), before any test records
// the main thread.
TEST(LoadContextTest, BeforeTheMainThreadIsRecordedEveryThreadIsAWorker) {
    ASSERT_FALSE(core::isMainThread()) << "another test recorded the main thread first";
    EXPECT_EQ(LoadResourcesContext::current(), LoadResourcesContext::multiThreadContext());
    LoadResourcesContext* onWorker = nullptr;
    std::thread([&] { onWorker = LoadResourcesContext::current(); }).join();
    EXPECT_EQ(onWorker, LoadResourcesContext::multiThreadContext());
}

class LoaderThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(restest::useEngineGl(&error)) << error;
        core::getMainThreadQueue().clear();
    }
    restest::DataMount mount;
    restest::StandardTypes types;
};

TEST_F(LoaderThreadTest, ContextsArePickedByThread) {
    EXPECT_EQ(LoadResourcesContext::current(), LoadResourcesContext::singleThreadContext());
    LoadResourcesContext* onWorker = nullptr;
    std::thread([&] { onWorker = LoadResourcesContext::current(); }).join();
    EXPECT_EQ(onWorker, LoadResourcesContext::multiThreadContext());
}

TEST_F(LoaderThreadTest, MainThreadCreatesAtOnceWithoutTheQueue) {
    spNativeTexture target = newNativeTexture();
    CreateTextureRequest request;
    request.source = filled(4, 4, 10);
    request.target = target;
    LoadResourcesContext::current()->createTexture(request);
    EXPECT_NE(target->getHandle(), 0u);
    EXPECT_TRUE(core::getMainThreadQueue().empty());

    // The worker's context, called on the main thread, must not wait for
    // its own queue either.
    spNativeTexture other = newNativeTexture();
    request.target = other;
    LoadResourcesContext::multiThreadContext()->createTexture(request);
    EXPECT_NE(other->getHandle(), 0u);
}

TEST_F(LoaderThreadTest, WorkerWaitsForTheMainThreadToCreate) {
    spNativeTexture target = newNativeTexture();
    int drained = 0;
    ASSERT_TRUE(runOnLoaderThread(
        [&] {
            CreateTextureRequest request;
            request.source = filled(8, 4, 77);
            request.target = target;
            request.linearFilter = false;
            LoadResourcesContext::current()->createTexture(request);
        },
        &drained));
    EXPECT_EQ(drained, 1);
    ASSERT_NE(target->getHandle(), 0u);
    EXPECT_EQ(target->getWidth(), 8);
    EXPECT_EQ(restest::texturePixels(*target)[0], 77);
    // Linear filtering off; wrapping left at clamp-to-edge.
    EXPECT_EQ(textureParameter(*target, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(*target, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
}

TEST_F(LoaderThreadTest, WorkerReplacesPixelsOfATextureThatHasAGpuObject) {
    spNativeTexture target = newNativeTexture();
    target->init(8, 8, TextureFormat::R8G8B8A8, false);
    const NativeTextureHandle handle = target->getHandle();
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(runOnLoaderThread([&] {
        CreateTextureRequest request;
        request.source = filled(4, 4, 200);
        request.target = target;
        request.clampToEdge = false;
        LoadResourcesContext::current()->createTexture(request);
    }));
    EXPECT_EQ(target->getHandle(), handle);
    EXPECT_EQ(target->getWidth(), 8);
    const std::vector<uint8_t> pixels = restest::texturePixels(*target);
    EXPECT_EQ(pixels[0], 200);
    EXPECT_EQ(pixels[(1 * 8 + 3) * 4], 200);
    EXPECT_EQ(textureParameter(*target, GL_TEXTURE_WRAP_S), GL_REPEAT);
}

TEST_F(LoaderThreadTest, ShouldLoadSkipsLiveTexturesExceptOnRestore) {
    spNativeTexture live = newNativeTexture();
    live->init(2, 2, TextureFormat::R8G8B8A8, false);
    spNativeTexture declared = newNativeTexture();
    EXPECT_FALSE(LoadResourcesContext::singleThreadContext()->shouldLoad(live));
    EXPECT_FALSE(LoadResourcesContext::multiThreadContext()->shouldLoad(live));
    EXPECT_TRUE(LoadResourcesContext::restoreContext()->shouldLoad(live));
    EXPECT_TRUE(LoadResourcesContext::singleThreadContext()->shouldLoad(declared));
}

TEST_F(LoaderThreadTest, DescriptionsReadOnALoaderThread) {
    spResources generic(new Resources());
    spResources starling(new Resources());
    spResources prebuilt(new Resources());
    ResourcesLoadOptions notAtOnce;
    notAtOnce.loadAll = false;
    int drained = 0;
    ASSERT_TRUE(runOnLoaderThread(
        [&] {
            generic->loadFromXml("generic.xml");
            // Its image cannot tell its size: decoded and made at once, which
            // still has to go through the main thread.
            starling->loadFromXml("starling.xml");
            prebuilt->loadFromXml("pre.xml", notAtOnce);
            if (ResAnim* ok = prebuilt->getResAnim("ui/ok"))
                ok->load();
        },
        &drained));
    EXPECT_GE(drained, 4);

    const spNativeTexture& packed = generic->getResAnim("strip")->getFrame(0).getBaseTexture();
    ASSERT_NE(packed->getHandle(), 0u);
    EXPECT_EQ(restest::texturePixels(*packed)[(2 * packed->getWidth() + 2) * 4], 40);

    const spNativeTexture& lost = starling->getResAnim("lost")->getFrame(0).getBaseTexture();
    EXPECT_NE(lost->getHandle(), 0u);
    EXPECT_EQ(lost->getWidth(), 16);

    // Loading the animation loaded its atlas, through the main thread.
    ASSERT_NE(prebuilt->getResAnim("ui/ok"), nullptr);
    const spNativeTexture& atlasTexture = prebuilt->getResAnim("ui/ok")->getFrame(0).getBaseTexture();
    ASSERT_NE(atlasTexture->getHandle(), 0u);
    EXPECT_EQ(restest::texturePixels(*atlasTexture)[(150 * 256 + 160) * 4 + 1], 255);
}

TEST_F(LoaderThreadTest, ClearedQueueReleasesAWaitingWorker) {
    // The main thread never drains here: clearing the queue (as at
    // shutdown) must let the worker go on without a texture.
    spNativeTexture target = newNativeTexture();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        CreateTextureRequest request;
        request.source = filled(2, 2, 1);
        request.target = target;
        LoadResourcesContext::current()->createTexture(request);
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + kDeadlockTimeout;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        core::getMainThreadQueue().clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(target->getHandle(), 0u);
}
