/*
 * Turns raw input records into the records the sort takes, one at a time. NextRaw walks the inputs
 * in order through a chunk buffer; Next drops skipped and unselected records, writes the rest in
 * the sort's layout and checks them. Read and AtEnd both draw on Next and share one lookahead
 * record, so a record AtEnd has read is the first the next Read hands out. The current input's
 * name and record count go into the error messages.
 */
#include "batch/staged_input.h"

#include <cstring>

#include "filesort/field_check.h"
#include "filesort/file_error.h"
#include "sortlib/key_types.h"

namespace fixrec::batch {
StagedInput::StagedInput(const JobPlan& plan, const std::vector<std::string>& paths,
                         bool verifyOrder, std::optional<uint64_t> skip, size_t chunkBytes)
    : plan_(plan),
      raw_(std::max<size_t>(chunkBytes / plan.inputLength, 1) * plan.inputLength),
      skip_(skip.value_or(plan.skip)),
      lookahead_(plan.sortedLength) {
  const std::vector<std::string> standardInput{"-"};
  const bool closeUntilRead = paths.size() > filesort::OpenFileRoom();
  for (const std::string& path : paths.empty() ? standardInput : paths) {
    names_.push_back(filesort::DisplayName(path));
    inputs_.push_back(std::make_unique<filesort::InputSet>(std::vector<std::string>{path},
                                                           plan.inputLength, closeUntilRead));
  }
  uint64_t total = 0;
  bool known = true;
  for (const auto& input : inputs_) {
    const auto bytes = input->KnownTotalBytes();
    known = known && bytes.has_value();
    // Divides input by input, not the sum of bytes, because a record does not run from one input
    // into the next.
    if (bytes) total += *bytes / plan.inputLength;
  }
  if (known) {
    rawRecords_ = total;
    // The min keeps the unsigned subtraction from wrapping when the skip is larger than the
    // inputs. With 100 records, a skip of 10 and STOPAFT=50 the bound is the smaller of 90 and 50,
    // so 50. Selection may still drop records, so this is an upper bound, not a count.
    total -= std::min(total, skip_);
    mostRecords_ = plan.stopAfter ? std::min(total, *plan.stopAfter) : total;
  } else if (plan.stopAfter) {
    mostRecords_ = *plan.stopAfter;
  }
  PlanChecks(verifyOrder);
}

StagedInput::StagedInput(const JobPlan& plan, filesort::RecordSource& records,
                         const std::string& name)
    : plan_(plan),
      names_{name},
      records_(&records),
      raw_(std::max<size_t>((size_t{1} << 20) / plan.inputLength, 1) * plan.inputLength),
      skip_(plan.skip),
      lookahead_(plan.sortedLength) {
  if (plan.stopAfter) mostRecords_ = *plan.stopAfter;
  PlanChecks(false);
}

void StagedInput::PlanChecks(bool verifyOrder) {
  for (const SortKey& key : plan_.keys) {
    checkKeys_ = checkKeys_ || sort::CanHoldBadField(key.type);
  }
  if (verifyOrder) {
    verify_.emplace(plan_.keys);
    previous_.resize(plan_.sortedLength);
  }
}

bool StagedInput::NextRaw() {
  // A loop, not a single read, because the next input may be empty and the one after it must then
  // be tried.
  while (rawNext_ == rawCount_) {
    if (records_ != nullptr) {
      if (current_ > 0) return false;
      rawCount_ = records_->Read(raw_.data(), raw_.size() / plan_.inputLength);
      rawNext_ = 0;
      // With a caller's source there is one name, so current_ serves as the end mark here: it
      // stays 0 while records come, which keeps names_[current_] valid in messages.
      if (rawCount_ == 0) current_ = 1;
      continue;
    }
    if (current_ == inputs_.size()) return false;
    rawCount_ = inputs_[current_]->Read(raw_.data(), raw_.size() / plan_.inputLength);
    rawNext_ = 0;
    if (rawCount_ == 0) {
      inputs_[current_].reset();  // closes it
      ++current_;
      indexInInput_ = 0;
      // Order is checked within one input, so the first record of the next input must not be
      // compared with the last of this one.
      havePrevious_ = false;
    }
  }
  record_ = raw_.data() + rawNext_++ * plan_.inputLength;
  ++indexInInput_;
  return true;
}

bool StagedInput::Next(uint8_t* dest) {
  while (!stopped_) {
    // Tested before a record is read, so STOPAFT=0 reads nothing.
    if (plan_.stopAfter && kept_ == *plan_.stopAfter) {
      stopped_ = true;  // reading ends at the n-th kept record
      break;
    }
    if (!NextRaw()) {
      stopped_ = true;
      break;
    }
    // The skip counts raw records, before the selection sees them; kept_ counts those that passed
    // it.
    if (skipped_ < skip_) {
      ++skipped_;
      continue;
    }
    if (plan_.selection) {
      try {
        if (!plan_.selection->Keeps(record_)) continue;
      } catch (const BadFieldError& error) {
        throw filesort::FileError("'" + names_[current_] + "': record " +
                                  std::to_string(indexInInput_) + ": " + error.what());
      }
    }
    ++kept_;
    if (plan_.inrec) {
      try {
        plan_.inrec->Apply(record_, dest);
      } catch (const BadFieldError& error) {
        throw filesort::FileError("'" + names_[current_] + "': record " +
                                  std::to_string(indexInInput_) + ": INREC: " + error.what());
      }
    } else {
      std::memcpy(dest, record_, plan_.inputLength);
    }
    if (plan_.stagedKeys) {
      try {
        // Runs after INREC or the copy has filled dest, because it reads the key fields there and
        // writes their copies behind the record.
        plan_.stagedKeys->Fill(dest);
      } catch (const BadFieldError& error) {
        throw filesort::FileError("'" + names_[current_] + "': record " +
                                  std::to_string(indexInInput_) + ": " + error.what());
      }
    }
    // Comes before the order check, so that a bad key is reported as such and is not compared.
    CheckFields(dest);
    if (verify_) {
      if (havePrevious_ && verify_->Compare(previous_.data(), dest) > 0) {
        throw filesort::FileError("'" + names_[current_] + "': record " +
                                  std::to_string(indexInInput_) + " is out of order");
      }
      std::memcpy(previous_.data(), dest, plan_.sortedLength);
      havePrevious_ = true;
    }
    return true;
  }
  return false;
}

void StagedInput::CheckFields(const uint8_t* record) const {
  if (checkKeys_) {
    int64_t bad = -1;
    int32_t key = -1;
    const int32_t status =
        SortFindBadField(record, static_cast<int32_t>(plan_.sortedLength), 1, plan_.keys.data(),
                         static_cast<int32_t>(plan_.keys.size()), &bad, &key);
    if (status == SORT_BAD_FIELD) {
      throw filesort::FileError(filesort::BadKeyFieldMessage(names_[current_], indexInInput_,
                                                             static_cast<size_t>(key),
                                                             plan_.keys[static_cast<size_t>(key)]));
    }
  }
  if (plan_.sum) {
    try {
      plan_.sum->Check(record);
    } catch (const BadFieldError& error) {
      throw filesort::FileError("'" + names_[current_] + "': record " +
                                std::to_string(indexInInput_) + ": " + error.what());
    }
  }
}

size_t StagedInput::Read(uint8_t* dest, size_t records) {
  size_t done = 0;
  // The record AtEnd read must go out first, or the sort would get the records in another order.
  if (records > 0 && haveLookahead_) {
    std::memcpy(dest, lookahead_.data(), plan_.sortedLength);
    haveLookahead_ = false;
    done = 1;
  }
  while (done < records && Next(dest + done * plan_.sortedLength)) ++done;
  return done;
}

bool StagedInput::AtEnd() {
  if (haveLookahead_) return false;
  haveLookahead_ = Next(lookahead_.data());
  return !haveLookahead_;
}

}  // namespace fixrec::batch
