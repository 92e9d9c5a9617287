// How fast this machine's kernel lets a tree of files be written by one and by
// several threads, with nothing read or decoded: the floor under `mxunzip -x`
// on a many-file archive, and how much of a second processor that floor leaves
// to gain.
//
//   tree_write_floor SOURCE_FOLDER OUTPUT_FOLDER [THREADS...]   (default: 1 2)
//
// The files under SOURCE_FOLDER are read into memory first. Each round then
// writes them under OUTPUT_FOLDER (emptied before each round) with the calls
// mxunzip makes for an entry, in its order: a look at the folder (made when it
// is missing), create, write, date, close, a look at the file for its
// attributes. Threads take the files in archive order, 32 at a time, as
// mxunzip's workers take batches. Prints the median of five rounds per count.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SourceFile {
    std::string relative; // with '/' separators
    std::string bytes;
};

std::vector<SourceFile> ReadTree(const fs::path& root) {
    std::vector<SourceFile> files;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && !entry.is_symlink()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path& p : paths) {
        std::ifstream in(p, std::ios::binary);
        files.push_back({fs::relative(p, root).generic_string(),
                         std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    return files;
}

void MakeFolders(const std::string& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) return;
    const std::size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0) MakeFolders(folder.substr(0, slash));
    mkdir(folder.c_str(), 0777);
}

bool WriteOne(const std::string& out, const SourceFile& f) {
    const std::string path = out + "/" + f.relative;
    MakeFolders(path.substr(0, path.rfind('/')));
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = pwrite(fd, f.bytes.data(), f.bytes.size(), 0) == static_cast<ssize_t>(f.bytes.size());
    const timespec times[2] = {{0, UTIME_OMIT}, {1660229452, 0}};
    ok = futimens(fd, times) == 0 && ok;
    ok = close(fd) == 0 && ok;
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && ok;
}

double Round(const std::vector<SourceFile>& files, const std::string& out, int threads) {
    fs::remove_all(out);
    fs::create_directories(out);
    constexpr std::size_t kBatch = 32;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto start = std::chrono::steady_clock::now();
    auto work = [&] {
        for (;;) {
            const std::size_t first = next.fetch_add(kBatch);
            if (first >= files.size()) return;
            for (std::size_t i = first; i < std::min(first + kBatch, files.size()); ++i)
                if (!WriteOne(out, files[i])) failed = true;
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failed) std::fprintf(stderr, "some files could not be written\n");
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tree_write_floor SOURCE_FOLDER OUTPUT_FOLDER [THREADS...]\n");
        return 2;
    }
    const std::vector<SourceFile> files = ReadTree(argv[1]);
    std::size_t bytes = 0;
    for (const SourceFile& f : files)
        bytes += f.bytes.size();
    std::printf("%zu files, %zu MB\n", files.size(), bytes >> 20);
    std::vector<int> counts;
    for (int i = 3; i < argc; ++i)
        counts.push_back(std::max(1, std::atoi(argv[i])));
    if (counts.empty()) counts = {1, 2};
    double first = 0;
    for (int threads : counts) {
        std::vector<double> rounds;
        for (int r = 0; r < 5; ++r)
            rounds.push_back(Round(files, argv[2], threads));
        std::sort(rounds.begin(), rounds.end());
        const double median = rounds[rounds.size() / 2];
        if (first == 0) first = median;
        std::printf("%d thread(s): %.3f s (median of 5), %.2fx of the first count\n", threads, median, first / median);
    }
    fs::remove_all(argv[2]);
    return 0;
}
