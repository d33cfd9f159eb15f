// Table generation against the bare cost of its random draws, and the listing file against
// writing the same lines with one fwrite each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "table/generate_table.h"
#include "table/listing_file.h"

namespace fixrec {
namespace {

constexpr int32_t LargestTable = MaxRecordCount;
constexpr int32_t DrawsPerRecord = 353;
constexpr uint32_t Seed = 20241215;

void BM_GenerateTable(benchmark::State& state) {
  const int32_t percent = static_cast<int32_t>(state.range(0));
  std::vector<TableRecord> table(LargestTable);
  for (auto _ : state) {
    // Reseeding inside the loop makes each iteration draw the same sequence and so build the same
    // table.
    RandomSource source{Seed};
    GenerateTable(source, table.data(), LargestTable, percent);
    benchmark::DoNotOptimize(table.data());
    // Together with DoNotOptimize on the pointer, this makes the compiler assume the table is
    // read, so the stores into it cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * LargestTable);
}
// The argument arrives as state.range(0), the percent; 20 is also what ListingTable uses.
BENCHMARK(BM_GenerateTable)->Arg(20)->Arg(0)->Unit(benchmark::kMillisecond);

// The same number of draws as the records take, summed so that none can be left out.
void BM_BareDraws(benchmark::State& state) {
  for (auto _ : state) {
    RandomSource source{Seed};
    uint32_t sum = 0;
    // Widening the first factor makes the product 64-bit; in 32 bits it would overflow above about
    // 6.08 million records.
    for (int64_t i = 0; i < int64_t{LargestTable} * DrawsPerRecord; ++i) {
      sum += static_cast<uint32_t>(NextRandom(source));
    }
    benchmark::DoNotOptimize(sum);
  }
  // Counts records, not draws, so that the items per second compare directly with
  // BM_GenerateTable.
  state.SetItemsProcessed(state.iterations() * LargestTable);
}
BENCHMARK(BM_BareDraws)->Unit(benchmark::kMillisecond);

const std::vector<TableRecord>& ListingTable() {
  // Built on the first call and then shared; the benchmarks call this before their timed loops,
  // which keeps generation out of the timings.
  static const std::vector<TableRecord> table = [] {
    std::vector<TableRecord> records(LargestTable);
    RandomSource source{Seed};
    GenerateTable(source, records.data(), LargestTable, 20);
    return records;
  }();
  return table;
}

std::string ListingPath(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

void BM_WriteTableListing(benchmark::State& state) {
  const std::vector<TableRecord>& table = ListingTable();
  KeyMarkArray marks{};
  marks[2] = 1;
  const std::string path = ListingPath("fixrec-bench-listing.txt");
  for (auto _ : state) {
    if (WriteListingFile(path.c_str(), table.data(), LargestTable, marks) !=
        ListingFileStatus::Written) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError("listing not written");
      break;
    }
  }
  // Runs after the error break too; a file that does not exist makes remove return false, not
  // throw.
  std::filesystem::remove(path);
  // The header adds one line to the records: 3 records would count as 4 lines.
  state.SetBytesProcessed(state.iterations() * int64_t{LargestTable + 1} *
                          int64_t{ListingLineLength + 1});
}
BENCHMARK(BM_WriteTableListing)->Unit(benchmark::kMillisecond);

// The same bytes, formatted beforehand, written with one fwrite per line.
void BM_PlainLineWrite(benchmark::State& state) {
  const std::vector<TableRecord>& table = ListingTable();
  KeyMarkArray marks{};
  marks[2] = 1;
  std::vector<std::string> lines{FormatListingHeader(marks)};
  for (const TableRecord& record : table) {
    char line[ListingLineCapacity];
    // The string is built from pointer and returned length, so the buffer needs no terminator.
    lines.emplace_back(line, FormatListingRecord(record, line));
  }
  const std::string path = ListingPath("fixrec-bench-plain.txt");
  for (auto _ : state) {
    // Mode "w" truncates, so the file does not grow from one iteration to the next.
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
      state.SkipWithError("file not opened");
      break;
    }
    for (const std::string& line : lines) std::fwrite(line.data(), 1, line.size(), file);
    // Closing flushes what stdio still buffers, so that cost falls inside the timed iteration.
    std::fclose(file);
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(state.iterations() * int64_t{LargestTable + 1} *
                          int64_t{ListingLineLength + 1});
}
BENCHMARK(BM_PlainLineWrite)->Unit(benchmark::kMillisecond);

// The formatting alone, without any file.
void BM_FormatListingLines(benchmark::State& state) {
  const std::vector<TableRecord>& table = ListingTable();
  for (auto _ : state) {
    char line[ListingLineCapacity];
    size_t total = 0;
    // Each record overwrites the same buffer; the summed lengths give the loop a result to keep.
    for (const TableRecord& record : table) total += FormatListingRecord(record, line);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_FormatListingLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fixrec

// Expands to main, so it must stay outside the namespaces.
BENCHMARK_MAIN();
