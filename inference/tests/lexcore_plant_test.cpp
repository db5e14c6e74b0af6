// lexcore loads ggml's backend modules from its own folder only: a file named like a module in
// the working directory (planted_module.c, built as libggml-cpu-planted.so into QUILLARA_PLANTED_DIR)
// is never loaded, while the model still loads and answers with the modules next to lexcore.
// Backend discovery happens once per process, so this is a program of its own.
#include "inference/include/lexcore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(LexcoreBackends, AModuleInTheWorkingDirectoryIsNeverLoaded) {
    ASSERT_TRUE(std::filesystem::exists(QUILLARA_PLANTED_DIR "/libggml-cpu-planted.so"));
    std::filesystem::current_path(QUILLARA_PLANTED_DIR);
    ASSERT_EQ(lxc_load(QUILLARA_TEST_MODEL, 1, 0), 0);
    EXPECT_EQ(std::getenv("QUILLARA_PLANTED_MODULE_RAN"), nullptr);
    char* out = lxc_generate("<|plamo:bos|>hello", 4);
    ASSERT_NE(out, nullptr);
    lxc_free(out);
    lxc_unload();
}
