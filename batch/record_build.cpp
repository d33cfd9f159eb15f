#include "batch/record_build.h"

#include <algorithm>
#include <cstring>

#include "batch/record_condition.h"
#include "batch/reformat/item_list.h"
#include "sortlib/sortlib.h"

namespace fixrec::batch {

// The compiled clauses: a plain reformat is one WHEN=INIT clause.
class ClauseList {
 public:
  struct Clause {
    IfThenClause::When when;
    std::optional<RecordCondition> condition;
    ItemList items;
    bool hitNext;
  };

  ClauseList(const BuildStatement& statement, size_t inputLength, const char* recordName,
             const TextEncoding& text)
      : inputLength_(inputLength), blank_(text.blank()) {
    if (statement.reformat) {
      clauses_.push_back({IfThenClause::When::Init, std::nullopt,
                          ItemList(*statement.reformat, inputLength, recordName, text), false});
      length_ = clauses_.back().items.outputLength();
      widest_ = std::max(inputLength, length_);
      return;
    }
    size_t length = inputLength;  // of the record before the clause being compiled
    size_t afterInit = inputLength;
    size_t longest = 0;
    bool haveNone = false;
    for (const IfThenClause& clause : statement.clauses) {
      std::optional<RecordCondition> condition;
      if (clause.when == IfThenClause::When::Condition) {
        condition.emplace(clause.condition, length, recordName, text);
      }
      clauses_.push_back({clause.when, std::move(condition),
                          ItemList(clause.reformat, length, recordName, text), clause.hitNext});
      const size_t built = clauses_.back().items.outputLength();
      if (clause.when == IfThenClause::When::Init) {
        length = afterInit = built;
      } else {
        longest = std::max(longest, built);
        // A record that goes on (HIT=NEXT) reaches the next clause at its built length;
        // shorter ones are padded with blanks to the longest that can arrive.
        if (clause.hitNext) length = std::max(length, built);
      }
      haveNone = haveNone || clause.when == IfThenClause::When::None;
      widest_ = std::max({widest_, built, length});
    }
    // A record no clause took keeps its length after the WHEN=INIT clauses.
    if (!haveNone) longest = std::max(longest, afterInit);
    length_ = statement.outputLength.value_or(std::max(longest, afterInit));
    widest_ = std::max({widest_, length_, inputLength});
    work_[0].resize(widest_);
    work_[1].resize(widest_);
  }

  size_t outputLength() const { return length_; }

  bool ByIndex() const {
    for (const Clause& clause : clauses_) {
      if (!clause.items.SequenceByIndex()) return false;
      if (clause.when != IfThenClause::When::Init && clause.items.HasSequence()) return false;
    }
    return true;
  }
  void SetRecordIndex(uint64_t index) const {
    for (const Clause& clause : clauses_) clause.items.SetRecordIndex(index);
  }

  // WHEN=INIT clauses apply to every record; then the first WHEN=(cond) clause that the
  // record meets, and the ones after it while HIT=NEXT says so; WHEN=NONE when none did.
  void Apply(const uint8_t* record, uint8_t* dest) const {
    if (clauses_.size() == 1 && clauses_[0].when == IfThenClause::When::Init && work_[0].empty()) {
      return clauses_[0].items.Apply(record, dest);
    }
    // The record is built in dest when every stage fits there, else in the work buffers.
    uint8_t* current = widest_ <= length_ ? dest : work_[0].data();
    uint8_t* other = work_[1].data();
    std::memcpy(current, record, inputLength_);
    size_t length = inputLength_;
    bool taken = false;
    for (const Clause& clause : clauses_) {
      if (clause.when == IfThenClause::When::None && taken) break;
      const size_t needed = clause.items.inputLength();
      if (length < needed) std::memset(current + length, blank_, needed - length);
      if (clause.when == IfThenClause::When::Condition) {
        if (!clause.condition->Matches(current)) continue;
        taken = true;
      }
      if (clause.items.InPlace()) {
        clause.items.Apply(current, current);
      } else {
        clause.items.Apply(current, other);
        std::swap(current, other);
      }
      length = clause.items.outputLength();
      if (clause.when == IfThenClause::When::Condition && !clause.hitNext) break;
    }
    if (length < length_) std::memset(current + length, blank_, length_ - length);
    if (current != dest) std::memcpy(dest, current, length_);
  }

 private:
  size_t inputLength_;
  uint8_t blank_;  // pads records shorter than the next clause or the stage's length
  std::vector<Clause> clauses_;
  size_t length_ = 0;
  size_t widest_ = 0;
  mutable std::vector<uint8_t> work_[2];
};

RecordBuild::RecordBuild(const BuildStatement& statement, size_t inputLength,
                         const char* recordName, const TextEncoding& text)
    : clauses_(std::make_unique<ClauseList>(statement, inputLength, recordName, text)),
      length_(clauses_->outputLength()) {
  if (length_ > SORT_MAX_RECORD_LENGTH) {
    ThrowAt(statement.place, "the new record would be longer than " +
                                 std::to_string(SORT_MAX_RECORD_LENGTH) + " bytes");
  }
}

RecordBuild::~RecordBuild() = default;
RecordBuild::RecordBuild(RecordBuild&&) noexcept = default;
RecordBuild& RecordBuild::operator=(RecordBuild&&) noexcept = default;

bool RecordBuild::ByIndex() const { return clauses_->ByIndex(); }

RecordBuild RecordBuild::Clone() const {
  RecordBuild copy;
  copy.clauses_ = std::make_unique<ClauseList>(*clauses_);
  copy.length_ = length_;
  return copy;
}

void RecordBuild::SetRecordIndex(uint64_t index) const { clauses_->SetRecordIndex(index); }

void RecordBuild::Apply(const uint8_t* record, uint8_t* dest) const {
  clauses_->Apply(record, dest);
}

}  // namespace fixrec::batch
