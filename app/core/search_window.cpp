// The search demo window: opening, closing, the table and key commands, and the four timed
// search runs with their estimates.
#include "app/core/search_window.h"

#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "app/core/control_ids.h"
#include "app/core/create_table_command.h"
#include "app/core/listing_command.h"
#include "app/core/run_texts.h"
#include "app/core/search_key_generation.h"
#include "app/core/sort_key_rules.h"
#include "searchlib/searchlib.h"
#include "table/table_block.h"

namespace fixrec {
namespace {

// Caps both dimensions of a sample, so the normal search estimate makes at most 500 * 500 = 250000
// comparisons.
constexpr int32_t SampleLimit = 500;
// Compared with the estimate after its extra second has been added; the hash estimate does not use
// it and always asks.
constexpr uint64_t QuietNormalSeconds = 5;

int32_t Smaller(int32_t a, int32_t b) { return a < b ? a : b; }

// Whole seconds as the question shows them; an estimate beyond what the text can hold is
// shown as the largest it can.
int32_t QuestionSeconds(uint64_t seconds) {
  constexpr auto most = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(seconds < most ? seconds : most);
}

}  // namespace

// The counter frequency and the random seed are not set here but in Open, which must therefore
// come before any timed run.
SearchWindow::SearchWindow(DemoState& state, UiPort& port, CounterSource& counter,
                           SecondsSource seconds)
    : state_(state), port_(port), counter_(counter), seconds_(std::move(seconds)) {}

// Pairs each control with the address of its text, so the entries follow later changes of the
// texts but must not outlive the window.
std::array<LabelText, 9> SearchWindow::labels() const {
  return {{{SearchWindowIds::RecordCount, &recordCountText_},
           {SearchWindowIds::KeyStatus, &keyStatusText_},
           {SearchWindowIds::SearchCount, &searchCountText_},
           {SearchWindowIds::HashStatus, &hashStatusText_},
           {SearchWindowIds::RegistrationTime, &registrationTimeText_},
           {SearchWindowIds::HashSearchTime, &hashSearchTimeText_},
           {SearchWindowIds::HashMatches, &hashMatchText_},
           {SearchWindowIds::NormalStatus, &normalStatusText_},
           {SearchWindowIds::NormalMatches, &normalMatchText_}}};
}

void SearchWindow::Open() {
  ResetDemoState(state_);
  // Set after the reset, so that the reset cannot undo it.
  state_.RandomSeed = seconds_();
  // The runs and estimates divide by this value to turn counter ticks into time.
  counterFrequency_ = counter_.ReadCounterFrequency();
  hashStatusText_ = NotMeasuredText;
  normalStatusText_ = NotMeasuredText;
  registrationTimeText_.clear();
  hashSearchTimeText_.clear();
  recordCountText_ = RecordCountUnsetLabel;
  keyStatusText_ = KeyUnsetLabel;
  searchCountText_ = SearchCountUnsetLabel;
  hashMatchText_.clear();
  normalMatchText_.clear();
  port_.RefreshLabels();
}

void SearchWindow::Close() {
  state_.Table.Reset();
  ResetDemoState(state_);
}

void SearchWindow::CreateTable() { RunCreateTableCommand(state_, port_, recordCountText_); }

void SearchWindow::ListTable() { ListTableCommand(port_, state_); }

// Lets the dialog edit a copy of the settings, so a cancel leaves the state and the labels as they
// were. The dialog's result is the chosen field number, with 0 for no field.
void SearchWindow::SetKey() {
  SearchKeySettings settings{state_.KeySelection, state_.SearchCount, state_.HitPercent};
  const int32_t result = port_.RunSearchKeyDialog(settings);
  // Only a field number 0 .. 10 is an answer; anything else counts as a cancel.
  if (result < 0 || result > LastFieldNumber) return;
  // Taken over even when the field stays the same, since the user may have changed only these
  // numbers.
  state_.SearchCount = settings.searchCount;
  state_.HitPercent = settings.hitPercent;
  searchCountText_ = "検索数： " + std::to_string(state_.SearchCount);
  if (result != state_.KeySelection) {
    state_.KeySelection = result;
    if (result != 0) {
      // KeySelection decides how a key is generated and Keys[0] where it is compared, so both have
      // to describe the same field.
      SetSortKeyField(state_, result, 0);
      keyStatusText_ = KeySetLabel;
    } else {
      // Keys[0] keeps its old field here; KeySelection 0 is what makes CheckPreconditions refuse a
      // run.
      keyStatusText_ = KeyUnsetLabel;
    }
  }
  port_.RefreshLabels();
}

// Takes effect with the next run or hash estimate, each of which seeds the random source from this
// value.
void SearchWindow::ChangeRandom() { state_.RandomSeed = seconds_(); }

void SearchWindow::Explain() { port_.OpenInTextViewer(HashReadMeFile); }

// Gate for both kinds of run; the caption lets the message name the search that was asked for.
bool SearchWindow::CheckPreconditions(const char* caption) {
  if (!state_.Table || state_.TableState == ListingState::None) {
    port_.ShowMessage({NoTableMessage, caption});
    return false;
  }
  const SortKey& field = state_.Keys[0];
  // The tests run from left to right, so the sum is formed only once the position is not negative
  // and the length is within 1 to MaxSearchKeyLength.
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

// Estimates the search part of a hash run from a real sample. The whole table is put into lists
// first, so the buckets are as full as they will be in a run with that method. A failed build
// returns 0 without showing the library's code.
int32_t SearchWindow::ConfirmHashSearch(uint8_t* key) {
  SeedRandom(state_.Random, static_cast<uint32_t>(state_.RandomSeed));
  const SortKey& field = state_.Keys[0];
  const int32_t count = state_.Table.recordCount();
  HashStructure sample(HashMethod::Lists, field.position, field.length);
  if (sample.Build(state_.Table.data(), count) != 0) return 0;
  // An empty table or search count leaves the stored estimates at the zeros set by the caller.
  if (count < 1 || state_.SearchCount < 1) return 0;
  const int32_t r = Smaller(count, SampleLimit);
  const int32_t s = Smaller(state_.SearchCount, SampleLimit);

  const uint64_t ts = counter_.ReadCounter();
  for (int32_t i = 0; i < s; ++i) {
    // With r as the range, record picks and generated ids stay below 500 even in a larger table.
    GenerateSearchKey(state_.Random, key, state_.KeySelection, r, state_.HitPercent,
                      state_.Table.data());
    sample.CountMatches(key);
  }
  const uint64_t te = counter_.ReadCounter();
  const uint64_t scaled =
      CounterDelta(te, ts) * static_cast<uint64_t>(state_.SearchCount) / static_cast<uint64_t>(s);
  const uint64_t seconds = ElapsedSeconds(scaled, counterFrequency_) + 1;
  // Stored before the question, so the caller can report the estimate even when the user declines.
  lastEstimateSeconds_ = QuestionSeconds(seconds);
  // Derived from the scaled ticks directly, without the second added above.
  lastEstimateMilliseconds_ = EstimateMilliseconds(scaled, counterFrequency_);
  return AskEstimate(QuestionSeconds(seconds));
}

// Predicts a full scan from a small one. Returns 1 without asking for a short run, otherwise the
// user's answer, and 0 when there is no table content or no search to make.
int32_t SearchWindow::ConfirmNormalSearch(uint8_t* key) {
  const int32_t count = state_.Table.recordCount();
  if (count < 1 || state_.SearchCount < 1) return 0;
  const int32_t r = Smaller(count, SampleLimit);
  const int32_t s = Smaller(state_.SearchCount, SampleLimit);
  const SortKey& field = state_.Keys[0];
  const TableRecord* table = state_.Table.data();
  // The sample's records are spread over the whole table rather than the first r: a scan of
  // the first records stays in the processor's cache and made the estimate of a big table
  // about twelve times too low, the spread sample about eight times. The keys come from the
  // sample's own records (the first r records if their copy cannot be had).
  const auto sampleRecord = [count, r, table](int32_t k) {
    // With 100000 records and r = 500, k = 1 gives record 200 and k = 499 gives record 99800. With
    // 500 records or fewer, r equals count and each k stands for itself. The product is formed in
    // 64 bits before the division.
    return table + static_cast<int64_t>(k) * count / r;
  };
  // GenerateSearchKey picks from consecutive records, so the scattered sample is gathered into one
  // block. This happens before the clock is read and adds nothing to the measured time.
  TableBlock keySource = TableBlock::Allocate(r);
  if (keySource) {
    for (int32_t k = 0; k < r; ++k) keySource.data()[k] = *sampleRecord(k);
  }
  const TableRecord* keyRecords = keySource ? keySource.data() : table;

  int32_t matches = 0;
  const uint64_t ts = counter_.ReadCounter();
  for (int32_t i = 0; i < s; ++i) {
    GenerateSearchKey(state_.Random, key, state_.KeySelection, r, state_.HitPercent, keyRecords);
    for (int32_t k = 0; k < r; ++k) {
      // Reads the record at its place in the table, not its copy in keySource, which would bring
      // back the short, dense scan.
      if (KeyMatches(sampleRecord(k), field.position, field.length, key)) ++matches;
    }
  }
  const uint64_t te = counter_.ReadCounter();
  // The sample's matches are not used; the store keeps the compiler from dropping the work.
  volatile int32_t unused = matches;
  static_cast<void>(unused);
  // Scales first by searches, then by records: a sample of 500 keys on 500 records stands for
  // 1/800 of 2000 searches in 100000 records.
  const uint64_t scaled = CounterDelta(te, ts) * static_cast<uint64_t>(state_.SearchCount) /
                          static_cast<uint64_t>(s) * static_cast<uint64_t>(count) /
                          static_cast<uint64_t>(r);
  const uint64_t seconds = ElapsedSeconds(scaled, counterFrequency_) + 1;
  lastEstimateSeconds_ = QuestionSeconds(seconds);
  lastEstimateMilliseconds_ = EstimateMilliseconds(scaled, counterFrequency_);
  if (seconds <= QuietNormalSeconds) return 1;
  return AskEstimate(QuestionSeconds(seconds));
}

// Runs the estimate, then registration and search under the clock, and hands the figures to both
// the labels and the report. The estimate is reported even for a run that was declined.
SearchRunReport SearchWindow::RunHashMethod(HashMethod method) {
  SearchRunReport report;
  if (!CheckPreconditions(HashSearchCaption)) return report;
  std::array<uint8_t, MaxSearchKeyLength> key{};
  // Cleared so that an early return of the estimate cannot leave the figures of a previous run in
  // this report.
  lastEstimateSeconds_ = 0;
  lastEstimateMilliseconds_ = 0;
  const int32_t go = ConfirmHashSearch(key.data());
  report.estimateSeconds = lastEstimateSeconds_;
  report.estimateMilliseconds = lastEstimateMilliseconds_;
  if (go == 0) return report;
  // Kept for the failure path, which has to put back the text that the searching notice replaces.
  const std::string previousStatus = hashStatusText_;
  hashStatusText_ = SearchingText;
  port_.RefreshLabels();

  const SortKey& field = state_.Keys[0];
  const TableRecord* table = state_.Table.data();
  const int32_t count = state_.Table.recordCount();
  // Discards the effect of the estimate's draws, so the keys depend on the seed and the settings
  // but not on the size of the sample.
  SeedRandom(state_.Random, static_cast<uint32_t>(state_.RandomSeed));
  const uint64_t t0 = counter_.ReadCounter();
  std::optional<HashStructure> structure;
  // Constructed and built after t0, so the registration time covers all the work of setting up the
  // index.
  structure.emplace(method, field.position, field.length);
  const int32_t failure = structure->Build(table, count);
  const uint64_t t1 = counter_.ReadCounter();
  // The early return also destroys the optional, which releases whatever part of the structure was
  // built.
  if (failure != 0) {
    // Nothing is searched with an incomplete index; the labels keep the last run's results.
    ShowSearchError(failure);
    hashStatusText_ = previousStatus;
    port_.RefreshLabels();
    report.registrationFailed = true;
    return report;
  }
  for (int32_t i = 0; i < state_.SearchCount; ++i) {
    // The range is the full record count here, where the estimate used its sample size. The
    // estimate has already ruled out a count below 1, so a key is written each time.
    GenerateSearchKey(state_.Random, key.data(), state_.KeySelection, count, state_.HitPercent,
                      table);
    report.matches += structure->CountMatches(key.data());
  }
  const uint64_t t2 = counter_.ReadCounter();
  // Released before the results are shown: the closing message box can stay open long.
  structure.reset();

  // Set only once all searches are done; the times in the report have a meaning only then.
  report.ran = true;
  report.registrationMs = ElapsedMilliseconds(CounterDelta(t1, t0), counterFrequency_);
  report.searchMs = ElapsedMilliseconds(CounterDelta(t2, t1), counterFrequency_);
  // Measured from t0 to t2 rather than added up, so it can differ slightly from the sum of the two
  // rounded times.
  report.totalMs = ElapsedMilliseconds(CounterDelta(t2, t0), counterFrequency_);
  registrationTimeText_ = MillisecondsText("登録時間：", report.registrationMs);
  hashSearchTimeText_ = MillisecondsText("検索時間：", report.searchMs);
  hashStatusText_ = MillisecondsText("計　　　：", report.totalMs);
  hashMatchText_ = MatchCountText(report.matches);
  port_.RefreshLabels();
  // Comes after the labels are refreshed, so the results are already up when the end of the run is
  // announced.
  port_.ShowRunFinished({SearchFinishedMessage, HashSearchCaption});
  return report;
}

// The unindexed counterpart of RunHashMethod, with the same checks, seed and key generation, so
// that its time and match count can be set against a hash run.
SearchRunReport SearchWindow::RunNormalSearch() {
  SearchRunReport report;
  if (!CheckPreconditions(NormalSearchCaption)) return report;
  std::array<uint8_t, MaxSearchKeyLength> key{};
  // The estimate returns 0 early on an empty table or search count, and these zeros are then what
  // the report carries.
  lastEstimateSeconds_ = 0;
  lastEstimateMilliseconds_ = 0;
  const int32_t go = ConfirmNormalSearch(key.data());
  report.estimateSeconds = lastEstimateSeconds_;
  report.estimateMilliseconds = lastEstimateMilliseconds_;
  if (go == 0) return report;
  // The old text need not be saved, because after this point the run has no failure exit.
  normalStatusText_ = SearchingText;
  port_.RefreshLabels();

  const SortKey& field = state_.Keys[0];
  const TableRecord* table = state_.Table.data();
  const int32_t count = state_.Table.recordCount();
  SeedRandom(state_.Random, static_cast<uint32_t>(state_.RandomSeed));
  const uint64_t t0 = counter_.ReadCounter();
  for (int32_t i = 0; i < state_.SearchCount; ++i) {
    GenerateSearchKey(state_.Random, key.data(), state_.KeySelection, count, state_.HitPercent,
                      table);
    // Each key costs a pass over the whole table, so the time grows with SearchCount times count,
    // the product that the estimate scales to.
    for (int32_t k = 0; k < count; ++k) {
      if (KeyMatches(table + k, field.position, field.length, key.data())) ++report.matches;
    }
  }
  const uint64_t t1 = counter_.ReadCounter();

  report.ran = true;
  report.searchMs = ElapsedMilliseconds(CounterDelta(t1, t0), counterFrequency_);
  // Without registration the search is the whole run; registrationMs keeps its initial value.
  report.totalMs = report.searchMs;
  normalStatusText_ = MillisecondsText("検索時間：", report.searchMs);
  normalMatchText_ = MatchCountText(report.matches);
  port_.RefreshLabels();
  port_.ShowRunFinished({SearchFinishedMessage, NormalSearchCaption});
  return report;
}

}  // namespace fixrec
