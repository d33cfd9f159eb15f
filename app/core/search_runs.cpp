// The four timed search runs of the search window and their estimates.
#include <array>
#include <cstring>
#include <limits>
#include <optional>

#include "app/core/listing_command.h"
#include "app/core/run_texts.h"
#include "app/core/search_key_generation.h"
#include "app/core/search_window.h"
#include "searchlib/searchlib.h"

namespace fixrec {
namespace {

// Upper bound on the keys, and in the normal search also the records, that an estimate tries
// before scaling up.
constexpr int32_t SampleLimit = 500;
// A normal search estimated at this many seconds or fewer starts without a question.
constexpr uint64_t QuietNormalSeconds = 5;

// Compares the raw bytes of the field, whatever its type. The field must lie inside the record;
// CheckPreconditions ensures that before a run starts.
bool KeyMatches(const void* record, int32_t position, int32_t length, const uint8_t* key) {
  return std::memcmp(static_cast<const uint8_t*>(record) + position, key,
                     static_cast<size_t>(length)) == 0;
}

// The structure of one hash method, released on every path by its destructor.
class HashStructure {
 public:
  // Only notes the method and the field. Build does the work that can fail, and CountMatches may
  // be called only after Build returned 0.
  HashStructure(HashMethod method, int32_t position, int32_t length)
      : method_(method), position_(position), length_(length) {}
  // Copying is ruled out because two objects would release the same library structures.
  HashStructure(const HashStructure&) = delete;
  HashStructure& operator=(const HashStructure&) = delete;
  ~HashStructure() {
    // The flag is needed because list_ is a plain member with no null state to test; it is true
    // only between a successful HashListInit and the matching HashListFree.
    if (listLive_) HashListFree(&list_);
    if (index_ != nullptr) PackedIndexFree(index_);
    if (search_ != nullptr) HashSearchFree(search_);
  }

  // Registers the count records of table. 0 on success, else the library's failure code.
  int32_t Build(const TableRecord* table, int32_t count) {
    if (method_ == HashMethod::OneCall) {
      search_ = HashSearchBuild(table, TableRecordSize, count, position_, length_);
      return search_ != nullptr ? 0 : HashLastError;
    }
    // When this fails, listLive_ is still false and the destructor leaves the list alone.
    if (HashListInit(&list_, count) == 0) return HashLastError;
    listLive_ = true;
    for (int32_t i = 0; i < count; ++i) {
      const auto* record = reinterpret_cast<const uint8_t*>(table + i);
      // CountMatches hashes the search key with the same function and length, which is what leads
      // it to the bucket chosen here.
      const uint16_t bucket = KeyHash(record + position_, length_);
      // The list receives the record's address without any size, so the table must stay in place
      // while the structure is in use. The cast only satisfies the parameter type; this class
      // never writes through it. On failure the partly filled list is left to the destructor.
      if (HashListAdd(&list_, bucket, const_cast<uint8_t*>(record)) == 0) return HashLastError;
    }
    if (method_ == HashMethod::PackedIndex) {
      index_ = PackedIndexBuild(&list_);
      // Saved before the lists are released, since a later library call may change HashLastError.
      const int32_t code = HashLastError;
      // The lists are released during registration whether or not the index was built.
      HashListFree(&list_);
      // Keeps the destructor from freeing the list a second time.
      listLive_ = false;
      if (index_ == nullptr) return code;
    }
    return 0;
  }

  // The number of records whose key field equals key. A lookup that ends with anything but
  // the normal end of its bucket shows the code and counts what it found so far.
  int32_t CountMatches(const uint8_t* key) {
    const uint16_t bucket = KeyHash(key, length_);
    int32_t matches = 0;
    switch (method_) {
      case HashMethod::Lists:
        // HashLastError, not the returned pointer, decides whether the walk goes on. Different
        // keys can share a bucket, so each entry is still compared in full.
        for (void* r = HashListFirst(&list_, bucket); HashLastError == HASH_OK;
             r = HashListNext(&list_)) {
          if (KeyMatches(r, position_, length_, key)) ++matches;
        }
        if (HashLastError != HASH_END_OF_LIST) ShowSearchError(HashLastError);
        break;
      case HashMethod::PackedIndex: {
        int32_t count = 0;
        // The bucket comes back as an array with its count, so this branch walks it by index and
        // has no end code to test.
        void* const* slots = PackedIndexBucket(index_, bucket, &count);
        for (int32_t i = 0; i < count; ++i) {
          if (KeyMatches(slots[i], position_, length_, key)) ++matches;
        }
        break;
      }
      case HashMethod::OneCall:
        // Here each hit the library reports is counted as it stands, without the KeyMatches test
        // of the other two methods.
        HashFind(search_, key, length_);
        while (HashLastError == HASH_OK) {
          ++matches;
          HashFindNext(search_);
        }
        if (HashLastError != HASH_END_OF_LIST) ShowSearchError(HashLastError);
        break;
    }
    return matches;
  }

