/*
 * Merges two key-ordered inputs as a state machine that gives one joined record for each
 * successful call of Next. The input with the lower key moves on alone; equal keys load F2's
 * records of that key into group_, which each F1 record of the key then walks through. pairing_
 * and groupNext_ keep the place in that group between calls. CountRest drives the same steps
 * without a destination.
 */
#include "batch/join/joined_records.h"

#include <cstring>

namespace fixrec::batch {

JoinedRecords::JoinedRecords(const JoinPlan& plan, JoinCursor& first, JoinCursor& second)
    : RecordByRecordSource(plan.joinedLength),
      plan_(plan),
      first_(first),
      second_(second),
      images_(plan),
      image1_(plan.imageLength),
      image2_(plan.imageLength),
      groupImage_(plan.imageLength) {
  // Both inputs are read one record ahead, because Next compares current records before it
  // advances.
  AdvanceFirst();
  AdvanceSecond();
}

void JoinedRecords::AdvanceFirst() {
  f1_ = first_.Next();
  // At the end the image and prefix keep their old values, so callers test the record for null
  // before comparing.
  if (f1_ != nullptr) prefix1_ = images_.Image(0, f1_, image1_.data());
}

void JoinedRecords::AdvanceSecond() {
  f2_ = second_.Next();
  if (f2_ != nullptr) prefix2_ = images_.Image(1, f2_, image2_.data());
}

void JoinedRecords::Build(const uint8_t* f1, const uint8_t* f2, uint8_t* dest) const {
  if (plan_.pieces.empty()) {  // ONLY without REFORMAT: the unpaired record itself
    const size_t side = f1 != nullptr ? 0 : 1;
    const size_t length = plan_.sides[side].recordLength;
    std::memcpy(dest, f1 != nullptr ? f1 : f2, length);
    // An 80-byte record in a joined length of 100 gets 20 fill bytes.
    std::memset(dest + length, plan_.fill, plan_.joinedLength - length);
    return;
  }
  const uint8_t* records[2] = {f1, f2};
  for (const JoinPlan::Piece& piece : plan_.pieces) {
    if (piece.indicator) {
      *dest = plan_.indicators[f1 == nullptr ? 2 : f2 == nullptr ? 1 : 0];
    } else if (records[piece.side] != nullptr) {
      std::memcpy(dest, records[piece.side] + piece.position, piece.length);
    } else {
      std::memset(dest, plan_.fill, piece.length);
    }
    dest += piece.length;
  }
}

uint64_t JoinedRecords::CountRest() {
  uint64_t records = 0;
  while (Next(nullptr)) {
    ++records;
    // The rest of this F1 record's pairs, counted at once.
    if (pairing_) {
      // With 5 F2 records in the group, Next has counted one pair and this adds 4; the next call
      // then moves to another F1 record.
      records += groupCount_ - groupNext_;
      groupNext_ = groupCount_;
    }
  }
  return records;
}

bool JoinedRecords::Next(uint8_t* dest) {
  const size_t length2 = plan_.sides[1].recordLength;
  for (;;) {
    if (pairing_) {
      if (groupNext_ == groupCount_) {
        // This F1 record has met every F2 record of the key; the next F1 record may too.
        groupNext_ = 0;
        AdvanceFirst();
        // The comparison is with the saved group image, since F2's current record is already past
        // this key.
        if (f1_ == nullptr ||
            Compare(image1_.data(), prefix1_, groupImage_.data(), groupPrefix_) != 0) {
          pairing_ = false;
          continue;
        }
      }
      if (dest != nullptr) Build(f1_, group_.data() + length2 * groupNext_, dest);
      ++groupNext_;
      return true;
    }
    if (f1_ == nullptr && f2_ == nullptr) return false;
    // An input at its end counts as having the higher key, so the rest of the other one comes out
    // as unpaired.
    const int compared = f1_ == nullptr ? 1
                         : f2_ == nullptr
                             ? -1
                             : Compare(image1_.data(), prefix1_, image2_.data(), prefix2_);
    if (compared < 0) {
      const bool keep = plan_.unpaired[0];
      // Building comes before advancing, which ends the life of the record f1_ points to.
      if (keep && dest != nullptr) Build(f1_, nullptr, dest);
      AdvanceFirst();
      if (keep) return true;
      continue;
    }
    if (compared > 0) {
      const bool keep = plan_.unpaired[1];
      if (keep && dest != nullptr) Build(nullptr, f2_, dest);
      AdvanceSecond();
      if (keep) return true;
      continue;
    }
    // A key on both sides: gather its F2 records, then pair each F1 record with them.
    std::memcpy(groupImage_.data(), image2_.data(), plan_.imageLength);
    groupPrefix_ = prefix2_;
    groupCount_ = 0;
    while (f2_ != nullptr &&
           Compare(image2_.data(), prefix2_, groupImage_.data(), groupPrefix_) == 0) {
      if (plan_.pairs) {
        // The records are copied because the cursor keeps each one valid only until its next call.
        group_.resize(length2 * (groupCount_ + 1));
        std::memcpy(group_.data() + length2 * groupCount_, f2_, length2);
        ++groupCount_;
      }
      AdvanceSecond();
    }
    if (plan_.pairs) {
      pairing_ = true;
      groupNext_ = 0;
    } else {
      // F2 has left this key, so F1 records of it not skipped here would pass for unpaired ones.
      while (f1_ != nullptr &&
             Compare(image1_.data(), prefix1_, groupImage_.data(), groupPrefix_) == 0) {
        AdvanceFirst();
      }
    }
  }
}

}  // namespace fixrec::batch
