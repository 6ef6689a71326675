// Every fuzz target replays its corpus (the committed seeds and every input fuzzing once found)
// and the seeds its generator makes now: nothing may crash, leak or break a target's rules, and
// every seed, being made by a save path, must load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzztarget.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> TargetNames() {
    std::vector<std::string> names;
    for (const trm::fuzz::Target& target : trm::fuzz::Targets())
        names.push_back(target.name);
    return names;
}

const trm::fuzz::Target& TargetNamed(const std::string& name) {
    const auto& targets = trm::fuzz::Targets();
    return *std::find_if(targets.begin(), targets.end(), [&](const auto& target) { return target.name == name; });
}

std::vector<fs::path> CorpusFiles(const std::string& name) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(TRM_FUZZ_CORPUS_DIR) / name, ec)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class CorpusReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusReplay, EveryFileAndFreshSeedIsHandled) {
    const trm::fuzz::Target& target = TargetNamed(GetParam());
    ASSERT_TRUE(target.run && target.seeds) << "a target needs its body and its seeds";
    const std::vector<fs::path> files = CorpusFiles(target.name);
    EXPECT_FALSE(files.empty()) << "no corpus in " << TRM_FUZZ_CORPUS_DIR << "/" << target.name;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const trm::fuzz::Bytes bytes(std::istreambuf_iterator<char>(in), {});
        // Shown only when the replay fails, naming the input that did it.
        std::fprintf(stderr, "replaying %s\n", file.c_str());
        target.run(bytes.data(), bytes.size());
    }
    for (const trm::fuzz::Seed& seed : target.seeds()) {
        std::fprintf(stderr, "replaying fresh seed %s\n", seed.name.c_str());
        target.run(seed.bytes.data(), seed.bytes.size());
        EXPECT_TRUE(trm::fuzz::LastTaken()) << "seed " << seed.name << " was refused";
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(TargetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
