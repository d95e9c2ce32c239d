// Two builds of the decoder and zlib's inflate decode the same raw Deflate streams in one run: the
// decoder compiled as the product ships it (-Os) and at -O2. The samples are made-up data of
// several kinds and real data gathered at run time from files of this machine: text, programs and
// libraries, already compressed files, and all three mixed. Each benchmark reports its output bytes
// per second; at the end a table gives zlib's speed and each build's time as a multiple of zlib's,
// measured in pairs with zlib (below 1: faster than zlib).
//
// Repetitions (their median is taken) steady the numbers further:
//   inflate_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include "base/io_buffers.h"
#include "inflate/inflate_window.h"
#include "tests/support/inflate_zlib_reference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

// The entries of the two builds (bench/inflate_bench_hooks.cpp): each decodes a whole stream into
// the target and answers InflateStream's result.
int InflateBench_os(const uint8_t* stream, uint32_t size, uint8_t* target, uint32_t targetSize);
int InflateBench_o2(const uint8_t* stream, uint32_t size, uint8_t* target, uint32_t targetSize);

namespace {

namespace fs = std::filesystem;

const size_t kSampleSize = 4 << 20;

struct DecoderBuild {
    const char* name;
    int (*decode)(const uint8_t*, uint32_t, uint8_t*, uint32_t);
};

const DecoderBuild kBuilds[] = {
    {"-Os shipped", InflateBench_os},
    {"-O2", InflateBench_o2},
};

enum FileKind { FILE_TEXT, FILE_BINARY, FILE_PACKED };

// A sample's data and stream are made when a benchmark first needs them, so that a run of a few
// benchmarks makes only their samples.
struct Sample {
    std::string name;
    int level;
    DataKind madeUp;             // the kind of made-up data, when files is empty
    std::vector<FileKind> files; // the kinds of real files joined
    Bytes data;
    Bytes stream;
};

// --- Real data --------------------------------------------------------------------------------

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

const std::vector<Bytes>& Files(FileKind kind) {
    static std::map<FileKind, std::vector<Bytes>> gathered;
    const auto found = gathered.find(kind);
    if (found != gathered.end()) {
        return found->second;
    }
    static const struct {
        const char* name;
        size_t wanted;
        size_t most;
    } kKinds[] = {{"text files", 400, 64 << 10},
                  {"programs and libraries", 40, 512 << 10},
                  {"compressed files", 400, 64 << 10}};
    std::vector<Bytes>& files = gathered[kind];
    files = GatherFiles(kind, kKinds[kind].wanted, kKinds[kind].most);
    std::fprintf(stderr, "real data from this machine: %zu %s\n", files.size(), kKinds[kind].name);
    return files;
}

// The files of the kinds in turn, one of each kind after another, up to the sample size; empty
// when the machine has none.
Bytes JoinFiles(const std::vector<FileKind>& kinds) {
    Bytes data;
    size_t added = 1;
    for (size_t round = 0; data.size() < kSampleSize && added != 0; ++round) {
        added = 0;
        for (FileKind kind : kinds) {
            const std::vector<Bytes>& files = Files(kind);
            if (round < files.size() && data.size() < kSampleSize) {
                data.insert(data.end(), files[round].begin(), files[round].end());
                ++added;
            }
        }
    }
    data.resize(std::min(data.size(), kSampleSize));
    return data;
}

// --- Samples ----------------------------------------------------------------------------------

std::vector<Sample>& Samples() {
    static std::vector<Sample> samples = {
        {"text/6", 6, DATA_TEXT, {}, {}, {}},
        {"text/1", 1, DATA_TEXT, {}, {}, {}},
        {"text/9", 9, DATA_TEXT, {}, {}, {}},
        {"binary/6", 6, DATA_BINARY, {}, {}, {}},
        {"random/6", 6, DATA_RANDOM, {}, {}, {}},
        {"runs/6", 6, DATA_RUNS, {}, {}, {}},
        {"real text/1", 1, DATA_TEXT, {FILE_TEXT}, {}, {}},
        {"real text/6", 6, DATA_TEXT, {FILE_TEXT}, {}, {}},
        {"real text/9", 9, DATA_TEXT, {FILE_TEXT}, {}, {}},
        {"real binary/6", 6, DATA_TEXT, {FILE_BINARY}, {}, {}},
        {"real binary/9", 9, DATA_TEXT, {FILE_BINARY}, {}, {}},
        {"real mixed/6", 6, DATA_TEXT, {FILE_TEXT, FILE_BINARY, FILE_PACKED}, {}, {}},
        {"real packed/6", 6, DATA_TEXT, {FILE_PACKED}, {}, {}},
    };
    return samples;
}

// Makes the sample's data and stream; false when the machine has no files for it.
bool MakeSample(Sample& sample) {
    if (sample.data.empty()) {
        sample.data = sample.files.empty() ? MakeData(sample.madeUp, kSampleSize, 77)
                                           : JoinFiles(sample.files);
        if (sample.data.empty()) {
            return false;
        }
        DeflateSettings settings;
        settings.level = sample.level;
        sample.stream = CompressRaw(sample.data, settings);
    }
    return true;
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

// Decodes the sample's stream with zlib into the target, fed in pieces of the given size; answers
// zlib's result.
int InflateWithZlib(z_stream& z, const Sample& sample, size_t piece, Bytes& target) {
    inflateReset(&z);
    z.next_out = target.data();
    z.avail_out = static_cast<uInt>(target.size());
    size_t done = 0;
    int result = Z_OK;
    while (result == Z_OK && done < sample.stream.size()) {
        const size_t n = std::min(piece, sample.stream.size() - done);
        z.next_in = const_cast<Bytef*>(sample.stream.data() + done);
        z.avail_in = static_cast<uInt>(n);
        done += n;
        result = inflate(&z, done == sample.stream.size() ? Z_FINISH : Z_NO_FLUSH);
    }
    return result;
}

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Each iteration decodes the stream with zlib (whole) and then with the build, each timed on the
// thread's clock; the build's time is the benchmark's, and the median of the iterations' ratios
// its counter vs_zlib. A pair runs back to back on the same machine, where separate benchmarks on
// a busy machine would each meet another load.
void DecodeWithKolbex(benchmark::State& state, const DecoderBuild* build, Sample* sample) {
    if (!MakeSample(*sample)) {
        state.SkipWithError("no files for this sample on this machine");
        return;
    }
    PrepareIoBuffers();
    Bytes target(sample->data.size());
    Bytes zlibTarget(sample->data.size());
    z_stream z{};
    inflateInit2(&z, -15);
    std::vector<double> ratios;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        if (InflateWithZlib(z, *sample, sample->stream.size(), zlibTarget) != Z_STREAM_END) {
            state.SkipWithError("zlib failed");
            break;
        }
        const double middle = ThreadSeconds();
        const int result =
            build->decode(sample->stream.data(), static_cast<uint32_t>(sample->stream.size()),
                          target.data(), static_cast<uint32_t>(target.size()));
        const double end = ThreadSeconds();
        if (result != 0) {
            state.SkipWithError("decoding failed");
            break;
        }
        benchmark::DoNotOptimize(target.data());
        state.SetIterationTime(end - middle);
        ratios.push_back((end - middle) / (middle - start));
    }
    inflateEnd(&z);
    if (target != sample->data) {
        state.SkipWithError("output differs");
    }
    if (!ratios.empty()) {
        std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
        state.counters["vs_zlib"] = ratios[ratios.size() / 2];
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample->data.size()));
}

