// The search library against what a user would pick instead, on tables of 199,999,
// 2,000,000 and 10,000,000 records of 196 bytes with about 20% repeated field values
// (the smaller tables are the first records of the larger ones), and 10,000 search
// keys of which about 20% are taken from the table, for three key fields:
//   SIN(INT) (4 bytes at 4), USIN(31) (31 bytes at 35), CHAR(120) (120 bytes at 75).
// Ours: bucket lists (register; walk with key compare), packed index (register and
// pack; scan), one-call (HashSearchBuild; HashFind / HashFindNext).
// Alternatives: std::unordered_multimap<std::string_view, const void*> (build with
// reserve; equal_range per key), a linear scan of the table, and, where libabsl-dev is
// installed, the one-call search's equivalent on absl::flat_hash_map: the first record
// of each key in a flat_hash_map<std::string_view, uint32_t> plus one link per record
// to the next record of the same key, built in one pass, reserved for the whole table.
// Every search case counts the matching records; all must agree, and the program
// stops if they do not. At the end a summary gives each figure as a ratio to the
// unordered_multimap of the same key field and table size, and the memory each
// structure holds per record after its build.
//
// Usage: search_bench [--heap=plain|cold|warm] [--records=N[,N...]] [Google Benchmark
// flags]; for example
//   search_bench --records=2000000 --benchmark_filter=Search --benchmark_repetitions=5
// A filter keeps a run short; searches run best in their own run, where every
// structure is built into a fresh heap.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "searchlib/searchlib.h"

#if FIXREC_BENCH_ABSL
#include <absl/container/flat_hash_map.h>
#endif

