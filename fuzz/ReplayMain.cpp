// Runs a fuzz target's entry point over files, without libFuzzer. The native
// test suite uses it to replay the seed and regression inputs on each build.
//   <target>_replay OWN_SEEDS [MORE...]
// Every file below each folder named is run (a file named is run itself). The
// first path holds the target's own inputs and must give at least one: a replay
// of nothing would pass whatever the target does. Later paths are optional
// extras, such as the real archives beside the project when they are there.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void RunOne(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

int RunAll(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        RunOne(path);
        return 1;
    }
    int inputs = 0;
    if (fs::is_directory(path, ec))
        for (auto& e : fs::recursive_directory_iterator(path, ec))
            if (e.is_regular_file()) {
                RunOne(e.path());
                ++inputs;
            }
    return inputs;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " OWN_SEEDS [MORE...]\n";
        return 2;
    }
    const int own = RunAll(argv[1]);
    int more = 0;
    for (int i = 2; i < argc; ++i)
        more += RunAll(argv[i]);
    std::cout << "replayed " << own << " own inputs and " << more << " more\n";
    if (own == 0) {
        std::cerr << "no input in " << argv[1] << ": the replay would prove nothing\n";
        return 1;
    }
    return 0;
}
