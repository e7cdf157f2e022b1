// Figures for the embedded table: a cold pack of the interface folder against a repack from the
// cache, and lookup plus decompression of every packed file. Run by `make bench`.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "context/config.h"
#include "context/pack.h"
#include "context/resources.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Fractional milliseconds keep short runs from rounding to zero, and steady_clock can't be set
// back in the middle of a measurement.
static double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

int main(int argc, char** argv) {
  using namespace palvento::context;
  auto res = embedded_resources();
  const PackedTable& table = compiled_table();
  std::uint64_t raw = 0;
  auto t = Clock::now();
  // The time is the mean of five passes. raw adds up over all five, so it is divided by 5 too
  // before the rate is taken: 20 MB per pass in 50 ms prints 400.0 MB/s.
  for (int round = 0; round < 5; ++round)
    for (std::size_t i = 0; i < table.count; ++i) {
      auto a = res->get(table.entries[i].path);
      if (a) raw += a->bytes.size();
    }
  double all = ms_since(t) / 5;
  std::printf("table: %zu files, %zu bytes stored\n", table.count, table.blob_size);
  std::printf("lookup+decompress of every file: %.2f ms per pass (%.1f MB/s)\n", all,
              all > 0 ? (static_cast<double>(raw) / 5 / 1e6) / (all / 1e3) : 0.0);
  t = Clock::now();
  int misses = 0;
  for (int i = 0; i < 100000; ++i) misses += res->contains("/assets/not-there-" + std::to_string(i) + ".js") ? 0 : 1;
  // Milliseconds times 1000 are microseconds, spread over 100000 lookups: 250 ms prints 2.500 us.
  // Building the path strings is part of that time.
  std::printf("lookup of a missing path: %.3f us\n", ms_since(t) * 1000 / 100000);

  if (argc > 1 && fs::is_directory(argv[1])) {
    // The random name gives the first pack a fresh cache path; the second must be given the same
    // one to find what the first stored.
    fs::path cache = fs::temp_directory_path() / ("palvento-bench-cache-" + std::to_string(std::random_device{}()));
    t = Clock::now();
    PackResult cold = pack_folder(argv[1], cache);
    double cold_ms = ms_since(t);
    t = Clock::now();
    PackResult warm = pack_folder(argv[1], cache);
    double warm_ms = ms_since(t);
    fs::remove_all(cache);
    std::printf("pack %s: cold %.0f ms, from cache %.0f ms (%.1fx), %zu files\n", argv[1], cold_ms, warm_ms,
                warm_ms > 0 ? cold_ms / warm_ms : 0.0, cold.files.size());
    (void)warm;
  }
  return 0;
}