namespace {

constexpr size_t RecordLength = 196;
constexpr size_t DefaultCounts[] = {199999, 2000000, 10000000};
constexpr size_t SearchCount = 10000;
// A linear scan reads the whole table per key; it runs over enough of the keys to
// read about this many records and its time is scaled up to all keys in the summary.
constexpr size_t LinearRecordReads = 4000000;
size_t LinearSearchCount(size_t recordCount) {
  return std::max<size_t>(1, LinearRecordReads / recordCount);
}

struct Field {
  size_t offset, length;
  bool letters;
};
// The ten fields of the test record.
constexpr Field Fields[] = {{0, 4, false},   {4, 4, false},  {8, 4, false}, {12, 23, false},
                            {35, 31, false}, {66, 3, false}, {69, 1, true}, {70, 2, true},
                            {72, 3, true},   {75, 120, true}};

struct KeyField {
  const char* name;
  size_t field;  // index into Fields
};
constexpr KeyField KeyFields[] = {{"SIN(INT)", 1}, {"USIN(31)", 4}, {"CHAR(120)", 9}};

// Writes a fresh random value of the field's kind at destination.
void RandomValue(std::mt19937& random, const Field& field, uint8_t* destination) {
  for (size_t k = 0; k < field.length; ++k) {
    destination[k] =
        field.letters ? static_cast<uint8_t>('a' + random() % 26) : static_cast<uint8_t>(random());
  }
  if (field.length == 120) destination[119] = 0;  // CHAR(120) ends in a zero byte
}

// Random records; each field except the id repeats an earlier record's value with a
// probability of 20%. Only the table of one size is held at a time; the benchmarks
// run size by size.
size_t g_tableCount = 0;
std::vector<uint8_t> g_table;
const std::vector<uint8_t>& Table(size_t recordCount) {
  if (g_tableCount == recordCount) return g_table;
  std::vector<uint8_t>().swap(g_table);
  g_table.assign(RecordLength * recordCount, 0);
  std::vector<uint8_t>& t = g_table;
  std::mt19937 random(1);
  for (uint32_t i = 0; i < recordCount; ++i) {
    uint8_t* record = &t[i * RecordLength];
    std::memcpy(record, &i, 4);
    for (size_t f = 1; f < 10; ++f) {
      const Field& field = Fields[f];
      if (i > 0 && random() % 5 == 0) {
        std::memcpy(record + field.offset, &t[(random() % i) * RecordLength + field.offset],
                    field.length);
      } else {
        RandomValue(random, field, record + field.offset);
      }
    }
  }
  g_tableCount = recordCount;
  return g_table;
}

// SearchCount keys of the field, one after the other; about 20% copied from random
// records of the table, the others fresh random values.
const std::vector<uint8_t>& Keys(size_t recordCount, size_t keyField) {
  static std::map<std::pair<size_t, size_t>, std::vector<uint8_t>> cache;
  auto [it, inserted] = cache.try_emplace({recordCount, keyField});
  if (inserted) {
    const Field& field = Fields[KeyFields[keyField].field];
    const std::vector<uint8_t>& table = Table(recordCount);
    std::mt19937 random(static_cast<uint32_t>(100 + keyField));
    it->second.resize(SearchCount * field.length);
    for (size_t k = 0; k < SearchCount; ++k) {
      uint8_t* key = &it->second[k * field.length];
      if (random() % 5 == 0) {
        std::memcpy(key, &table[(random() % recordCount) * RecordLength + field.offset],
                    field.length);
      } else {
        RandomValue(random, field, key);
      }
    }
  }
  return it->second;
}

// One case: a table size and a key field.
struct Case {
  size_t recordCount;
  size_t keyField;
  std::string benchmark;  // the name it runs under
};

struct Setup {
  const uint8_t* table;
  const uint8_t* keys;
  size_t offset, length;
  size_t recordCount;
  std::string name;  // field and size, for the agreement of the matches
};
Setup SetupFor(const Case& c) {
  const Field& field = Fields[KeyFields[c.keyField].field];
  const std::vector<uint8_t>& table = Table(c.recordCount);
  return {
      table.data(),  Keys(c.recordCount, c.keyField).data(),
      field.offset,  field.length,
      c.recordCount, std::string(KeyFields[c.keyField].name) + "/" + std::to_string(c.recordCount)};
}

// Matches found per key field and size by the linear scan over its first few
// keys and by every method over all keys; checked for agreement.
std::map<std::string, int64_t> g_matches;
void CheckMatches(benchmark::State& state, const std::string& what, int64_t matches) {
  state.counters["matches"] = static_cast<double>(matches);
  auto [it, inserted] = g_matches.try_emplace(what, matches);
  if (!inserted && it->second != matches) {
    std::fprintf(stderr, "%s: %lld matches, another method found %lld\n", what.c_str(),
                 static_cast<long long>(matches), static_cast<long long>(it->second));
    std::exit(1);
  }
}

void Fail(benchmark::State& state, const char* what) {
  ShowSearchError(HashLastError);
  state.SkipWithError(what);
}

// How the heap behaves between two builds (ours and the alternatives' alike):
//   plain: as the C library's allocator decides (the default);
//   cold:  after each build's memory is released, malloc_trim hands every free page
//          back to the system, so each build first-touches fresh pages, as the one
//          build of a fresh process does;
//   warm:  the heap keeps its pages (large blocks are not mapped separately and the
//          heap is never trimmed), so a build measures the work alone.
enum class Heap { Plain, Cold, Warm };
Heap g_heap = Heap::Plain;
constexpr const char* HeapNames[] = {"plain", "cold", "warm"};

void AfterRelease() {
  if (g_heap == Heap::Cold) malloc_trim(0);
}

// Bytes the C library's allocator has handed out (heap and separately mapped blocks).
size_t HeapBytesInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Bytes per record held by each build, by benchmark name: the growth of the heap from
// before the build to its end, taken on the first build of each case.
std::map<std::string, double> g_bytesPerRecord;
void KeepBytesPerRecord(const std::string& name, const Setup& s, size_t before) {
  g_bytesPerRecord.try_emplace(
      name, static_cast<double>(HeapBytesInUse() - before) / static_cast<double>(s.recordCount));
}

std::string FormatCount(size_t count) {
  const std::string digits = std::to_string(count);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// Times build over the state's iterations. Each structure it builds is measured for
// its bytes and released by release outside the timing; a null result stops the case
// with what failed.
template <typename Build, typename Release>
void TimeBuilds(benchmark::State& state, const Case& c, const char* what, Build build,
                Release release) {
  const Setup s = SetupFor(c);
  size_t before = HeapBytesInUse();
  for (auto _ : state) {
    auto* built = build(s);
    if (built == nullptr) return Fail(state, what);
    benchmark::DoNotOptimize(built);
    state.PauseTiming();
    KeepBytesPerRecord(c.benchmark, s, before);
    release(built);
    AfterRelease();
    before = HeapBytesInUse();
    state.ResumeTiming();
  }
}

// TimeBuilds for a structure of the standard library or absl: each build fills a
// fresh one, with or without reserving room for the whole table first.
template <typename Structure>
void TimeFreshBuilds(benchmark::State& state, const Case& c,
                     void (*build)(const Setup&, Structure&, bool), bool reserve) {
  TimeBuilds(
      state, c, "build",
      [build, reserve](const Setup& s) {
        auto* structure = new Structure;
        build(s, *structure, reserve);
        return structure;
      },
      [](Structure* structure) { delete structure; });
}

// Times the search of all keys over the state's iterations; count gives the records
// that match one key. The matches of the last iteration are checked against the other
// methods'.
template <typename Count>
void TimeSearches(benchmark::State& state, const Setup& s, Count count) {
  int64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    const uint8_t* key = s.keys;
    for (size_t k = 0; k < SearchCount; ++k, key += s.length) matches += count(key);
    benchmark::DoNotOptimize(matches);
  }
  CheckMatches(state, s.name, matches);
}

// ---- Bucket lists -------------------------------------------------------------------

bool RegisterLists(const Setup& s, HashList& list) {
  if (HashListInit(&list, static_cast<int32_t>(s.recordCount)) == 0) return false;
  const uint8_t* record = s.table;
  for (size_t k = 0; k < s.recordCount; ++k, record += RecordLength) {
    const uint16_t bucket = KeyHash(record + s.offset, static_cast<int32_t>(s.length));
    HashListAdd(&list, bucket, const_cast<uint8_t*>(record));
  }
  return true;
}

void ListsRegister(benchmark::State& state, Case c) {
  TimeBuilds(
      state, c, "HashListInit",
      [](const Setup& s) {
        auto* list = new HashList;
        if (RegisterLists(s, *list)) return list;
        delete list;
        return static_cast<HashList*>(nullptr);
      },
      [](HashList* list) {
        HashListFree(list);
        delete list;
      });
}

void ListsSearch(benchmark::State& state, Case c) {
  const Setup s = SetupFor(c);
  HashList list;
  if (!RegisterLists(s, list)) return Fail(state, "HashListInit");
  const auto length = static_cast<int32_t>(s.length);
  int64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    const uint8_t* key = s.keys;
    for (size_t k = 0; k < SearchCount; ++k, key += s.length) {
      for (void* r = HashListFirst(&list, KeyHash(key, length)); HashLastError == HASH_OK;
           r = HashListNext(&list)) {
        if (std::memcmp(static_cast<const uint8_t*>(r) + s.offset, key, s.length) == 0) {
          ++matches;
        }
      }
    }
    benchmark::DoNotOptimize(matches);
  }
  HashListFree(&list);
  CheckMatches(state, s.name, matches);
}

