// Our deflate decoder against zlib's inflate and libdeflate on the same raw
// streams: a large text (licences and C headers of the machine) and a large
// binary (programs of the machine), both compressed by zlib at level 9 in the
// set-up. All decode from memory. Ours runs the whole entry path of a test
// run: the stream is read in 32 KB chunks from the bytes in memory, and the
// output is checked by its CRC rather than written (its "_file" rows read the
// stream from a file and write the output to the null device, as an
// extraction does). zlib and libdeflate decode memory to memory; their "_crc"
// rows add the CRC-32 pass that ours does for the same bytes, for a
// like-for-like figure. Throughput is in output bytes.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/decoders/DecoderIO.h"
#include "platform/File.h"

namespace {

namespace fs = std::filesystem;
using namespace mx;

constexpr std::size_t kInputSize = 64u << 20;

std::string ReadWhole(const fs::path& path, std::size_t limit) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) return {};
    std::ifstream f(path, std::ios::binary);
    std::string s;
    s.resize(std::min<std::size_t>(limit, static_cast<std::size_t>(size)));
    f.read(s.data(), static_cast<std::streamsize>(s.size()));
    s.resize(static_cast<std::size_t>(f.gcount()));
    return s;
}

// Files under the folders, in a stable order, concatenated up to the size.
std::string Gather(const std::vector<const char*>& folders, const std::vector<std::string>& suffixes,
                   std::size_t size) {
    std::vector<fs::path> files;
    for (const char* folder : folders) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            std::error_code fileEc;
            if (!it->is_regular_file(fileEc) || it->is_symlink(fileEc)) continue;
            std::string name = it->path().filename().string();
            bool wanted = suffixes.empty();
            for (const auto& suffix : suffixes)
                wanted = wanted || (name.size() > suffix.size() && name.ends_with(suffix));
            if (wanted) files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    std::string all;
    for (const auto& path : files) {
        if (all.size() >= size) break;
        all += ReadWhole(path, std::min<std::size_t>(size - all.size(), 8u << 20));
    }
    return all;
}

std::string Deflate9(const std::string& input) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    std::string out(deflateBound(&z, static_cast<uLong>(input.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Corpus {
    std::string plain;
    std::string packed;
    std::string packedPath; // host path of the stream for our decoder
};

std::string ScratchFolder() {
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) ? "/dev/shm" : fs::temp_directory_path().string();
}

Corpus MakeCorpus(const char* name, std::string plain) {
    Corpus c;
    c.plain = std::move(plain);
    c.packed = Deflate9(c.plain);
    c.packedPath = ScratchFolder() + "/mx_inflate_bench_" + name + ".bin";
    std::ofstream(c.packedPath, std::ios::binary).write(c.packed.data(), static_cast<std::streamsize>(c.packed.size()));
    return c;
}

const Corpus& Text() {
    static const Corpus c = MakeCorpus("text", Gather({"/usr/share/common-licenses", "/usr/include"}, {}, kInputSize));
    return c;
}

const Corpus& Binary() {
    static const Corpus c = MakeCorpus("binary", Gather({"/usr/bin"}, {}, kInputSize));
    return c;
}

// The program's paths are Windows paths; Z:\ is the host's root.
std::string WindowsPath(const std::string& host) {
    std::string p = "Z:" + host;
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

void Report(benchmark::State& state, const Corpus& c) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(c.plain.size()));
    state.counters["ratio"] = static_cast<double>(c.packed.size()) / static_cast<double>(c.plain.size());
}

enum class Source { Memory, File };

// The output of the rows that read a file goes to a file too, as an
// extraction's would; the rows in memory only feed the CRC, as a test run's.
class FileSink : public archive::OutputSink {
public:
    explicit FileSink(platform::File& file) : file_(file) {}
    bool Write(const std::uint8_t* data, std::int32_t& count) override {
        std::size_t written = 0;
        return file_.Write(data, static_cast<std::size_t>(count), written) == 0 &&
               written == static_cast<std::size_t>(count);
    }

private:
    platform::File& file_;
};

void Ours(benchmark::State& state, const Corpus& c, archive::InflateLoop loop, Source source) {
    platform::File input;
    platform::File output;
    int opened = source == Source::Memory ? input.OpenMemory(c.packed.data(), c.packed.size())
                                          : input.OpenRead(WindowsPath(c.packedPath));
    if (opened != 0 || output.Create("Z:\\dev\\null") != 0) {
        state.SkipWithError("cannot open the scratch files");
        return;
    }
    archive::RunCounters counters;
    archive::DiscardSink discard;
    FileSink toFile(output);
    archive::OutputSink& sink = source == Source::Memory ? static_cast<archive::OutputSink&>(discard) : toFile;
    auto io = std::make_unique<archive::DecoderIO>(counters, input, sink);
    io->InflateWith = loop;
    auto packedSize = static_cast<std::int32_t>(c.packed.size());
    std::uint32_t expected = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(c.plain.data()), static_cast<uInt>(c.plain.size())));
    for (auto _ : state) {
        input.Seek(0);
        counters.ArchiveLeft = packedSize;
        io->Progress = archive::ProgressPlan{true, 5, packedSize, nullptr};
        io->BeginEntry(archive::DecodeParams{8, 0, packedSize, static_cast<std::int32_t>(c.plain.size())});
        io->RunDecoder();
        io->FinishEntry();
        if ((io->CrcRegister ^ 0xFFFFFFFFu) != expected) {
            state.SkipWithError("wrong output");
            break;
        }
    }
    Report(state, c);
}

