/*
 * Turns one record at a time into a VB or fixed-length record. The constructor checks a parsed
 * statement and fixes the lengths, the bytes a record must hold and the scratch buffers; Apply
 * then relies on those results and tests only each record's own length. IFTHEN clauses become
 * nested reformats that run in turn between two work buffers. Paths that write VB records end in
 * Trimmed, which sets the descriptor word last, when the final length is known. Positions here
 * count from 0, so the first data byte is at 4.
 */
#include "batch/variable_reformat.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "batch/control_text.h"
#include "batch/record_condition.h"
#include "batch/reformat/item_list.h"
#include "filesort/record_format.h"

namespace fixrec::batch {
namespace {

using filesort::DescriptorBytes;
using filesort::MaxVariableLength;

// The statement without its last item when that is a position alone.
BuildStatement WithoutToEnd(const BuildStatement& statement, std::optional<size_t>& toEnd) {
  // Works on a copy because the caller's statement is const and the build must not see the
  // open-ended item, whose length differs from record to record. Only the last item is taken out.
  // The statement must hold a reformat, since it is dereferenced unchecked.
  BuildStatement copy = statement;
  BuildList& items = copy.reformat->items;
  if (!items.empty() && items.back().toEnd) {
    toEnd = items.back().position;
    items.pop_back();
  }
  return copy;
}

void RefuseToEnd(const BuildList& items, const char* why) {
  for (const BuildItem& item : items) {
    if (item.toEnd) ThrowAt(item.place, why);
  }
}

}  // namespace

void RefuseToEnd(const BuildStatement& statement, const char* why) {
  if (statement.reformat) RefuseToEnd(statement.reformat->items, why);
  for (const IfThenClause& clause : statement.clauses) RefuseToEnd(clause.reformat.items, why);
}

// Big-endian: a length of 300 (0x012C) gives the bytes 01 2C 00 00. Higher bits would be lost,
// which is why the constructor bounds the output length.
void SetDescriptorWord(uint8_t* record, size_t length) {
  record[0] = static_cast<uint8_t>(length >> 8);
  record[1] = static_cast<uint8_t>(length);
  record[2] = 0;
  record[3] = 0;
}

size_t InputReach(const BuildList& items) {
  std::vector<std::pair<size_t, size_t>> ranges;
  size_t reach = 0;
  for (const BuildItem& item : items) {
    if (item.toEnd) continue;  // a record that ends before it gives nothing
    ranges.clear();
    ItemList::Reads(item, ranges);
    // The end is exclusive: a field at position 4 of length 10 gives a reach of 14, so a record of
    // 14 bytes just holds it.
    for (const auto& [position, length] : ranges) reach = std::max(reach, position + length);
  }
  return reach;
}

// The statement settles which path Apply takes: none leaves build_ empty (the record is copied),
// one without a reformat fills clauses_, and any other fills build_.
VariableReformat::VariableReformat(const BuildStatement* statement, size_t inputLength,
                                   Conversion conversion, const char* recordName,
                                   const TextEncoding& text, std::optional<uint8_t> fill,
                                   std::optional<uint8_t> trim, const TextPlace& place)
    : conversion_(conversion),
      inputLength_(inputLength),
      fill_(fill),
      trim_(trim),
      blank_(text.blank()) {
  if (conversion == Conversion::ToFixed && !fill_) fill_ = text.blank();
  if (statement == nullptr) {
    if (conversion == Conversion::ToFixed) {
      ThrowAt(place, "VTOF needs BUILD= or OUTREC= to give the fixed-length record");
    }
    outputLength_ = inputLength + (conversion == Conversion::ToVariable ? DescriptorBytes : 0);
  } else if (!statement->reformat) {
    if (conversion != Conversion::None || statement->outputLength) {
      ThrowAt(statement->place,
              "IFTHEN clauses of VB records keep each record's own length: they take neither "
              "VTOF, FTOV nor IFOUTLEN");
    }
    CompileClauses(*statement, recordName, text);
  } else {
    if (statement->reformat->kind == Reformat::Kind::FindReplace) {
      ThrowAt(statement->place,
              "FINDREP is not supported yet on VB records or with VTOF or FTOV; give BUILD "
              "or OVERLAY");
    }
    const Reformat& reformat = *statement->reformat;
    overlay_ = reformat.kind == Reformat::Kind::Overlay;
    const BuildList& items = reformat.items;
    if (conversion != Conversion::None || overlay_) {
      RefuseToEnd(items,
                  "a position alone (the rest of the record) ends a BUILD of VB records into VB "
                  "records only; give p,l");
    }
    // The copied word only reserves the first four output bytes; Trimmed overwrites them with the
    // new length.
    if (conversion == Conversion::None && !overlay_) {
      // 1,4 (or 1,m with m more than 4) first, or 1:1,4.
      const size_t first =
          !items.empty() && items[0].kind == BuildItem::Kind::Column && items[0].column == 0 ? 1
                                                                                             : 0;
      const bool startsWithWord = first < items.size() &&
                                  items[first].kind == BuildItem::Kind::Copy &&
                                  !items[first].toEnd && items[first].position == 0 &&
                                  items[first].length >= DescriptorBytes;
      if (!startsWithWord) {
        ThrowAt(items.empty() ? reformat.place : items[0].place,
                "a BUILD of VB records starts with 1,4, the record descriptor word, or 1,m "
                "with m more than 4 (its length is set to the new record's)");
      }
    }
    if (conversion == Conversion::None && overlay_) {
      // The first item must be a column, or the overlay would start at byte 1. A later column may
      // go back, but not below 4 (column 5 as written).
      for (size_t i = 0; i < items.size(); ++i) {
        const bool column = items[i].kind == BuildItem::Kind::Column;
        if ((i == 0 && !column) || (column && items[i].column < DescriptorBytes)) {
          ThrowAt(items[i].place,
                  "an OVERLAY of VB records leaves bytes 1-4, the record descriptor word, "
                  "alone; start it at a column of 5 or more (c:)");
        }
      }
    }
    if (overlay_ && conversion == Conversion::ToFixed) {
      ThrowAt(place,
              "VTOF writes the records of BUILD= or OUTREC=, all of one length; an "
              "OVERLAY keeps each record's own length");
    }
    if (overlay_ && fill_ && conversion == Conversion::None) {
      // The bytes an OVERLAY adds past a record's end are blanks; a fill byte would make
      // them two things at once.
      ThrowAt(place, "VLFILL= fills the fields of BUILD (or VTOF), not of OVERLAY");
    }
    reach_ = InputReach(items);
    // The build covers just the items of fixed length; Apply appends the rest of the record after
    // them.
    const BuildStatement built = WithoutToEnd(*statement, toEnd_);
    build_.emplace(built, inputLength, recordName, text);
    size_t length = build_->outputLength();
    if (overlay_) {
      // Where the items end, when past the fields they read: the overlay of a record
      // only as long as those fields.
      itemsEnd_ = RecordBuild(built, reach_, recordName, text).outputLength();
      padded_.resize(inputLength);
    } else {
      padded_.resize(reach_);
    }
    // The longest input gives the longest tail: with four bytes built, toEnd_ 20 and an input of
    // 100, the output is at most 4 + 80 = 84 bytes.
    if (toEnd_) length += inputLength > *toEnd_ ? inputLength - *toEnd_ : 0;
    outputLength_ = conversion == Conversion::ToVariable ? length + DescriptorBytes : length;
  }
  if (writesVariable() && outputLength_ > MaxVariableLength) {
    ThrowAt(statement != nullptr ? statement->place : place,
            "the new VB records could be " + std::to_string(outputLength_) +
                " bytes long, more than a record descriptor word can state (" +
                std::to_string(MaxVariableLength) + ")");
  }
}

void VariableReformat::CompileClauses(const BuildStatement& statement, const char* recordName,
                                      const TextEncoding& text) {
  // The longest record that can reach each clause: the input, or one an earlier clause made.
  size_t widest = inputLength_;
  for (const IfThenClause& clause : statement.clauses) {
    std::optional<RecordCondition> condition;
    if (clause.when == IfThenClause::When::Condition) {
      condition.emplace(clause.condition, widest, recordName, text);
    }
    BuildStatement one;
    one.reformat = clause.reformat;
    one.place = clause.place;
    // No trim byte is handed down: trimming between clauses would change the length that later
    // clauses see. ApplyClauses trims once, at the end.
    auto reformat = std::make_unique<VariableReformat>(&one, widest, Conversion::None, recordName,
                                                       text, fill_, std::nullopt, clause.place);
    // A clause may be passed over, so one that shortens records does not lower the bound: from
    // 100, a clause giving 84 leaves 100, and one giving 120 raises it to 120.
    widest = std::max(widest, reformat->outputLength());
    clauses_.push_back({clause.when, std::move(condition), std::move(reformat), clause.hitNext});
  }
  outputLength_ = widest;
  work_[0].resize(widest);
  work_[1].resize(widest);
}

size_t VariableReformat::ApplyClauses(const uint8_t* record, size_t length, uint8_t* dest) const {
  const uint8_t* current = record;
  size_t next = 0;  // the work buffer the next clause writes
  bool taken = false;
  for (const Clause& clause : clauses_) {
    // Relies on the WHEN=NONE clauses coming after the conditions, as this also ends the loop.
    if (clause.when == IfThenClause::When::None && taken) break;
    if (clause.when == IfThenClause::When::Condition) {
      // Tests the record as earlier clauses left it, with its current length, not the original
      // input.
      if (!clause.condition->Matches(current, length)) continue;
      taken = true;
    }
    // Reads one buffer and writes the other, so source and target never overlap. The first clause
    // that applies reads the caller's record.
    length = clause.reformat->Apply(current, length, work_[next].data());
    current = work_[next].data();
    next ^= 1;
    if (clause.when == IfThenClause::When::Condition && !clause.hitNext) break;
  }
  // If no clause applied, this copies the input unchanged.
  std::memcpy(dest, current, length);
  return Trimmed(dest, length);
}

size_t VariableReformat::Apply(const uint8_t* record, size_t length, uint8_t* dest) const {
  if (!clauses_.empty()) return ApplyClauses(record, length, dest);
  if (conversion_ == Conversion::ToVariable) {
    // Fixed-length records of inputLength_ bytes.
    size_t data = inputLength_;
    if (build_) {
      build_->Apply(record, dest + DescriptorBytes);
      data = build_->outputLength();
    } else {
      std::memcpy(dest + DescriptorBytes, record, inputLength_);
    }
    return Trimmed(dest, data + DescriptorBytes);
  }
  if (!build_) {  // VB records as they are, but for VLTRIM
    std::memcpy(dest, record, length);
    return Trimmed(dest, length);
  }
  const uint8_t* input = record;
  // An overlay is padded even when it holds all its fields, because its build was made for records
  // of inputLength_ bytes and padded_ has that size. A BUILD needs padding only up to reach_.
  if (length < reach_ || overlay_) {
    if (length < reach_ && !fill_) {
      throw BadFieldError("a field ends at byte " + std::to_string(reach_) +
                          ", past the end of the VB record of " + std::to_string(length) +
                          " bytes (VLFILL= fills it)");
    }
    const size_t copied = std::min(length, padded_.size());
    std::memcpy(padded_.data(), record, copied);
    // fill_ can be empty only for an overlay here, as a short BUILD record without it has just
    // been refused.
    std::memset(padded_.data() + copied, fill_.value_or(blank_), padded_.size() - copied);
    input = padded_.data();
  }
  build_->Apply(input, dest);
  size_t written = build_->outputLength();
  if (overlay_) {
    // The build wrote the full width, so the length is cut back here. With itemsEnd_ 45, a record
    // of 30 bytes becomes 45, blanks filling any gap, and one of 60 stays 60.
    written = std::max(length, itemsEnd_);
  } else if (toEnd_ && length > *toEnd_) {
    // The tail comes from the record itself, not the padded copy, so fill bytes never lengthen it.
    // With toEnd_ 20, a record of 50 bytes adds 30 and one of 15 adds none.
    std::memcpy(dest + written, record + *toEnd_, length - *toEnd_);
    written += length - *toEnd_;
  }
  // A fixed-length record has no descriptor word; Trimmed would overwrite its first four data
  // bytes.
  return conversion_ == Conversion::None ? Trimmed(dest, written) : written;
}

size_t VariableReformat::Trimmed(uint8_t* record, size_t length) const {
  // Stops at length 5, so a record of nothing but trim bytes keeps one, and a bare descriptor word
  // of 4 bytes is left alone.
  if (trim_) {
    while (length > DescriptorBytes + 1 && record[length - 1] == *trim_) --length;
  }
  SetDescriptorWord(record, length);
  return length;
}

}  // namespace fixrec::batch