// ---- Packed index -------------------------------------------------------------------

PackedIndex* RegisterPacked(const Setup& s) {
  HashList list;
  if (!RegisterLists(s, list)) return nullptr;
  PackedIndex* index = PackedIndexBuild(&list);
  HashListFree(&list);
  return index;
}

void PackedRegister(benchmark::State& state, Case c) {
  TimeBuilds(state, c, "PackedIndexBuild", RegisterPacked, PackedIndexFree);
}

void PackedSearch(benchmark::State& state, Case c) {
  const Setup s = SetupFor(c);
  PackedIndex* index = RegisterPacked(s);
  if (index == nullptr) return Fail(state, "PackedIndexBuild");
  const auto length = static_cast<int32_t>(s.length);
  int64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    const uint8_t* key = s.keys;
    for (size_t k = 0; k < SearchCount; ++k, key += s.length) {
      int32_t count = 0;
      void* const* slot = PackedIndexBucket(index, KeyHash(key, length), &count);
      for (int32_t c = 0; c < count; ++c) {
        if (std::memcmp(static_cast<const uint8_t*>(slot[c]) + s.offset, key, s.length) == 0) {
          ++matches;
        }
      }
    }
    benchmark::DoNotOptimize(matches);
  }
  PackedIndexFree(index);
  CheckMatches(state, s.name, matches);
}

