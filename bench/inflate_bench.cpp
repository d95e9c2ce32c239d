// Four builds of the decoder and zlib's inflate decode the same raw Deflate streams in one run:
// the decoder with its 64-bit loop ("wide") and with only the loop that the 32-bit product ships
// ("nowide"), each at the product's -Os and at -O2. The samples are made-up data of several kinds
// and real data gathered at run time from files of this machine: text, programs and libraries,
// already compressed files, and all three mixed. Each benchmark reports its output bytes per
// second; at the end a table gives zlib's speed and each build's time as a multiple of zlib's
// (below 1: faster than zlib).
//
// On a busy machine, repetitions (their median is taken) and interleaving steady the numbers:
//   inflate_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include "engine/io_buffers.h"
#include "inflate/inflate_window.h"
#include "tests/unit/inflate_zlib_reference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

// The entries of the four builds (bench/inflate_bench_hooks.cpp): each decodes a whole stream
// into the target and answers InflateStream's result.
int InflateBench_os_wide(const uint8_t* stream, uint32_t size, uint8_t* target,
                         uint32_t targetSize);
int InflateBench_os_nowide(const uint8_t* stream, uint32_t size, uint8_t* target,
                           uint32_t targetSize);
int InflateBench_o2_wide(const uint8_t* stream, uint32_t size, uint8_t* target,
                         uint32_t targetSize);
int InflateBench_o2_nowide(const uint8_t* stream, uint32_t size, uint8_t* target,
                           uint32_t targetSize);

namespace {

namespace fs = std::filesystem;

const size_t kSampleSize = 4 << 20;

struct DecoderBuild {
    const char* name;
    int (*decode)(const uint8_t*, uint32_t, uint8_t*, uint32_t);
};

const DecoderBuild kBuilds[] = {
    {"-Os nowide", InflateBench_os_nowide},
    {"-Os wide", InflateBench_os_wide},
    {"-O2 nowide", InflateBench_o2_nowide},
    {"-O2 wide", InflateBench_o2_wide},
};

struct Sample {
    std::string name;
    Bytes data;
    Bytes stream;
};

// --- Real data --------------------------------------------------------------------------------

enum FileKind { FILE_TEXT, FILE_BINARY, FILE_PACKED };

bool HasExtension(const fs::path& path, std::initializer_list<const char*> extensions) {
    const std::string ext = path.extension().string();
    for (const char* e : extensions) {
        if (ext == e) {
            return true;
        }
    }
    return false;
}

// A first guess from the name; the bytes decide (Fits).
bool Candidate(FileKind kind, const fs::path& path) {
    switch (kind) {
    case FILE_TEXT:
        return HasExtension(path, {".h", ".hpp", ".c", ".cc", ".txt", ".py", ".pl", ".pm", ".html",
                                   ".xml", ".css", ".js", ".md", ".sh", ".json", ".cmake"}) ||
               path.filename() == "copyright";
    case FILE_BINARY:
        return path.extension().empty() || path.string().find(".so") != std::string::npos;
    default:
        return HasExtension(path, {".gz", ".xz", ".bz2", ".png", ".zip", ".jar", ".zst"});
    }
}

bool Fits(FileKind kind, const Bytes& bytes) {
    if (bytes.size() < 64) {
        return false;
    }
    const uint8_t* b = bytes.data();
    switch (kind) {
    case FILE_TEXT:
        return std::find(bytes.begin(), bytes.end(), 0) == bytes.end();
    case FILE_BINARY:
        return b[0] == 0x7F && b[1] == 'E' && b[2] == 'L' && b[3] == 'F';
    default:
        return (b[0] == 0x1F && b[1] == 0x8B) || (b[0] == 0xFD && b[1] == '7') ||
               (b[0] == 'B' && b[1] == 'Z' && b[2] == 'h') || (b[0] == 0x89 && b[1] == 'P') ||
               (b[0] == 'P' && b[1] == 'K') || (b[0] == 0x28 && b[1] == 0xB5);
    }
}

Bytes ReadHead(const fs::path& path, size_t most) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes(most);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(most));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// Up to `wanted` files of a kind, whole or their first `most` bytes, spread evenly over the
// machine's candidates in name order, so that a sample is the same on each run of a machine and
// draws on many folders.
std::vector<Bytes> GatherFiles(FileKind kind, size_t wanted, size_t most) {
    static const char* const kRoots[] = {"/usr/include", "/usr/share", "/usr/bin", "/usr/lib"};
    std::vector<fs::path> candidates;
    for (const char* root : kRoots) {
        std::error_code error;
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied,
                                            error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_regular_file(error) && !it->is_symlink(error) &&
                Candidate(kind, it->path())) {
                candidates.push_back(it->path());
            }
        }
    }
    std::sort(candidates.begin(), candidates.end());
    std::vector<Bytes> files;
    if (candidates.empty()) {
        return files;
    }
    const size_t stride = std::max<size_t>(1, candidates.size() / (wanted * 4));
    for (size_t start = 0; start < stride && files.size() < wanted; ++start) {
        for (size_t i = start; i < candidates.size() && files.size() < wanted; i += stride) {
            Bytes bytes = ReadHead(candidates[i], most);
            if (Fits(kind, bytes)) {
                files.push_back(std::move(bytes));
            }
        }
    }
    return files;
}

