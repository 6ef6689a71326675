// trmfuzzseeds: writes every fuzz target's seeds, made by the project's own save paths, into
// FOLDER/<target>/seed-<name>, the corpus kept in the repository.
//
//   trmfuzzseeds FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzztarget.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: trmfuzzseeds FOLDER\n");
        return 2;
    }
    for (const trm::fuzz::Target& target : trm::fuzz::Targets()) {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / target.name;
        std::filesystem::create_directories(folder);
        for (const trm::fuzz::Seed& seed : target.seeds()) {
            std::ofstream out(folder / ("seed-" + seed.name), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
            if (!out) {
                std::fprintf(stderr, "%s: cannot write\n", (folder / seed.name).c_str());
                return 1;
            }
        }
    }
    return 0;
}
