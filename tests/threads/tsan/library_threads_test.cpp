// Several threads use both libraries at once, each on its own tables and handles, some
// with bad arguments, and each checks its own outcome codes right after every call.
// Built with ThreadSanitizer, which turns any shared state the calls touch without
// synchronisation into a report and a failed run.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "common/thread_group.h"
#include "searchlib/searchlib.h"
#include "sortlib/sortlib.h"

namespace {

constexpr int Threads = 4;
constexpr int Rounds = 6;
constexpr size_t RecordLength = 16;
constexpr size_t RecordCount = 3000;

// Atomic, so that the test's own counters give ThreadSanitizer nothing to report.
std::atomic<int> g_failures{0};
std::atomic<int> g_shown{0};

// Counts a failure and goes on, so one wrong result doesn't keep the other calls and threads from
// running.
void Expect(bool condition, const char* what, int thread) {
  if (!condition) {
    std::fprintf(stderr, "thread %d: %s\n", thread, what);
    g_failures.fetch_add(1);
  }
}

void CountMessage(const char*, const char*) { g_shown.fetch_add(1); }

std::vector<uint8_t> RandomTable(std::mt19937& random) {
  std::vector<uint8_t> table(RecordLength * RecordCount);
  // Seven distinct byte values make equal keys common: a 3-byte key has 343 possible values for
  // 3000 records.
  for (auto& b : table) b = static_cast<uint8_t>(random() % 7);
  return table;
}

void SortWork(int thread, std::mt19937& random) {
  const SortKey keys[2] = {{0, 3, SORT_KEY_CHARACTERS, SORT_ASCENDING},
                           {4, 8, SORT_KEY_SIGNED, SORT_DESCENDING}};
  const auto length = static_cast<int32_t>(RecordLength);
  const auto count = static_cast<int32_t>(RecordCount);
  std::vector<uint8_t> table = RandomTable(random);
  std::vector<int32_t> order(RecordCount);
  Expect(SortOrderKeys(table.data(), length, count, 2, keys, -1, order.data()) == SORT_OK,
         "SortOrderKeys", thread);
  int32_t mark = 5;
  // The tie order comes out as -1, 0, 1, -1 for threads 0 to 3, so different orders are in use at
  // the same time.
  Expect(QuickSortFastKeys(table.data(), length, count, 2, keys, 1, &mark, thread % 3 - 1, 32) ==
             SORT_OK,
         "QuickSortFastKeys", thread);
  Expect(SortCheckKeys(table.data(), length, count, 2, keys) == 1, "fast sort order", thread);
  table = RandomTable(random);
  Expect(QuickSortKeys(table.data(), length, count, 2, keys, 1, &mark, 16) == SORT_OK,
         "QuickSortKeys", thread);
  Expect(SortCheckKeys(table.data(), length, count, 2, keys) == 1, "quick sort order", thread);
  // The order was computed for the first table, but it is a permutation of 3000 record numbers and
  // so fits this one as well. Just the outcome code is checked, since the records needn't end up
  // sorted.
  Expect(ApplySortOrder(table.data(), length, count, order.data()) == SORT_OK, "ApplySortOrder",
         thread);
  // Bad arguments in the same threads: each call reports its own code.
  Expect(QuickSortFastKeys(table.data(), length, count, 2, keys, 0, nullptr, 2, 32) ==
             SORT_BAD_TIE_ORDER,
         "bad tie order", thread);
  Expect(QuickSortKeys(nullptr, length, count, 2, keys, 0, nullptr, 32) == SORT_NULL_TABLE,
         "null table", thread);
  // Two places now name the same record, so the array is no permutation any more and must be
  // refused.
  order[0] = order[1];
  Expect(ApplySortOrder(table.data(), length, count, order.data()) == SORT_BAD_ORDER, "bad order",
         thread);
  Expect(ShowSortError(SORT_BAD_ORDER) == 1, "ShowSortError", thread);
}

// The threaded sorts, whose own threads share the work of each call in phases: a table large
// enough to be divided, sorted, ordered, then sorted again from the reverse of its order.
void ThreadedSortWork(int thread, std::mt19937& random) {
  constexpr size_t Count = 100000;
  const SortKey keys[2] = {{0, 3, SORT_KEY_CHARACTERS, SORT_ASCENDING},
                           {4, 8, SORT_KEY_SIGNED, SORT_DESCENDING}};
  const auto length = static_cast<int32_t>(RecordLength);
  const auto count = static_cast<int32_t>(Count);
  std::vector<uint8_t> table(RecordLength * Count);
  for (auto& b : table) b = static_cast<uint8_t>(random() % 7);
  std::vector<int32_t> order(Count);
  Expect(SortOrderKeysThreads(table.data(), length, count, 2, keys, -1, order.data(), 3) == SORT_OK,
         "SortOrderKeysThreads", thread);
  int32_t mark = 7;
  Expect(
      QuickSortFastKeysThreads(table.data(), length, count, 2, keys, 1, &mark, 0, 32, 3) == SORT_OK,
      "QuickSortFastKeysThreads", thread);
  Expect(SortCheckKeys(table.data(), length, count, 2, keys) == 1, "threaded sort order", thread);
  const SortKey reverse[2] = {{0, 3, SORT_KEY_CHARACTERS, SORT_DESCENDING},
                              {4, 8, SORT_KEY_SIGNED, SORT_ASCENDING}};
  Expect(QuickSortFastKeysThreads(table.data(), length, count, 2, reverse, 0, nullptr, -1, 32, 3) ==
             SORT_OK,
         "QuickSortFastKeysThreads of a reversed table", thread);
  Expect(SortCheckKeys(table.data(), length, count, 2, reverse) == 1, "reversed table", thread);
}

// A group of the threaded calls on its own: many short phases, most with fewer parts than
// threads, so that helpers often come to a phase late or after it has ended. Each part adds
// to its own slot of this phase's array, without atomics, and reads every slot that the
// parts of the phase before wrote: a part run twice or not at all, one that ran before the
// phase before had ended, or a write not passed on at the barrier shows as a wrong value or
// a race report.
void GroupWork(int thread) {
  constexpr size_t MostParts = 11;
  constexpr int Phases = 300;
  fixrec::ThreadGroup<8> group(4);
  uint64_t slots[2][MostParts] = {};
  size_t partsBefore = 0;
  uint64_t sumBefore = 0;
  for (int phase = 0; phase < Phases; ++phase) {
    const size_t parts = 1 + static_cast<size_t>(phase) * 5 % MostParts;
    uint64_t* const mine = slots[phase % 2];
    const uint64_t* const before = slots[(phase + 1) % 2];
    std::atomic<int> wrongSums{0};
    auto work = [&](size_t part) {
      uint64_t sum = 0;
      for (size_t k = 0; k < partsBefore; ++k) sum += before[k];
      if (sum != sumBefore) wrongSums.fetch_add(1);
      mine[part] += static_cast<uint64_t>(phase) * 100 + part + 1;
    };
    group.Run(parts, work);
    Expect(wrongSums.load() == 0, "a part saw the phase before unfinished", thread);
    sumBefore = 0;
    for (size_t k = 0; k < parts; ++k) {
      Expect(mine[k] == static_cast<uint64_t>(phase) * 100 + k + 1, "a part ran once", thread);
      sumBefore += mine[k];
    }
    partsBefore = parts;
    // The array the next phase writes starts from zero.
    for (uint64_t& slot : slots[(phase + 1) % 2]) slot = 0;
  }
}

// HashLastError is read after each library call, while other threads make calls of their own with
// other outcomes. The checks hold only if each thread sees the code of its own last call.
void SearchWork(int thread, std::mt19937& random) {
  const std::vector<uint8_t> table = RandomTable(random);
  HashSearch* search = HashSearchBuild(table.data(), static_cast<int32_t>(RecordLength),
                                       static_cast<int32_t>(RecordCount), 2, 4);
  Expect(search != nullptr && HashLastError == HASH_OK, "HashSearchBuild", thread);
  if (search == nullptr) return;
  for (size_t k = 0; k < 200; ++k) {
    // The key is bytes 2 to 5 of a record that is in the table, matching the offset 2 and length 4
    // given to HashSearchBuild. A search for it must therefore find at least one record.
    const uint8_t* key = &table[(random() % RecordCount) * RecordLength + 2];
    size_t found = 0;
    // HashFind gives the first match and HashFindNext the following ones; the walk stops at the
    // first code other than HASH_OK, which has to be HASH_END_OF_LIST.
    for (void* r = HashFind(search, key, 4); HashLastError == HASH_OK; r = HashFindNext(search)) {
      Expect(std::memcmp(static_cast<uint8_t*>(r) + 2, key, 4) == 0, "match", thread);
      ++found;
    }
    Expect(HashLastError == HASH_END_OF_LIST && found > 0, "end of a present key", thread);
    // The wrong calls come after the walk and its check, because each of them changes
    // HashLastError. The handle must stay usable, as the next k searches with it again.
    if (k % 4 == 0) {
      Expect(HashFind(search, key, 5) == nullptr && HashLastError == HASH_KEY_LENGTH_MISMATCH,
             "key length mismatch", thread);
      Expect(HashSearchBuild(nullptr, 16, 1, 0, 1) == nullptr && HashLastError == HASH_NULL_TABLE,
             "null table", thread);
      Expect(HashFindNext(nullptr) == nullptr && HashLastError == HASH_BAD_PARAMETER, "null handle",
             thread);
      Expect(ShowSearchError(HashLastError) == 1, "ShowSearchError", thread);
    }
  }
  Expect(HashSearchFree(search) == 1 && HashLastError == HASH_OK, "HashSearchFree", thread);
}

}  // namespace

int main() {
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([t] {
      std::mt19937 random(static_cast<uint32_t>(t + 1));
      for (int round = 0; round < Rounds; ++round) {
        // Installing handlers while other threads show messages is allowed too.
        if (round == 0) GroupWork(t);
        if (round == 1) {
          SetSortMessageHandler(CountMessage);
          SetSearchMessageHandler(CountMessage);
        }
        if ((t + round) % 2 == 0) {
          SortWork(t, random);
          if (round % 3 == t % 3) ThreadedSortWork(t, random);
        } else {
          SearchWork(t, random);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const int failures = g_failures.load();
  std::printf("%d threads, %d failures, %d messages\n", Threads, failures, g_shown.load());
  return failures == 0 ? 0 : 1;
}