// ---- One-call interface -------------------------------------------------------------

HashSearch* BuildOneCall(const Setup& s) {
  return HashSearchBuild(s.table, static_cast<int32_t>(RecordLength),
                         static_cast<int32_t>(s.recordCount), static_cast<int32_t>(s.offset),
                         static_cast<int32_t>(s.length));
}

void OneCallBuild(benchmark::State& state, Case c) {
  TimeBuilds(state, c, "HashSearchBuild", BuildOneCall, HashSearchFree);
}

void OneCallSearch(benchmark::State& state, Case c) {
  const Setup s = SetupFor(c);
  HashSearch* search = BuildOneCall(s);
  if (search == nullptr) return Fail(state, "HashSearchBuild");
  const auto length = static_cast<int32_t>(s.length);
  TimeSearches(state, s, [&](const uint8_t* key) {
    int64_t matches = 0;
    for (void* r = HashFind(search, key, length); HashLastError == HASH_OK;
         r = HashFindNext(search)) {
      benchmark::DoNotOptimize(r);
      ++matches;
    }
    return matches;
  });
  HashSearchFree(search);
}

// ---- std::unordered_multimap ----------------------------------------------------------

using Multimap = std::unordered_multimap<std::string_view, const void*>;

void BuildMultimap(const Setup& s, Multimap& map, bool reserve = true) {
  if (reserve) map.reserve(s.recordCount);
  const uint8_t* record = s.table;
  for (size_t k = 0; k < s.recordCount; ++k, record += RecordLength) {
    map.emplace(std::string_view(reinterpret_cast<const char*>(record + s.offset), s.length),
                record);
  }
}

// reserve: the bucket array is sized for the whole table up front; without it the
// map grows (and rehashes) as records come in, as a plain build does.
void MultimapBuild(benchmark::State& state, Case c) {
  TimeFreshBuilds<Multimap>(state, c, BuildMultimap, true);
}
void MultimapBuildGrowing(benchmark::State& state, Case c) {
  TimeFreshBuilds<Multimap>(state, c, BuildMultimap, false);
}

void MultimapSearch(benchmark::State& state, Case c) {
  const Setup s = SetupFor(c);
  Multimap map;
  BuildMultimap(s, map);
  TimeSearches(state, s, [&](const uint8_t* key) {
    int64_t matches = 0;
    auto [first, last] =
        map.equal_range(std::string_view(reinterpret_cast<const char*>(key), s.length));
    for (; first != last; ++first) {
      benchmark::DoNotOptimize(first->second);
      ++matches;
    }
    return matches;
  });
}

// ---- absl::flat_hash_map ---------------------------------------------------------------

#if FIXREC_BENCH_ABSL
constexpr uint32_t NoLink = UINT32_MAX;

// The one-call search on a Swiss table: each key's first record, and the records of
// equal key chained in table order through one link per record.
struct SwissIndex {
  absl::flat_hash_map<std::string_view, uint32_t> first;
  std::unique_ptr<uint32_t[]> links;
};