void Zlib(benchmark::State& state, const Corpus& c, bool withCrc) {
    std::vector<unsigned char> out(c.plain.size());
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(c.packed.data()));
        z.avail_in = static_cast<uInt>(c.packed.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib failed");
        inflateEnd(&z);
        if (withCrc) benchmark::DoNotOptimize(crc32(0, out.data(), static_cast<uInt>(out.size())));
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, c);
}

void Libdeflate(benchmark::State& state, const Corpus& c, bool withCrc) {
    std::vector<unsigned char> out(c.plain.size());
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        std::size_t got = 0;
        if (libdeflate_deflate_decompress(d, c.packed.data(), c.packed.size(), out.data(), out.size(), &got) !=
            LIBDEFLATE_SUCCESS)
            state.SkipWithError("libdeflate failed");
        if (withCrc) benchmark::DoNotOptimize(libdeflate_crc32(0, out.data(), out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(d);
    Report(state, c);
}

// Interleaved so that the three are measured under the same machine noise.
// A repetition is short: on a machine shared with others, many of them with
// --benchmark_enable_random_interleaving spread the noise over every row
// alike, where one long run each would catch it on some rows only.
constexpr double kMinTime = 0.3;
BENCHMARK_CAPTURE(Ours, text, Text(), archive::InflateLoop::Fastest, Source::Memory)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kMinTime);
BENCHMARK_CAPTURE(Zlib, text, Text(), false)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK_CAPTURE(Libdeflate, text, Text(), false)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK_CAPTURE(Zlib, text_crc, Text(), true)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK_CAPTURE(Libdeflate, text_crc, Text(), true)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK_CAPTURE(Ours, text_file, Text(), archive::InflateLoop::Fastest, Source::File)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kMinTime);
BENCHMARK_CAPTURE(Ours, text_slow_loop_only, Text(), archive::InflateLoop::ByteAtATime, Source::Memory)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kMinTime);
BENCHMARK_CAPTURE(Ours, binary, Binary(), archive::InflateLoop::Fastest, Source::Memory)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kMinTime);
BENCHMARK_CAPTURE(Zlib, binary, Binary(), false)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK_CAPTURE(Libdeflate, binary, Binary(), false)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK_CAPTURE(Zlib, binary_crc, Binary(), true)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK_CAPTURE(Libdeflate, binary_crc, Binary(), true)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK_CAPTURE(Ours, binary_file, Binary(), archive::InflateLoop::Fastest, Source::File)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kMinTime);

} // namespace

BENCHMARK_MAIN();