// zlib fed as the decoder is, in pieces of 2048 bytes, or given the whole stream at once (piece
// 0; its fastest way: no window of its own to keep).
void DecodeWithZlib(benchmark::State& state, Sample* sample, size_t piece) {
    if (!MakeSample(*sample)) {
        state.SkipWithError("no files for this sample on this machine");
        return;
    }
    if (piece == 0) {
        piece = sample->stream.size();
    }
    Bytes target(sample->data.size());
    z_stream z{};
    inflateInit2(&z, -15);
    for (auto _ : state) {
        if (InflateWithZlib(z, *sample, piece, target) != Z_STREAM_END) {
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
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && run.run_type != Run::RT_Iteration) {
                continue;
            }
            const auto speed = run.counters.find("bytes_per_second");
            if (speed != run.counters.end()) {
                speeds[run.run_name.function_name] = speed->second.value;
            }
            const auto ratio = run.counters.find("vs_zlib");
            if (ratio != run.counters.end()) {
                ratios[run.run_name.function_name] = ratio->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-14s %10s %10s   time against zlib whole, paired (below 1: faster)\n", "",
                    "zlib whole", "zlib 2K");
        std::printf("%-14s %10s %10s", "sample", "MB/s", "MB/s");
        for (const DecoderBuild& build : kBuilds) {
            std::printf(" %11s", build.name);
        }
        std::printf("\n");
        for (const Sample& s : Samples()) {
            if (s.data.empty()) {
                continue; // not run, or no files for it on this machine
            }
            const double whole = speeds[BenchName(kZlibWhole, s)];
            const double pieces = speeds[BenchName(kZlibPieces, s)];
            std::printf("%-14s %10.1f %10.1f", s.name.c_str(), whole / 1e6, pieces / 1e6);
            for (const DecoderBuild& build : kBuilds) {
                const double ratio = ratios[BenchName(build.name, s)];
                if (ratio > 0) {
                    std::printf(" %11.2f", ratio);
                } else {
                    std::printf(" %11s", "-");
                }
            }
            std::printf("\n");
        }
    }

  private:
    std::map<std::string, double> speeds;
    std::map<std::string, double> ratios;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (Sample& s : Samples()) {
        benchmark::RegisterBenchmark(BenchName(kZlibWhole, s).c_str(), DecodeWithZlib, &s,
                                     size_t{0});
        benchmark::RegisterBenchmark(BenchName(kZlibPieces, s).c_str(), DecodeWithZlib, &s,
                                     size_t{IO_BLOCK_SIZE});
        for (const DecoderBuild& build : kBuilds) {
            benchmark::RegisterBenchmark(BenchName(build.name, s).c_str(), DecodeWithKolbex, &build,
                                         &s)
                ->UseManualTime();
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