// From the last record to the first, so that each record goes to the front of its
// key's chain, as the one-call build does. reserve: sized for the whole table up
// front, as the one-call build is; without it the map grows as keys come in.
void BuildSwiss(const Setup& s, SwissIndex& index, bool reserve = true) {
  if (reserve) index.first.reserve(s.recordCount);
  index.links.reset(new uint32_t[s.recordCount]);
  for (size_t n = s.recordCount; n-- > 0;) {
    const auto record = static_cast<uint32_t>(n);
    const auto* key = reinterpret_cast<const char*>(s.table + n * RecordLength + s.offset);
    auto [it, inserted] = index.first.try_emplace(std::string_view(key, s.length), record);
    index.links[n] = inserted ? NoLink : it->second;
    if (!inserted) it->second = record;
  }
}

void SwissBuild(benchmark::State& state, Case c) {
  TimeFreshBuilds<SwissIndex>(state, c, BuildSwiss, true);
}
void SwissBuildGrowing(benchmark::State& state, Case c) {
  TimeFreshBuilds<SwissIndex>(state, c, BuildSwiss, false);
}

void SwissSearch(benchmark::State& state, Case c) {
  const Setup s = SetupFor(c);
  SwissIndex index;
  BuildSwiss(s, index);
  TimeSearches(state, s, [&](const uint8_t* key) {
    int64_t matches = 0;
    auto it = index.first.find(std::string_view(reinterpret_cast<const char*>(key), s.length));
    if (it == index.first.end()) return matches;
    for (uint32_t r = it->second; r != NoLink; r = index.links[r]) {
      benchmark::DoNotOptimize(s.table + size_t{r} * RecordLength);
      ++matches;
    }
    return matches;
  });
}
#endif

// ---- The floor of every build --------------------------------------------------------

// One pass that reads every record's key, as any index of the table must: the least a
// build can take on this machine, whatever its hash and its table.
void KeyPass(benchmark::State& state, Case c) {
  const Setup s = SetupFor(c);
  for (auto _ : state) {
    uint64_t sum = 0;
    const uint8_t* key = s.table + s.offset;
    for (size_t r = 0; r < s.recordCount; ++r, key += RecordLength) {
      for (size_t i = 0; i + 8 <= s.length; i += 8) {
        uint64_t word;
        std::memcpy(&word, key + i, 8);
        sum += word;
      }
      sum += key[s.length - 1];
    }
    benchmark::DoNotOptimize(sum);
  }
}

// What no build of a slot table can skip: from the last record to the first, read every
// key, mix its words into a hash, write one tag byte at a random place of a fresh table
// of tags the size of the one-call index's (1.4 slots a record, rounded up to a power of
// two) and one sequential link per record. No key is compared and no slot is probed.
void TagScatter(benchmark::State& state, Case c) {
  const Setup s = SetupFor(c);
  const size_t tagCount = std::bit_ceil(s.recordCount / 5 * 7 + s.recordCount % 5 + 1);
  const int shift = 64 - std::countr_zero(tagCount);
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> tags(new uint8_t[tagCount]());
    std::unique_ptr<uint32_t[]> links(new uint32_t[s.recordCount]);
    for (size_t r = s.recordCount; r-- > 0;) {
      const uint8_t* key = s.table + r * RecordLength + s.offset;
      uint64_t h = s.length;
      for (size_t i = 0; i + 8 <= s.length; i += 8) {
        uint64_t word;
        std::memcpy(&word, key + i, 8);
        h = (h ^ word) * 0x9E3779B97F4A7C15u;
      }
      h = (h ^ key[s.length - 1]) * 0x9E3779B97F4A7C15u;
      tags[h >> shift] = static_cast<uint8_t>(0x80 | h);
      links[r] = static_cast<uint32_t>(h);
    }
    benchmark::DoNotOptimize(tags.get());
    benchmark::DoNotOptimize(links.get());
  }
}

// ---- Linear scan ----------------------------------------------------------------------

