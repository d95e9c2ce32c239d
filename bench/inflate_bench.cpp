// The decoder and zlib's inflate decode the same raw Deflate streams in one run. Each reports its
// output bytes per second; at the end, the decoder's speed as a share of zlib's, per data kind.
#include "inflate/inflate_codes.h"
#include "inflate/inflate_stream.h"
#include "platform/host/host_control.h"
#include "tests/unit/inflate_block_run.h"
#include "tests/unit/inflate_zlib_reference.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

struct Sample {
    const char* name;
    DataKind kind;
    int level;
    Bytes data;
    Bytes stream;
};

std::vector<Sample>& Samples() {
    static std::vector<Sample> samples;
    if (samples.empty()) {
        const struct {
            const char* name;
            DataKind kind;
            int level;
        } kinds[] = {{"text/6", DATA_TEXT, 6},     {"text/1", DATA_TEXT, 1},
                     {"text/9", DATA_TEXT, 9},     {"binary/6", DATA_BINARY, 6},
                     {"random/6", DATA_RANDOM, 6}, {"runs/6", DATA_RUNS, 6}};
        for (const auto& k : kinds) {
            Sample s{k.name, k.kind, k.level, MakeData(k.kind, 4 << 20, 77), {}};
            DeflateSettings settings;
            settings.level = k.level;
            s.stream = CompressRaw(s.data, settings);
            samples.push_back(std::move(s));
        }
    }
    return samples;
}

void DecodeWithKolbex(benchmark::State& state, const Sample* sample) {
    ResetInflateTestHost();
    std::vector<uint8_t> target(sample->data.size());
    for (auto _ : state) {
        // Memory mode of the engine's block layer, as the program unpacks its own tables: the
        // output runs on through the target, and a full block only restarts the count.
        const int result =
            UnpackToMemory(sample->stream.data(), static_cast<uint32_t>(sample->stream.size()),
                           target.data(), static_cast<uint32_t>(target.size()));
        if (result != INFLATE_OK) {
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

void DecodeWithZlib(benchmark::State& state, const Sample* sample) {
    std::vector<uint8_t> target(sample->data.size());
    z_stream z{};
    inflateInit2(&z, -15);
    for (auto _ : state) {
        inflateReset(&z);
        z.next_in = const_cast<Bytef*>(sample->stream.data());
        z.avail_in = static_cast<uInt>(sample->stream.size());
        z.next_out = target.data();
        z.avail_out = static_cast<uInt>(target.size());
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) {
            state.SkipWithError("zlib failed");
            break;
        }
        benchmark::DoNotOptimize(target.data());
    }
    inflateEnd(&z);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample->data.size()));
}

// Prints the usual table, then the decoder's speed as a share of zlib's for each sample.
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
        std::printf("\n%-12s %12s %12s %8s\n", "sample", "kolbex MB/s", "zlib MB/s", "ratio");
        for (const Sample& s : Samples()) {
            const double ours = speeds["kolbex/" + std::string(s.name)];
            const double theirs = speeds["zlib/" + std::string(s.name)];
            if (ours > 0 && theirs > 0) {
                std::printf("%-12s %12.1f %12.1f %8.2f\n", s.name, ours / 1e6, theirs / 1e6,
                            ours / theirs);
            }
        }
    }

  private:
    std::map<std::string, double> speeds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const Sample& s : Samples()) {
        benchmark::RegisterBenchmark(("kolbex/" + std::string(s.name)).c_str(), DecodeWithKolbex,
                                     &s);
        benchmark::RegisterBenchmark(("zlib/" + std::string(s.name)).c_str(), DecodeWithZlib, &s);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
