#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// The sanitize build traps on undefined behaviour: AddressSanitizer then prints the trap's stack,
// which names the file and line.
extern "C" const char* __asan_default_options() {
    return "handle_sigill=1";
}
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // A copy of the program that a test starts to run a Child suite (its filter names that suite)
    // runs it whole: the share of the tests that the sharding variables it inherited from its
    // part of the program gave that part is no share of the copy's.
    const std::string filter = GTEST_FLAG_GET(filter);
    if (!filter.starts_with("-") && filter.find("Child.") != std::string::npos) {
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
    }
    return RUN_ALL_TESTS();
}