void LinearSearch(benchmark::State& state, Case c) {
  const Setup s = SetupFor(c);
  int64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    const uint8_t* key = s.keys;
    for (size_t k = 0; k < LinearSearchCount(s.recordCount); ++k, key += s.length) {
      const uint8_t* field = s.table + s.offset;
      for (size_t r = 0; r < s.recordCount; ++r, field += RecordLength) {
        if (std::memcmp(field, key, s.length) == 0) ++matches;
      }
    }
    benchmark::DoNotOptimize(matches);
  }
  CheckMatches(state, s.name + " (linear subset)", matches);
}

// ---- Registration and summary -----------------------------------------------------------

struct Method {
  const char* name;
  void (*run)(benchmark::State&, Case);
};
constexpr Method Methods[] = {
    {"Lists/Register", ListsRegister},   {"Lists/Search", ListsSearch},
    {"Packed/Register", PackedRegister}, {"Packed/Search", PackedSearch},
    {"OneCall/Build", OneCallBuild},     {"OneCall/Search", OneCallSearch},
    {"Multimap/Build", MultimapBuild},   {"Multimap/BuildGrowing", MultimapBuildGrowing},
    {"Multimap/Search", MultimapSearch}, {"Linear/Search", LinearSearch},
    {"Floor/KeyPass", KeyPass},          {"Floor/TagScatter", TagScatter},
#if FIXREC_BENCH_ABSL
    {"Swiss/Build", SwissBuild},         {"Swiss/BuildGrowing", SwissBuildGrowing},
    {"Swiss/Search", SwissSearch},
#endif
};

std::string CaseName(const Case& c) {
  return std::string(KeyFields[c.keyField].name) + "/" + std::to_string(c.recordCount);
}
std::string BenchmarkName(const Method& method, const Case& c) {
  return std::string(method.name) + "/" + CaseName(c);
}

// Console output as usual, and the CPU time (ms) of each case kept for the summary:
// the fastest repetition when repeated, as the one least disturbed by the other
// processes sharing the machine. CPU time includes the system's time for
// first-touch page faults.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min") continue;
      milliseconds_[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
  }
  double Get(const std::string& name) const {
    auto it = milliseconds_.find(name);
    return it == milliseconds_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> milliseconds_;
};

