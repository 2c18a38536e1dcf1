// Runs a fuzz target's LLVMFuzzerTestOneInput once on each file it is given, or on each file of
// a folder it is given, so that the corpus is replayed by an ordinary build without libFuzzer. A
// target reports a broken invariant by aborting; this program then ends with that signal.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The files named on the command line, a folder standing for the files in it, in name order so
// that a failure names the same input on every run.
std::vector<fs::path> inputFiles(int argc, char** argv, std::error_code& error) {
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const fs::path path(argv[i]);
        if (!fs::is_directory(path, error)) {
            if (error) {
                return {};
            }
            files.push_back(path);
            continue;
        }
        for (const auto& entry : fs::directory_iterator(path, error)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
        if (error) {
            return {};
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::error_code error;
    const std::vector<fs::path> files = inputFiles(argc, argv, error);
    if (error || files.empty()) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER_OR_FILE... (no inputs found%s%s)\n", argv[0],
                     error ? ": " : "", error ? error.message().c_str() : "");
        return 2;
    }
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        if (!in.eof() && in.fail()) {
            std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
            return 2;
        }
        // Printed first, so that the input that broke an invariant is the last name shown.
        std::printf("%s (%zu bytes)\n", file.string().c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu inputs replayed\n", files.size());
    return 0;
}