// The files one after another, over and over if need be, up to the sample size; empty when the
// machine has none.
Bytes Join(const std::vector<const std::vector<Bytes>*>& kinds) {
    Bytes data;
    size_t added = 1;
    for (size_t round = 0; data.size() < kSampleSize && added != 0; ++round) {
        added = 0;
        for (const std::vector<Bytes>* files : kinds) {
            if (round < files->size() && data.size() < kSampleSize) {
                const Bytes& file = (*files)[round];
                data.insert(data.end(), file.begin(), file.end());
                ++added;
            }
        }
    }
    data.resize(std::min(data.size(), kSampleSize));
    return data;
}

// --- Samples ----------------------------------------------------------------------------------

Sample MakeSample(std::string name, Bytes data, int level) {
    DeflateSettings settings;
    settings.level = level;
    Bytes stream = CompressRaw(data, settings);
    return Sample{std::move(name), std::move(data), std::move(stream)};
}

std::vector<Sample>& Samples() {
    static std::vector<Sample> samples;
    if (!samples.empty()) {
        return samples;
    }
    const struct {
        const char* name;
        DataKind kind;
        int level;
    } madeUp[] = {{"text/6", DATA_TEXT, 6},     {"text/1", DATA_TEXT, 1},
                  {"text/9", DATA_TEXT, 9},     {"binary/6", DATA_BINARY, 6},
                  {"random/6", DATA_RANDOM, 6}, {"runs/6", DATA_RUNS, 6}};
    for (const auto& m : madeUp) {
        samples.push_back(MakeSample(m.name, MakeData(m.kind, kSampleSize, 77), m.level));
    }

    const std::vector<Bytes> text = GatherFiles(FILE_TEXT, 400, 64 << 10);
    const std::vector<Bytes> binary = GatherFiles(FILE_BINARY, 40, 512 << 10);
    const std::vector<Bytes> packed = GatherFiles(FILE_PACKED, 400, 64 << 10);
    std::printf("real data from this machine: %zu text files, %zu programs and libraries, %zu "
                "compressed files\n",
                text.size(), binary.size(), packed.size());
    const struct {
        const char* name;
        std::vector<const std::vector<Bytes>*> kinds;
        int level;
    } real[] = {{"real text/1", {&text}, 1},     {"real text/6", {&text}, 6},
                {"real text/9", {&text}, 9},     {"real binary/6", {&binary}, 6},
                {"real binary/9", {&binary}, 9}, {"real mixed/6", {&text, &binary, &packed}, 6},
                {"real packed/6", {&packed}, 6}};
    for (const auto& r : real) {
        Bytes data = Join(r.kinds);
        if (data.empty()) {
            std::fprintf(stderr, "no files for %s on this machine\n", r.name);
            continue;
        }
        samples.push_back(MakeSample(r.name, std::move(data), r.level));
    }
    return samples;
}

// --- Benchmarks -------------------------------------------------------------------------------

