// The index structure of one hash search method over a table's key field, as the search
// window's runs build and query it.
#ifndef FIXREC_APP_CORE_HASH_STRUCTURE_H
#define FIXREC_APP_CORE_HASH_STRUCTURE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "searchlib/searchlib.h"
#include "table/table_record.h"

namespace fixrec {

// The three hash methods: bucket lists walked with HashListFirst / HashListNext, the packed
// index frozen from them, and the one-call index of HashSearchBuild.
enum class HashMethod { Lists, PackedIndex, OneCall };

// True when the length bytes at position of record equal key. Inline: the normal search calls
// it once per record and key.
inline bool KeyMatches(const void* record, int32_t position, int32_t length, const uint8_t* key) {
  return std::memcmp(static_cast<const uint8_t*>(record) + position, key,
                     static_cast<size_t>(length)) == 0;
}

// The structure of one hash method over the key field (position, length) of a table. Owns the
// library's lists and indexes and releases them on every path by its destructor. The table
// must stay in place while the structure lives.
class HashStructure {
 public:
  HashStructure(HashMethod method, int32_t position, int32_t length)
      : method_(method), position_(position), length_(length) {}
  HashStructure(const HashStructure&) = delete;
  HashStructure& operator=(const HashStructure&) = delete;
  ~HashStructure();

  // Registers the count records of table. 0 on success, else the library's failure code
  // (HashLastError); a failed build holds nothing that could be searched. The packed index
  // releases its lists during the build, whether or not the index was built.
  int32_t Build(const TableRecord* table, int32_t count);

  // The number of records whose key field equals key (length bytes). Only after a successful
  // Build. A lookup that ends with anything but the normal end of its bucket shows the code
  // (ShowSearchError) and counts what it found so far.
  int32_t CountMatches(const uint8_t* key);

 private:
  HashMethod method_;
  int32_t position_;
  int32_t length_;
  HashList list_{};
  bool listLive_ = false;
  PackedIndex* index_ = nullptr;
  HashSearch* search_ = nullptr;
};

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_HASH_STRUCTURE_H
