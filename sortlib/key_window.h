// Eight bytes of a record's normalized key (its keys' normalized forms one after the
// other, the first key on top, no tie index), read straight from the record as one
// number whose top byte is the most significant. Radix passes and the prefix of wide
// keys take their bytes from here. Not installed.
#ifndef FIXREC_SORTLIB_KEY_WINDOW_H
#define FIXREC_SORTLIB_KEY_WINDOW_H

#include <cassert>
#include <cstring>

#include "sortlib/key_types.h"
#include "sortlib/sort_internal.h"

namespace fixrec::sort {

// Plain data: Plan fills it, and it holds no pointer into the context.
class KeyWindow {
 public:
  // Plans the window of the eight bytes that start `fromTop` bytes below the top of the
  // normalized key; bytes below the key's end read as zero. Visits the keys once.
  void Plan(const SortContext& context, size_t fromTop);

  // The window's bytes of the record's normalized key.
  uint64_t Read(const uint8_t* record) const {
    EncodedKeys none;
    return Read(record, none);
  }

  // Whether the window is one run of record bytes (its bytes come from one key that is
  // not encoded), which an EndingLoad reads with a single load.
  bool IsOneRun() const { return partCount_ == 1 && parts_[0].encodedType < 0; }

  // A window that IsOneRun, as the few numbers a loop keeps in registers: it loads the
  // eight record bytes that end where the run ends and keeps the run's own. Those bytes
  // may begin before the record, so the caller reads with it only records at least
  // FirstRecord() records into the table.
  class EndingLoad {
   public:
    explicit EndingLoad(const KeyWindow& window) {
      assert(window.IsOneRun());
      const Part& part = window.parts_[0];
      end_ = size_t{part.offset} + part.count;
      bigEndian_ = part.reversed;
      keep_ = part.count == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * part.count)) - 1;
      dropBits_ = 64 - 8 * part.count;
      flip_ = part.flip;
      lowZeroBits_ = window.lowZeroBits_;
    }

    size_t FirstRecord(size_t recordLength) const {
      return end_ >= 8 ? 0 : (8 - end_ + recordLength - 1) / recordLength;
    }

    uint64_t Read(const uint8_t* record) const {
      uint64_t bytes;
      std::memcpy(&bytes, record + end_ - 8, 8);
      bytes = bigEndian_ ? __builtin_bswap64(bytes) & keep_ : bytes >> dropBits_;
      return (bytes ^ flip_) << lowZeroBits_;
    }

   private:
    size_t end_;  // where the run ends, counted from the record's first byte
    bool bigEndian_;
    uint64_t keep_;
    uint32_t dropBits_;
    uint64_t flip_;
    uint32_t lowZeroBits_;
  };

  // The numbers of a record's encoded keys, worked out once for several windows of it.
  // With checkFields, it also notes whether a field it works out is bad (IsGoodField).
  class EncodedKeys {
   public:
    explicit EncodedKeys(bool checkFields = false) : checkFields_(checkFields) {}

    // The number of the encoded key of the type and length at `field`; the last one
    // worked out is kept.
    const uint8_t* NumberOf(int32_t type, const uint8_t* field, uint32_t length) {
      if (field != field_ || type != type_ || length != length_) {
        if (!checkFields_) {
          EncodeKeyValue(type, number_, field, length);
        } else if (!EncodeCheckedKeyValue(type, number_, field, length)) {
          badField_ = true;
        }
        field_ = field;
        type_ = type;
        length_ = length;
      }
      return number_;
    }

    bool badField() const { return badField_; }

   private:
    bool checkFields_;
    bool badField_ = false;
    const uint8_t* field_ = nullptr;  // the key whose number number_ holds
    int32_t type_ = -1;
    uint32_t length_ = 0;
    uint8_t number_[MaxEncodedLength];
  };

  // As Read, taking the number of an encoded key from `numbers` when another window of
  // the same record has just worked it out.
  uint64_t Read(const uint8_t* record, EncodedKeys& numbers) const {
    assert(partCount_ >= 0 && partCount_ <= 8);
    uint64_t value = 0;
    for (int32_t p = 0; p < partCount_; ++p) {
      const Part& part = parts_[p];
      uint64_t bytes;
      if (part.encodedType >= 0) {  // the value's number, of which the window takes a part
        const uint8_t* number =
            numbers.NumberOf(part.encodedType, record + part.offset, part.keyLength);
        bytes = LoadSmall(number + part.numberOffset, part.count);
      } else {
        bytes = LoadSmall(record + part.offset, part.count);
        if (part.reversed) bytes = __builtin_bswap64(bytes) >> (64 - 8 * part.count);
      }
      value =
          part.count == 8 ? bytes ^ part.flip : (value << (8 * part.count)) | (bytes ^ part.flip);
    }
    return partCount_ == 0 ? 0 : value << lowZeroBits_;
  }

 private:
  // Bytes of one key inside the window: `count` bytes of its normalized form, read as
  // one little-endian number of the record bytes at `offset`, byte-reversed for keys
  // whose first byte is the most significant, then flipped by `flip` (the complement
  // for ascending keys, and the sign bit when the key's top byte is in). An encoded
  // key's bytes come instead from its value's number (keyLength bytes worked out from
  // the field at `offset`), from numberOffset up.
  struct Part {
    uint32_t offset;
    uint32_t count;  // 1 .. 8
    bool reversed;
    uint64_t flip;
    int32_t encodedType;  // the key's type when encoded, else -1
    uint32_t keyLength;
    uint32_t numberOffset;
  };

  Part parts_[8];
  int32_t partCount_ = 0;
  uint32_t lowZeroBits_ = 0;  // the window's bytes beyond the key's end
};

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_KEY_WINDOW_H
