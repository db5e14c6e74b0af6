// The device report: written once per process, at the first load attempt that has a path, into
// the file named by QUILLARA_REPORT_FILE (set by ctest to where lexcore should put it for the
// environment it gives the test). Runs in its own process, since the report is process state.

#include "inference/include/lexcore.h"

#include <ggml-backend.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(DeviceReport, WrittenOnceAtTheFirstLoadWithAPath) {
    const char* expected = std::getenv("QUILLARA_REPORT_FILE");
    ASSERT_NE(expected, nullptr);
    const fs::path report = expected;
    fs::remove_all(report.parent_path());

    // A load without a path does not count as the first load.
    ASSERT_EQ(lxc_load(nullptr, 2, 0), LXC_ERR_MODEL);
    EXPECT_FALSE(fs::exists(report));

    // The first attempt with a path writes the report even though the file is missing.
    ASSERT_EQ(lxc_load("/no/such/model.gguf", 2, 0), LXC_ERR_MODEL);
    ASSERT_TRUE(fs::exists(report));
    const std::vector<std::string> lines = readLines(report);
    ASSERT_EQ(lines.size(), ggml_backend_dev_count() + 1);
    for (size_t i = 0; i < ggml_backend_dev_count(); ++i) {
        ggml_backend_dev_t dev = ggml_backend_dev_get(i);
        EXPECT_EQ(lines[i], std::string("device ") + ggml_backend_dev_name(dev) + " | " +
                                ggml_backend_dev_description(dev));
    }
    EXPECT_GE(ggml_backend_dev_count(), 1u);  // at least the CPU
    EXPECT_EQ(lines.back(), "n_gpu_layers 0");

    // Neither a successful load nor a load after unload writes it again.
    fs::remove(report);
    ASSERT_EQ(lxc_load(QUILLARA_TEST_MODEL, 2, 0), LXC_OK);
    lxc_unload();
    ASSERT_EQ(lxc_load(QUILLARA_TEST_MODEL, 2, 3), LXC_OK);
    EXPECT_FALSE(fs::exists(report));

    // The model runs on the CPU with n_gpu_layers 0 as with any other count here.
    char* out = lxc_generate("<|plamo:bos|>hello", 4);
    EXPECT_NE(out, nullptr);
    lxc_free(out);
    lxc_unload();
}

}  // namespace