void PrintSummary(const SummaryReporter& reporter, const std::vector<size_t>& counts) {
  std::printf(
      "\nSummary (%s heap): CPU ms (fastest repetition) for 10,000 searches, ratio to the\n"
      "unordered_multimap of the same field and size (linear scan scaled from a few keys);\n"
      "bytes held per record after the build (no structure keeps a temporary beyond it)\n",
      HeapNames[static_cast<size_t>(g_heap)]);
  for (const size_t count : counts) {
    for (size_t f = 0; f < std::size(KeyFields); ++f) {
      const std::string name = CaseName({count, f, ""});
      const auto get = [&](const char* method) {
        return reporter.Get(std::string(method) + "/" + name);
      };
      const auto bytes = [&](const char* method) {
        auto it = g_bytesPerRecord.find(std::string(method) + "/" + name);
        return it == g_bytesPerRecord.end() ? 0.0 : it->second;
      };
      const double mapBuild = get("Multimap/Build");
      const double mapSearch = get("Multimap/Search");
      std::printf("\n%s records, %s\n", FormatCount(count).c_str(), KeyFields[f].name);
      if (const double growing = get("Multimap/BuildGrowing"); growing > 0) {
        std::printf("  (one-call build / multimap build without reserve: %.2fx)\n",
                    get("OneCall/Build") / growing);
      }
      if (const double swissBuild = get("Swiss/Build"); swissBuild > 0) {
        std::printf(
            "  (one-call build / flat_hash_map build: %.2fx; without reserve: %.2fx;\n"
            "   one pass over the keys / flat_hash_map build: %.2fx;\n"
            "   the keys read and a tag and a link written / flat_hash_map build: %.2fx)\n",
            get("OneCall/Build") / swissBuild, get("OneCall/Build") / get("Swiss/BuildGrowing"),
            get("Floor/KeyPass") / swissBuild, get("Floor/TagScatter") / swissBuild);
      }
      if (const double swissSearch = get("Swiss/Search"); swissSearch > 0) {
        std::printf("  (one-call search / flat_hash_map search: %.2fx)\n",
                    get("OneCall/Search") / swissSearch);
      }
      const struct {
        const char* label;
        double ms;
        double base;
        double bytes;
      } rows[] = {
          {"bucket lists  register", get("Lists/Register"), mapBuild, bytes("Lists/Register")},
          {"bucket lists  search", get("Lists/Search"), mapSearch, 0},
          {"packed index  register", get("Packed/Register"), mapBuild, bytes("Packed/Register")},
          {"packed index  search", get("Packed/Search"), mapSearch, 0},
          {"one-call      build", get("OneCall/Build"), mapBuild, bytes("OneCall/Build")},
          {"one-call      search", get("OneCall/Search"), mapSearch, 0},
          {"multimap      build", mapBuild, mapBuild, bytes("Multimap/Build")},
          {"multimap      build, no reserve", get("Multimap/BuildGrowing"), mapBuild,
           bytes("Multimap/BuildGrowing")},
          {"multimap      search", mapSearch, mapSearch, 0},
          {"flat_hash_map build", get("Swiss/Build"), mapBuild, bytes("Swiss/Build")},
          {"flat_hash_map build, no reserve", get("Swiss/BuildGrowing"), mapBuild,
           bytes("Swiss/BuildGrowing")},
          {"flat_hash_map search", get("Swiss/Search"), mapSearch, 0},
          {"one pass over the keys", get("Floor/KeyPass"), mapBuild, 0},
          {"keys read, tags and links written", get("Floor/TagScatter"), mapBuild, 0},
          {"linear scan   search",
           get("Linear/Search") * static_cast<double>(SearchCount) /
               static_cast<double>(LinearSearchCount(count)),
           mapSearch, 0},
      };
      for (const auto& row : rows) {
        std::printf("  %-32s %10.2f ms  %8.2fx", row.label, row.ms,
                    row.base > 0 ? row.ms / row.base : 0.0);
        if (row.bytes > 0) std::printf("  %6.1f bytes/record", row.bytes);
        std::printf("\n");
      }
    }
  }
}

}  // namespace

// Takes --heap=... and --records=N[,N...] out of the arguments; false on anything else.
bool ParseArguments(int argc, char** argv, std::vector<size_t>& counts) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    bool known = false;
    for (size_t h = 0; h < std::size(HeapNames); ++h) {
      if (argument == std::string("--heap=") + HeapNames[h]) {
        g_heap = static_cast<Heap>(h);
        known = true;
      }
    }
    if (argument.rfind("--records=", 0) == 0) {
      counts.clear();
      size_t position = std::strlen("--records=");
      while (position < argument.size()) {
        size_t end = argument.find(',', position);
        if (end == std::string::npos) end = argument.size();
        const long long count = std::atoll(argument.substr(position, end - position).c_str());
        if (count < 1 || count > 100000000) return false;
        counts.push_back(static_cast<size_t>(count));
        position = end + 1;
      }
      known = !counts.empty();
    }
    if (!known) {
      std::fprintf(stderr, "unknown argument %s (--heap=plain, cold or warm; --records=N[,N...])\n",
                   argv[i]);
      return false;
    }
  }
  return true;
}

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<size_t> counts(std::begin(DefaultCounts), std::end(DefaultCounts));
  if (!ParseArguments(argc, argv, counts)) return 1;
  if (g_heap == Heap::Warm) {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }
  // Size by size, so that only one table is held at a time.
  for (const size_t count : counts) {
    for (const Method& method : Methods) {
      for (size_t f = 0; f < std::size(KeyFields); ++f) {
        Case c{count, f, ""};
        c.benchmark = BenchmarkName(method, c);
        benchmark::RegisterBenchmark(c.benchmark.c_str(), method.run, c)
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("min", [](const std::vector<double>& v) {
              return *std::min_element(v.begin(), v.end());
            });
      }
    }
  }
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintSummary(reporter, counts);
  return 0;
}
