// The main of every test program. It runs the tests as GoogleTest's own main
// does; when VEK_TEST_RESULTS names a folder, it also leaves there one file per
// finished test case, named after the case ('/' written as '%'), holding
// "passed", "skipped" or "failed" on its first line and the failures' texts
// after it. tests/support/batched_test runs a whole program once that way and
// then answers each case's CTest entry from its file, so that CTest still
// lists and reports every case without starting the program once per case.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

class ResultFiles : public testing::EmptyTestEventListener {
public:
    explicit ResultFiles(std::string folder) : folder_(std::move(folder)) {}

    void OnTestEnd(const testing::TestInfo& test) override {
        std::string name = std::string(test.test_suite_name()) + "." + test.name();
        for (char& c : name)
            if (c == '/') c = '%';
        const testing::TestResult& result = *test.result();
        // Written aside and renamed, so that a file, once there, is whole.
        const std::string path = folder_ + "/" + name;
        const std::string partial = path + ".partial";
        {
            std::ofstream out(partial, std::ios::trunc);
            out << (result.Failed() ? "failed" : result.Skipped() ? "skipped" : "passed") << '\n';
            for (int i = 0; i < result.total_part_count(); ++i) {
                const testing::TestPartResult& part = result.GetTestPartResult(i);
                if (part.file_name())
                    out << part.file_name() << ':' << part.line_number() << ": ";
                out << (part.failed() ? "Failure" : "Skipped") << '\n' << part.message() << '\n';
            }
        }
        std::rename(partial.c_str(), path.c_str());
    }

private:
    std::string folder_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (const char* folder = std::getenv("VEK_TEST_RESULTS"); folder && *folder)
        testing::UnitTest::GetInstance()->listeners().Append(new ResultFiles(folder));
    return RUN_ALL_TESTS();
}
