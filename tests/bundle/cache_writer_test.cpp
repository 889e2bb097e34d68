// The cache writer's flush: it waits for the writer thread without looking
// at it again and again, and what was queued is on disk when it returns.
#include "bundle/cache_writer.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/fs/file.h"
#include "engine/fs/std_file_system.h"
#include "tests/support/thread_wakeups.h"

namespace {

// A folder whose writes of names with "held" in them wait until let go,
// as a slow disk would keep the writer.
class HeldWrites : public engine::file::STDFileSystem {
public:
    explicit HeldWrites(const std::string& folder) : STDFileSystem(false) { setPath(folder.c_str()); }
    void letGo() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _released = true;
        }
        _changed.notify_all();
    }

protected:
    Status doReplaceFile(const char* name, const void* data, size_t size, std::string& error) override {
        if (std::string(name).find("held") != std::string::npos) {
            std::unique_lock<std::mutex> lock(_mutex);
            _changed.wait(lock, [this] { return _released; });
        }
        return STDFileSystem::doReplaceFile(name, data, size, error);
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _released = false;
};

TEST(CacheWriter, AFlushSleepsUntilTheWriterIsDoneAndFindsTheFileWritten) {
    char pattern[] = "/tmp/vek_cache_writer_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    HeldWrites disk(folder);
    engine::file::mount(&disk);
    {
        bundle::ThreadFileWrite writer;
        writer.add("held.bin", {1, 2, 3});
        std::thread flusher([&] {
            pthread_setname_np(pthread_self(), "flusher");
            writer.flush();
        });
        const std::optional<pid_t> thread = thread_wakeups::awaitThread("flusher");
        EXPECT_TRUE(thread && thread_wakeups::sleepsThrough(*thread, std::chrono::milliseconds(40)));
        disk.letGo();
        flusher.join();
        EXPECT_FALSE(writer.isRunning());
        std::ifstream file(folder + "/held.bin", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), std::string("\1\2\3"));
    }
    engine::file::unmount(&disk);
    std::filesystem::remove_all(folder);
}

}  // namespace