 private:
  HashMethod method_;
  int32_t position_;
  int32_t length_;
  HashList list_{};
  bool listLive_ = false;
  PackedIndex* index_ = nullptr;
  HashSearch* search_ = nullptr;
};

int32_t Smaller(int32_t a, int32_t b) { return a < b ? a : b; }

// Whole seconds as the question shows them; an estimate beyond what the text can hold is
// shown as the largest it can.
int32_t QuestionSeconds(uint64_t seconds) {
  // The comparison is made in 64 bits, before the cast could cut the value.
  constexpr auto most = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(seconds < most ? seconds : most);
}

}  // namespace

// Tells the user about the first thing missing, the table before the key, and returns false so
// that the run ends before any label changes.
bool SearchWindow::CheckPreconditions(const char* caption) {
  if (!state_.Table || state_.TableState == ListingState::None) {
    port_.ShowMessage({NoTableMessage, caption});
    return false;
  }
  const SortKey& field = state_.Keys[0];
  // These bounds protect the later steps: the key must fit the fixed buffer of MaxSearchKeyLength
  // bytes, and comparing or hashing the field must not read beyond the record.
  const bool fieldUsable = field.position >= 0 && field.length >= 1 &&
                           static_cast<size_t>(field.length) <= MaxSearchKeyLength &&
                           field.position + field.length <= TableRecordSize;
  if (state_.KeySelection == 0 || !fieldUsable) {
    port_.ShowMessage({NoSearchKeyMessage, caption});
    return false;
  }
  return true;
}

int32_t SearchWindow::AskEstimate(int32_t seconds) {
  // Both estimates ask under the normal search's caption.
  return port_.ConfirmRun({seconds, {EstimateQuestion(seconds), NormalSearchCaption}}) ? 1 : 0;
}

// Times up to 500 lookups and scales the result to the full number of searches. The sample uses
// the Lists method whichever method will run, and building it lies outside the measured span, so
// the estimate covers searching only. Returns 1 to go ahead; 0 when the user declines, the build
// fails or there is nothing to search.
int32_t SearchWindow::ConfirmHashSearch(uint8_t* key) {
  SeedRandom(state_.Random, static_cast<uint32_t>(state_.RandomSeed));
  const SortKey& field = state_.Keys[0];
  const int32_t count = state_.Table.recordCount();
  HashStructure sample(HashMethod::Lists, field.position, field.length);
  if (sample.Build(state_.Table.data(), count) != 0) return 0;
  // Also keeps s at 1 or more, since it is a divisor below.
  if (count < 1 || state_.SearchCount < 1) return 0;
  // Limits the records that keys are drawn from; the lists themselves hold the whole table.
  const int32_t r = Smaller(count, SampleLimit);
  const int32_t s = Smaller(state_.SearchCount, SampleLimit);

  const uint64_t ts = counter_.ReadCounter();
  for (int32_t i = 0; i < s; ++i) {
    GenerateSearchKey(state_.Random, key, state_.KeySelection, r, state_.HitPercent,
                      state_.Table.data());
    sample.CountMatches(key);
  }
  const uint64_t te = counter_.ReadCounter();
  // Multiplying before dividing keeps the precision: 2000000 ticks for 500 of 10000 searches
  // become 40000000.
  const uint64_t scaled =
      CounterDelta(te, ts) * static_cast<uint64_t>(state_.SearchCount) / static_cast<uint64_t>(s);
  // The added second keeps a very short run from being announced as 0 seconds.
  const uint64_t seconds = ElapsedSeconds(scaled, counterFrequency_) + 1;
  return AskEstimate(QuestionSeconds(seconds));
}

// Scans up to 500 records for each of up to 500 keys and scales the time by both ratios. The
// random source is not seeded here; the run seeds it afterwards.
int32_t SearchWindow::ConfirmNormalSearch(uint8_t* key) {
  const int32_t count = state_.Table.recordCount();
  if (count < 1 || state_.SearchCount < 1) return 0;
  const int32_t r = Smaller(count, SampleLimit);
  const int32_t s = Smaller(state_.SearchCount, SampleLimit);
  const SortKey& field = state_.Keys[0];
  const TableRecord* table = state_.Table.data();

  int32_t matches = 0;
  const uint64_t ts = counter_.ReadCounter();
  for (int32_t i = 0; i < s; ++i) {
    GenerateSearchKey(state_.Random, key, state_.KeySelection, r, state_.HitPercent, table);
    for (int32_t k = 0; k < r; ++k) {
      if (KeyMatches(table + k, field.position, field.length, key)) ++matches;
    }
  }
  const uint64_t te = counter_.ReadCounter();
  // The sample's matches are not used; the store keeps the compiler from dropping the work.
  volatile int32_t unused = matches;
  static_cast<void>(unused);
  // With 1000000 ticks for 500 keys on 500 records, 2000 searches give 4000000, and 100000 records
  // then give 800000000. Dividing after each factor keeps the intermediate products smaller.
  const uint64_t scaled = CounterDelta(te, ts) * static_cast<uint64_t>(state_.SearchCount) /
                          static_cast<uint64_t>(s) * static_cast<uint64_t>(count) /
                          static_cast<uint64_t>(r);
  const uint64_t seconds = ElapsedSeconds(scaled, counterFrequency_) + 1;
  // The added second counts here: 4 full seconds become 5 and start at once, 5 become 6 and ask.
  if (seconds <= QuietNormalSeconds) return 1;
  return AskEstimate(QuestionSeconds(seconds));
}

// Checks, asks, registers the table, searches, then publishes the times and the match count. A
// report with neither ran nor registrationFailed set means that the run was stopped before it
// began.
SearchRunReport SearchWindow::RunHashMethod(HashMethod method) {
  SearchRunReport report;
  if (!CheckPreconditions(HashSearchCaption)) return report;
  std::array<uint8_t, MaxSearchKeyLength> key{};
  if (ConfirmHashSearch(key.data()) == 0) return report;
  const std::string previousStatus = hashStatusText_;
  hashStatusText_ = SearchingText;
  port_.RefreshLabels();

  const SortKey& field = state_.Keys[0];
  const TableRecord* table = state_.Table.data();
  const int32_t count = state_.Table.recordCount();
  // The estimate has used up random numbers, so seeding again gives the run the same keys for the
  // same seed and settings, whichever method is timed.
  SeedRandom(state_.Random, static_cast<uint32_t>(state_.RandomSeed));
  const uint64_t t0 = counter_.ReadCounter();
  // Held in an optional so that it can be destroyed ahead of the end of the function.
  std::optional<HashStructure> structure;
  structure.emplace(method, field.position, field.length);
  const int32_t failure = structure->Build(table, count);
  // Ends the registration time and starts the search time, so the two spans meet without a gap.
  const uint64_t t1 = counter_.ReadCounter();
  if (failure != 0) {
    // Nothing is searched with an incomplete index; the labels keep the last run's results.
    ShowSearchError(failure);
    hashStatusText_ = previousStatus;
    port_.RefreshLabels();
    report.registrationFailed = true;
    return report;
  }
  for (int32_t i = 0; i < state_.SearchCount; ++i) {
    // Key generation falls inside the search time in the normal search too, so both kinds of run
    // carry that cost.
    GenerateSearchKey(state_.Random, key.data(), state_.KeySelection, count, state_.HitPercent,
                      table);
    report.matches += structure->CountMatches(key.data());
  }
  // Read before the structure is released, which keeps the release out of the times.
  const uint64_t t2 = counter_.ReadCounter();
  // Released before the results are shown: the closing message box can stay open long.
  structure.reset();

  report.ran = true;
  report.registrationMs = ElapsedMilliseconds(CounterDelta(t1, t0), counterFrequency_);
  report.searchMs = ElapsedMilliseconds(CounterDelta(t2, t1), counterFrequency_);
  report.totalMs = ElapsedMilliseconds(CounterDelta(t2, t0), counterFrequency_);
  registrationTimeText_ = MillisecondsText("登録時間：", report.registrationMs);
  hashSearchTimeText_ = MillisecondsText("検索時間：", report.searchMs);
  hashStatusText_ = MillisecondsText("計　　　：", report.totalMs);
  hashMatchText_ = MatchCountText(report.matches);
  port_.RefreshLabels();
  port_.ShowMessage({SearchFinishedMessage, HashSearchCaption});
  return report;
}

// Compares every key with every record, without any index, so there is no registration step and no
// failure path that would have to restore the label.
SearchRunReport SearchWindow::RunNormalSearch() {
  SearchRunReport report;
  if (!CheckPreconditions(NormalSearchCaption)) return report;
  std::array<uint8_t, MaxSearchKeyLength> key{};
  if (ConfirmNormalSearch(key.data()) == 0) return report;
  normalStatusText_ = SearchingText;
  port_.RefreshLabels();

  const SortKey& field = state_.Keys[0];
  const TableRecord* table = state_.Table.data();
  const int32_t count = state_.Table.recordCount();
  // Seeded as in the hash runs, so that both search for the same keys and their match counts can
  // be compared.
  SeedRandom(state_.Random, static_cast<uint32_t>(state_.RandomSeed));
  const uint64_t t0 = counter_.ReadCounter();
  for (int32_t i = 0; i < state_.SearchCount; ++i) {
    GenerateSearchKey(state_.Random, key.data(), state_.KeySelection, count, state_.HitPercent,
                      table);
    // The scan goes on after a hit because duplicates count too; 1000 searches in 50000 records
    // make 50 million comparisons.
    for (int32_t k = 0; k < count; ++k) {
      if (KeyMatches(table + k, field.position, field.length, key.data())) ++report.matches;
    }
  }
  const uint64_t t1 = counter_.ReadCounter();

  report.ran = true;
  report.searchMs = ElapsedMilliseconds(CounterDelta(t1, t0), counterFrequency_);
  report.totalMs = report.searchMs;
  normalStatusText_ = MillisecondsText("検索時間：", report.searchMs);
  normalMatchText_ = MatchCountText(report.matches);
  port_.RefreshLabels();
  port_.ShowMessage({SearchFinishedMessage, NormalSearchCaption});
  return report;
}

}  // namespace fixrec