// The decoder's buffers, as start-up allocates them.
void PrepareIoBuffers() {
    static Bytes window(WINDOW_SIZE + 8);
    static Bytes inputBlock(IO_BLOCK_ALLOCATION);
    static Bytes outputBlock(IO_BLOCK_ALLOCATION);
    IoBuffers = IoBuffersData{};
    IoBuffers.window = window.data();
    IoBuffers.inputBuffer = inputBlock.data();
    IoBuffers.outputBuffer = outputBlock.data();
}

void DecodeWithKolbex(benchmark::State& state, const DecoderBuild* build, const Sample* sample) {
    PrepareIoBuffers();
    Bytes target(sample->data.size());
    for (auto _ : state) {
        const int result =
            build->decode(sample->stream.data(), static_cast<uint32_t>(sample->stream.size()),
                          target.data(), static_cast<uint32_t>(target.size()));
        if (result != 0) {
            state.SkipWithError("decoding failed");
            break;
        }
        benchmark::DoNotOptimize(target.data());
    }
    if (target != sample->data) {
        state.SkipWithError("output differs");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample->data.size()));
}

// zlib fed as the decoder is, in pieces of 2048 bytes, or given the whole stream at once (its
// fastest way: no window of its own to keep).
void DecodeWithZlib(benchmark::State& state, const Sample* sample, size_t piece) {
    Bytes target(sample->data.size());
    z_stream z{};
    inflateInit2(&z, -15);
    for (auto _ : state) {
        inflateReset(&z);
        z.next_out = target.data();
        z.avail_out = static_cast<uInt>(target.size());
        size_t done = 0;
        int result = Z_OK;
        while (result == Z_OK && done < sample->stream.size()) {
            const size_t n = std::min(piece, sample->stream.size() - done);
            z.next_in = const_cast<Bytef*>(sample->stream.data() + done);
            z.avail_in = static_cast<uInt>(n);
            done += n;
            result = inflate(&z, done == sample->stream.size() ? Z_FINISH : Z_NO_FLUSH);
        }
        if (result != Z_STREAM_END) {
            state.SkipWithError("zlib failed");
            break;
        }
        benchmark::DoNotOptimize(target.data());
    }
    inflateEnd(&z);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample->data.size()));
}

const char kZlibWhole[] = "zlib whole";
const char kZlibPieces[] = "zlib 2K";

std::string BenchName(const char* decoder, const Sample& sample) {
    return std::string(decoder) + " | " + sample.name;
}

// Prints the usual lines, then the table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions, the median stands for the sample.
        for (const Run& run : runs) {
            const auto found = run.counters.find("bytes_per_second");
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (found != run.counters.end() && (median || run.run_type == Run::RT_Iteration)) {
                speeds[run.run_name.str()] = found->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-14s %10s %10s   time against zlib whole (below 1: faster)\n", "",
                    "zlib whole", "zlib 2K");
        std::printf("%-14s %10s %10s", "sample", "MB/s", "MB/s");
        for (const DecoderBuild& build : kBuilds) {
            std::printf(" %11s", build.name);
        }
        std::printf("\n");
        for (const Sample& s : Samples()) {
            const double whole = speeds[BenchName(kZlibWhole, s)];
            const double pieces = speeds[BenchName(kZlibPieces, s)];
            std::printf("%-14s %10.1f %10.1f", s.name.c_str(), whole / 1e6, pieces / 1e6);
            for (const DecoderBuild& build : kBuilds) {
                const double ours = speeds[BenchName(build.name, s)];
                if (ours > 0 && whole > 0) {
                    std::printf(" %11.2f", whole / ours);
                } else {
                    std::printf(" %11s", "-");
                }
            }
            std::printf("\n");
        }
    }

  private:
    std::map<std::string, double> speeds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const Sample& s : Samples()) {
        benchmark::RegisterBenchmark(BenchName(kZlibWhole, s).c_str(), DecodeWithZlib, &s,
                                     s.stream.size());
        benchmark::RegisterBenchmark(BenchName(kZlibPieces, s).c_str(), DecodeWithZlib, &s,
                                     size_t{IO_BLOCK_SIZE});
        for (const DecoderBuild& build : kBuilds) {
            benchmark::RegisterBenchmark(BenchName(build.name, s).c_str(), DecodeWithKolbex, &build,
                                         &s);
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
