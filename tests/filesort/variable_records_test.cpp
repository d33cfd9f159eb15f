// Variable-length records (VB records with their descriptor word, text lines) sorted,
// merged, checked and copied. The reference for every key type is the fixed-length sort of
// the same records padded to one length (zeros for VB, blanks for lines) with their input
// index behind the keys; char keys also have a model of their own, a stable sort of the
// padded key bytes. Files come from the generator below, which writes each descriptor word
// itself.
#include "filesort/variable_records.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "filesort/file_error.h"
#include "filesort/file_sort.h"
#include "filesort/record_format.h"

namespace fixrec::filesort {
namespace {

using Bytes = std::string;

// A path that cannot be opened gives an empty string, the same as an empty file, so tests that
// expect no output at all ask Exists instead.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening truncates, so a test can write the same name again for its next case. The stream is a
// temporary, closed at the end of the statement, so the bytes are in the file before a sort opens
// it.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// A VB record: its descriptor word (length counting the word, big-endian; two zeros), then
// the data.
Bytes VbRecord(const Bytes& data) {
  // The word counts itself: 3 data bytes give length 7 and the word 00 07 00 00, and 252 data
  // bytes give 256 and 01 00 00 00.
  const size_t length = data.size() + 4;
  Bytes record{static_cast<char>(length >> 8), static_cast<char>(length & 0xFF), 0, 0};
  return record + data;
}

// The records of a VB file as the model reads it.
std::vector<Bytes> SplitVb(const Bytes& file) {
  // Expects well-formed records, as it steps by the length in the word, and that length has to be
  // more than zero for the loop to move on. Each piece keeps its word, so Join puts back the same
  // file.
  std::vector<Bytes> records;
  for (size_t at = 0; at < file.size();) {
    // The casts matter where char is signed: a length byte of 0x80 or more would otherwise be
    // extended with ones and spoil the sum.
    const size_t length =
        (static_cast<unsigned char>(file[at]) << 8) | static_cast<unsigned char>(file[at + 1]);
    records.push_back(file.substr(at, length));
    at += length;
  }
  return records;
}

// Each piece keeps its newline, so a last line without one stays recognisable: "a\n\nb" gives
// "a\n", "\n" and "b". An empty file gives no lines.
std::vector<Bytes> SplitLines(const Bytes& file) {
  std::vector<Bytes> lines;
  for (size_t at = 0; at < file.size();) {
    const size_t end = file.find('\n', at);
    const size_t next = end == Bytes::npos ? file.size() : end + 1;
    lines.push_back(file.substr(at, next - at));
    at = next;
  }
  return lines;
}

Bytes Join(const std::vector<Bytes>& records) {
  Bytes all;
  for (const Bytes& r : records) all += r;
  return all;
}

// Text lines one after another as the program writes them: a line without its newline is
// given one unless it comes last, so that no two lines run together.
Bytes JoinLines(const std::vector<Bytes>& lines) {
  Bytes all;
  for (size_t i = 0; i < lines.size(); ++i) {
    all += lines[i];
    // "zz" before "apple\n" becomes "zz\napple\n", while "zz" in last place stays bare. An empty
    // piece stands for no line at all, not for a blank one (that is "\n"), and gets nothing.
    if (i + 1 < lines.size() && !lines[i].empty() && lines[i].back() != '\n') all += '\n';
  }
  return all;
}

// A field of a key type that its records may hold, from a number.
Bytes ValidField(const SortKey& key, uint32_t value) {
  const auto length = static_cast<size_t>(key.length);
  Bytes field(length, '0');
  switch (key.type) {
    case SORT_KEY_PACKED: {
      // Both halves of a byte get the same digit, so every half is a valid one: value 25 in 3
      // bytes starts as 55 22 66.
      for (size_t i = 0; i < length; ++i) field[i] = static_cast<char>(((value >> i) % 10) * 0x11);
      // The low half of the last byte holds the sign, C for plus and D for minus. Value 25 ends in
      // 6C; a value divisible by 3 becomes negative, so both signs occur.
      field[length - 1] = static_cast<char>((field[length - 1] & 0xF0) | (value % 3 ? 0x0C : 0x0D));
      return field;
    }
    case SORT_KEY_ZONED:
      // Value 25 in 4 bytes gives "5263": the digits are the last decimal digits of 25, 12, 6 and
      // 3.
      for (size_t i = 0; i < length; ++i) field[i] = static_cast<char>('0' + (value >> i) % 10);
      return field;
    case SORT_KEY_DECIMAL: {
      const std::string digits = std::to_string(value % 1000);
      // Right-aligned behind blanks: value 25 in 5 bytes is three blanks and "25". In a field
      // shorter than the number, the last digits are kept.
      field.assign(length - std::min(length, digits.size()), ' ');
      return field + digits.substr(digits.size() - std::min(length, digits.size()));
    }
    default:
      // Empty tells MakeData to write nothing, so for the other types the random bytes already
      // there serve as the key.
      return {};
  }
}

// Random records: data lengths minData .. maxData, bytes from a few values so that keys
// repeat, typed fields written valid where the record holds them.
std::vector<Bytes> MakeData(size_t count, size_t minData, size_t maxData,
                            const std::vector<SortKey>& keys, size_t dataStart, uint32_t seed) {
  // The generator's sequence is fixed by the standard, so a seed gives the same records on each
  // run and a failure can be repeated.
  std::mt19937 random(seed);
  // No newline is among the bytes, so a line test can end each record with its own. The byte 0xFF
  // shows whether characters compare as unsigned, and zeros and blanks look like the padding of
  // short records.
  const char alphabet[] = {'A', 'B', 'C', 0, '\xFF', ' ', '\t'};
  std::vector<Bytes> records;
  for (size_t n = 0; n < count; ++n) {
    const size_t length = minData + random() % (maxData - minData + 1);
    Bytes data(length, 0);
    for (char& c : data) c = alphabet[random() % sizeof alphabet];
    for (const SortKey& key : keys) {
      const Bytes field = ValidField(key, static_cast<uint32_t>(random() % 40));
      // Key positions count from the start of the record, the data from dataStart, which is 4
      // behind a descriptor word. For a key inside the word the subtraction wraps round, but those
      // keys have types without a field to write, and the test for an empty field comes first.
      const size_t at = static_cast<size_t>(key.position) - dataStart;
      // A field that would run past the end is left out whole, so a short record never holds half
      // of one.
      if (!field.empty() && at + field.size() <= data.size()) data.replace(at, field.size(), field);
    }
    records.push_back(data);
  }
  return records;
}

// Each test gets a fresh folder for its inputs, its output and the sort's temporary files, removed
// afterwards. A test writes inputs with WriteFile, takes base settings from Settings, changes what
// it is about, runs a command and reads "out" back.
class VariableRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the folder's real name over the X's in place.
    char pattern[] = "/tmp/fixrec-variable-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // The inputs are left empty and have to be set by the test. The large memory limit keeps a sort
  // in memory unless the test lowers it.
  SortSettings Settings(RecordFormat format, size_t recordLength, std::vector<SortKey> keys) {
    SortSettings s;
    s.recordFormat = format;
    s.recordLength = recordLength;
    s.keys = std::move(keys);
    s.memoryLimit = size_t{1} << 30;
    s.tempFolder = folder_;
    s.threads = 2;
    s.sync = false;
    s.output = Path("out");
    return s;
  }

  // The records in the order the fixed-length sort gives them when each is padded to
  // `width` with `fill` and followed by its index.
  std::vector<Bytes> FixedReference(const std::vector<Bytes>& records, size_t width, char fill,
                                    const SortSettings& like) {
    // Padding goes behind the data, so key positions stay the same in the fixed-length record. The
    // index behind the padding leads from each sorted record back to the original, whose true
    // length the padding hides. With width 24 a record of 7 bytes gets 17 fill bytes and 4 of
    // index, 28 in all.
    Bytes file;
    for (uint32_t i = 0; i < records.size(); ++i) {
      Bytes padded = records[i];
      // The newline is not part of a line's data. Left in, it would sort below the blanks that pad
      // the other lines.
      if (like.recordFormat == RecordFormat::Lines && !padded.empty() && padded.back() == '\n') {
        padded.pop_back();
      }
      // The width has to reach the longest record, since resize would cut a longer one and its
      // lost bytes could not take part in the keys.
      padded.resize(width, fill);
      padded.append(reinterpret_cast<const char*>(&i), 4);
      file += padded;
    }
    WriteFile(Path("fixed"), file);
    // Tie order, memory limit and threads come from the sort under test, so both sorts treat equal
    // keys by the same rule. The separate file names leave "in" and "out" untouched.
    SortSettings s = like;
    s.recordFormat = RecordFormat::Fixed;
    s.recordLength = width + 4;
    s.inputs = {Path("fixed")};
    s.output = Path("fixed.out");
    SortFiles(s);
    const Bytes sorted = ReadFile(Path("fixed.out"));
    std::vector<Bytes> order;
    for (size_t at = 0; at < sorted.size(); at += width + 4) {
      uint32_t i = 0;
      std::memcpy(&i, sorted.data() + at + width, 4);
      order.push_back(records[i]);
    }
    return order;
  }

  std::string folder_;
};

struct KeyCase {
  const char* name;
  std::vector<SortKey> keys;  // positions count the descriptor word
  // Without padding this must reach the end of every key: the time key starts at 6 and takes 8
  // bytes, so it ends at 14 and needs 10 data bytes behind the 4 of the word.
  size_t minData;             // shortest data after the word
  bool pad;
};

// Every key type; keys over the descriptor word (which hold the record's length); keys
// past the shorter records' ends (padded).
const std::vector<KeyCase>& VbKeyCases() {
  static const std::vector<KeyCase> cases = {
      {"char", {{4, 3, SORT_KEY_CHARACTERS, SORT_ASCENDING}}, 3, false},
      {"char desc then uint",
       {{5, 2, SORT_KEY_CHARACTERS, SORT_DESCENDING}, {4, 3, SORT_KEY_UNSIGNED, SORT_ASCENDING}},
       4,
       false},
      {"descriptor word: by length", {{0, 2, SORT_KEY_UNSIGNED_BE, SORT_ASCENDING}}, 0, false},
      {"word and first data bytes", {{2, 4, SORT_KEY_CHARACTERS, SORT_DESCENDING}}, 2, false},
      {"int-be", {{4, 3, SORT_KEY_SIGNED_BE, SORT_ASCENDING}}, 3, false},
      {"int", {{4, 2, SORT_KEY_SIGNED, SORT_DESCENDING}}, 2, false},
      {"float", {{4, 4, SORT_KEY_FLOAT, SORT_ASCENDING}}, 4, false},
      {"float-be", {{4, 8, SORT_KEY_FLOAT_BE, SORT_DESCENDING}}, 8, false},
      {"time", {{6, 8, SORT_KEY_TIME, SORT_ASCENDING}}, 10, false},
      {"packed", {{4, 3, SORT_KEY_PACKED, SORT_ASCENDING}}, 3, false},
      {"zoned desc", {{5, 4, SORT_KEY_ZONED, SORT_DESCENDING}}, 5, false},
      {"decimal", {{4, 5, SORT_KEY_DECIMAL, SORT_ASCENDING}}, 5, false},
      {"char past short records", {{6, 6, SORT_KEY_CHARACTERS, SORT_ASCENDING}}, 0, true},
      {"uint-be past short records",
       {{8, 4, SORT_KEY_UNSIGNED_BE, SORT_DESCENDING}, {4, 1, SORT_KEY_CHARACTERS, SORT_ASCENDING}},
       1,
       true},
      {"no key: the whole data", {}, 0, false},
  };
  return cases;
}

// Each key case is sorted in eight ways, by two tie orders, two memory limits and two thread
// counts, and each result is compared with a fixed-length sort run under the same settings.
TEST_F(VariableRecords, VbSortMatchesFixedSortOfPaddedRecords) {
  constexpr size_t MaxLength = 24;  // with the word
  for (const KeyCase& c : VbKeyCases()) {
    std::vector<Bytes> records;
    for (const Bytes& data : MakeData(5000, c.minData, MaxLength - 4, c.keys, 4, 7)) {
      records.push_back(VbRecord(data));
    }
    WriteFile(Path("in"), Join(records));
    std::vector<SortKey> referenceKeys = c.keys;
    // The fixed sort needs the whole-data key spelled out: the 20 bytes behind the word. Data that
    // differ only in zeros at the end, such as "A" and "A\0", become equal there, so the tie order
    // decides between them and the variable sort has to agree.
    if (referenceKeys.empty()) {
      referenceKeys.push_back({4, MaxLength - 4, SORT_KEY_CHARACTERS, SORT_ASCENDING});
    }
    for (const int32_t tie : {SORT_TIE_INPUT_ORDER, SORT_TIE_REVERSE_ORDER}) {
      for (const size_t memory : {size_t{1} << 30, size_t{96} << 10}) {  // in memory, in runs
        for (const unsigned threads : {1u, 3u}) {
          SCOPED_TRACE(std::string(c.name) + ", tie " + std::to_string(tie) + ", memory " +
                       std::to_string(memory) + ", threads " + std::to_string(threads));
          SortSettings s = Settings(RecordFormat::Variable, MaxLength, c.keys);
          s.padShortRecords = c.pad;
          s.tieOrder = tie;
          s.memoryLimit = memory;
          s.threads = threads;
          s.inputs = {Path("in")};
          SortFiles(s);
          SortSettings reference = s;
          reference.keys = referenceKeys;
          // Reading "out" and making the reference may happen in either order, as the reference
          // works on files of its own. Comparing split records rather than one string lets a
          // failure show which record differs.
          ASSERT_EQ(SplitVb(ReadFile(Path("out"))),
                    FixedReference(records, MaxLength, 0, reference));
        }
      }
    }
  }
}

// The model of a char-key sort: stable, on the key bytes padded with `fill`.
std::vector<Bytes> ModelSort(std::vector<Bytes> records, const std::vector<SortKey>& keys,
                             char fill, bool lines) {
  // Takes the key as if the record were padded far enough to hold it: key bytes 0 to 3 of the line
  // "ab\n" are "ab" and two blanks.
  auto keyBytes = [&](const Bytes& record, const SortKey& key) {
    Bytes data = record;
    if (lines && !data.empty() && data.back() == '\n') data.pop_back();
    // The max keeps a long record from being cut. Afterwards the record reaches the end of the
    // key, so substr gives the full key length.
    data.resize(std::max(data.size(), size_t(key.position + key.length)), fill);
    return data.substr(key.position, key.length);
  };
  // Stability is what models ties: records with equal keys stay in the order they were passed in,
  // so a caller that wants reversed ties reverses the records first.
  std::stable_sort(records.begin(), records.end(), [&](const Bytes& a, const Bytes& b) {
    for (const SortKey& key : keys) {
      // std::string compares its characters as unsigned bytes, so 0xFF comes after 'C', and both
      // sides have the same length.
      const int c = keyBytes(a, key).compare(keyBytes(b, key));
      // An equal key goes on to the next one instead of answering here. Were equal records
      // reported as less in either direction, the comparison would not be a strict order and
      // stable_sort could not be relied on.
      if (c != 0) return key.direction == SORT_ASCENDING ? c < 0 : c > 0;
    }
    return false;
  });
  return records;
}

TEST_F(VariableRecords, VbCharKeysMatchTheModel) {
  // The second key is the length in the descriptor word. Being big-endian, it orders as characters
  // too, so records that tie on the first key come shortest first.
  const std::vector<SortKey> keys = {{6, 5, SORT_KEY_CHARACTERS, SORT_DESCENDING},
                                     {0, 2, SORT_KEY_CHARACTERS, SORT_ASCENDING}};
  std::vector<Bytes> records;
  for (const Bytes& data : MakeData(2000, 0, 30, {}, 4, 11)) records.push_back(VbRecord(data));
  WriteFile(Path("in"), Join(records));
  SortSettings s = Settings(RecordFormat::Variable, 34, keys);
  s.padShortRecords = true;
  s.inputs = {Path("in")};
  SortFiles(s);
  EXPECT_EQ(SplitVb(ReadFile(Path("out"))), ModelSort(records, keys, 0, false));
}

struct LineCase {
  const char* name;
  Bytes file;
  std::vector<SortKey> keys;
  // The limit on a line's data without its newline: the case with 14 holds lines of up to 14 bytes
  // and a newline. The cases with 0 set no limit.
  size_t recordLength;
};

TEST_F(VariableRecords, LinesMatchTheModel) {
  // Tabs sort before the blanks that pad a short line; a last line has no newline.
  Bytes many;
  for (const Bytes& data : MakeData(4000, 0, 14, {}, 0, 5)) {
    Bytes line = data;
    // With zeros gone, the tab is the one byte here that sorts below the padding blank, so a line
    // ending in a tab comes before the same line without it.
    std::replace(line.begin(), line.end(), '\0', 'D');
    many += line + "\n";
  }
  many += "CAB";
  const std::vector<LineCase> cases = {
      {"first bytes",
       "pear\napple\nfig\n\nbanana\napple pie\nzz",
       {{0, 3, SORT_KEY_CHARACTERS, SORT_ASCENDING}},
       0},
      {"short lines padded with blanks",
       "ab\tx\nab\nab x\n\nab!\n",
       {{0, 4, SORT_KEY_CHARACTERS, SORT_ASCENDING}},
       0},
      {"no key: whole lines", "b\na b\na\n\na\t\nab", {}, 0},
      {"many, second key descending",
       many,
       {{2, 3, SORT_KEY_CHARACTERS, SORT_DESCENDING}, {0, 1, SORT_KEY_CHARACTERS, SORT_ASCENDING}},
       14},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Path("in"), c.file);
    const std::vector<Bytes> lines = SplitLines(c.file);
    std::vector<SortKey> modelKeys = c.keys;
    // One key as long as the longest line stands for whole lines. Starting from 1 keeps its length
    // above zero. For "b", "a b", "a", "", "a\t" and "ab" the order is "", "a\t", "a", "a b",
    // "ab", "b".
    if (modelKeys.empty()) {
      size_t longest = 1;
      for (const Bytes& l : lines) longest = std::max(longest, l.size());
      modelKeys.push_back({0, static_cast<int32_t>(longest), SORT_KEY_CHARACTERS, SORT_ASCENDING});
    }
    for (const size_t memory : {size_t{1} << 30, size_t{96} << 10}) {
      SortSettings s = Settings(RecordFormat::Lines, c.recordLength, c.keys);
      s.memoryLimit = memory;
      s.inputs = {Path("in")};
      SortFiles(s);
      const Bytes out = ReadFile(Path("out"));
      const Bytes expected = JoinLines(ModelSort(lines, modelKeys, ' ', true));
      EXPECT_EQ(out, expected);
      // A last line without its newline gains one unless it stays last.
      const bool gains =
          !c.file.empty() && c.file.back() != '\n' && !expected.empty() && expected.back() == '\n';
      // In the case without keys the unended "ab" moves before "b", so 14 bytes become 15. In the
      // first case "zz" stays last and the size does not change.
      EXPECT_EQ(out.size(), c.file.size() + (gains ? 1 : 0));
    }
  }
}

TEST_F(VariableRecords, LinesOfEveryKeyTypeMatchFixedSort) {
  // The decimal key ends at byte 5, which is also the shortest line made, so no key needs padding
  // here.
  const std::vector<SortKey> keys = {{1, 4, SORT_KEY_DECIMAL, SORT_DESCENDING},
                                     {0, 1, SORT_KEY_UNSIGNED, SORT_ASCENDING}};
  std::vector<Bytes> lines;
  for (Bytes data : MakeData(3000, 5, 12, keys, 0, 3)) {
    // One stray newline would turn one record into two lines, and the index in the reference would
    // no longer match.
    std::replace(data.begin(), data.end(), '\n', 'x');
    std::replace(data.begin(), data.end(), '\0', 'x');
    lines.push_back(data + "\n");
  }
  WriteFile(Path("in"), Join(lines));
  SortSettings s = Settings(RecordFormat::Lines, 0, keys);
  s.tieOrder = SORT_TIE_REVERSE_ORDER;
  s.memoryLimit = size_t{96} << 10;
  s.inputs = {Path("in")};
  SortFiles(s);
  // 12 is the longest line without its newline, which FixedReference takes off before padding.
  EXPECT_EQ(SplitLines(ReadFile(Path("out"))), FixedReference(lines, 12, ' ', s));
}

// Inputs large enough that their lines are found on several threads, their entries are
// made from many kept places, and blocks of the sort end between two of them.
TEST_F(VariableRecords, LargeInputsAcrossEveryBoundary) {
  std::vector<Bytes> lines;
  size_t bytes = 0;
  std::mt19937 random(17);
  // Lines are 0 to 89 bytes and a newline, written until the file holds at least 5 MiB.
  while (bytes < (size_t{5} << 20)) {
    Bytes line(random() % 90, 'a');
    // With three letters the key has at most 40 values: 27 full ones and 13 padded with blanks.
    // Thousands of records share each common key, so any slip in the tie order shows.
    for (char& c : line) c = static_cast<char>('a' + random() % 3);
    lines.push_back(line + "\n");
    bytes += lines.back().size();
  }
  WriteFile(Path("in"), Join(lines));
  const std::vector<SortKey> keys = {{1, 3, SORT_KEY_CHARACTERS, SORT_DESCENDING}};
  // The file is read twice, over 10 MiB in all, so the second limit of 4 MiB cannot hold the
  // input.
  for (const size_t memory : {size_t{1} << 30, size_t{4} << 20}) {
    SCOPED_TRACE(memory);
    SortSettings s = Settings(RecordFormat::Lines, 0, keys);
    s.threads = 3;
    s.memoryLimit = memory;
    s.inputs = {Path("in"), Path("in")};
    SortFiles(s);
    std::vector<Bytes> twice = lines;
    twice.insert(twice.end(), lines.begin(), lines.end());
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
    EXPECT_TRUE(ReadFile(Path("out")) == Join(ModelSort(twice, keys, ' ', true)));
  }
  // A line too long far into the input is named by its number.
  const size_t bad = lines.size() * 2 / 3;
  // The index counts from 0 and the message from 1, hence the bad + 1 expected below. The other
  // lines have at most 89 bytes, so this one alone breaks the limit of 90.
  lines[bad] = Bytes(95, 'z') + "\n";
  WriteFile(Path("in"), Join(lines));
  SortSettings s = Settings(RecordFormat::Lines, 90, keys);
  s.threads = 3;
  s.inputs = {Path("in")};
  try {
    SortFiles(s);
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()), "'" + Path("in") + "': record " + std::to_string(bad + 1) +
                                             " is a line of 95 bytes, longer than the record "
                                             "length 90");
  }
}

struct WidthCase {
  const char* name;
  RecordFormat format;
  std::vector<size_t> inputRecords;  // of each input
  size_t longest;                    // data bytes of the longest record (one has it)
  bool unendedFirst;                 // the first input's last line has no newline
};

// An entry holds its record's length and place in only the bytes that the longest record
// and the largest input need: records whose lengths and offsets lie on both sides of a
// byte's reach, over several inputs, come back whole and in order, in memory and in runs.
TEST_F(VariableRecords, RecordsOfEveryLengthAndPlaceComeBackWhole) {
  // The longest value counts data alone: 254 bytes and a newline make 255, and 252 bytes behind a
  // descriptor word make 256. In the first case 20 lines of at most 11 bytes fill no more than 220
  // bytes, so every offset fits in one byte.
  const std::vector<WidthCase> cases = {
      {"one length byte, one place byte", RecordFormat::Lines, {20}, 10, false},
      {"a line of 255 bytes with its newline", RecordFormat::Lines, {30}, 254, false},
      {"a line of 256 bytes with its newline", RecordFormat::Lines, {30}, 255, false},
      {"offsets past 16 bits, two inputs", RecordFormat::Lines, {700, 3}, 300, false},
      {"three inputs, the first unended", RecordFormat::Lines, {40, 1, 900}, 120, true},
      {"the longest VB record", RecordFormat::Variable, {3, 5}, MaxVariableLength - 4, false},
      {"VB records of 255 and 256 bytes", RecordFormat::Variable, {50, 50, 50}, 252, false},
  };
  const std::vector<SortKey> lineKeys = {{0, 2, SORT_KEY_CHARACTERS, SORT_ASCENDING}};
  const std::vector<SortKey> vbKeys = {{4, 2, SORT_KEY_CHARACTERS, SORT_DESCENDING}};
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool lines = c.format == RecordFormat::Lines;
    std::mt19937 random(29);
    std::vector<Bytes> all;
    std::vector<std::string> paths;
    for (size_t j = 0; j < c.inputRecords.size(); ++j) {
      Bytes file;
      for (size_t n = 0; n < c.inputRecords[j]; ++n) {
        // The first record of the first input gets exactly the longest length, so the width under
        // test does not depend on chance. The others vary from empty up to it.
        const size_t length = j == 0 && n == 0 ? c.longest : random() % (c.longest + 1);
        Bytes data(length, 'a');
        for (char& b : data) b = static_cast<char>('a' + random() % 3);
        Bytes record = lines ? data + "\n" : VbRecord(data);
        // The input after this one must still start a new line: the unended last line may not run
        // into the next file's first.
        if (lines && c.unendedFirst && j == 0 && n + 1 == c.inputRecords[j]) record.pop_back();
        all.push_back(record);
        file += record;
      }
      paths.push_back(Path("in" + std::to_string(j)));
      WriteFile(paths.back(), file);
    }
    const std::vector<SortKey>& keys = lines ? lineKeys : vbKeys;
    const std::vector<Bytes> sorted = ModelSort(all, keys, lines ? ' ' : 0, lines);
    for (const size_t memory : {size_t{1} << 30, size_t{96} << 10}) {
      SCOPED_TRACE(memory);
      SortSettings s = Settings(c.format, lines ? 0 : MaxVariableLength, keys);
      // Random lengths start at 0, so some records are shorter than the two key bytes.
      s.padShortRecords = true;
      s.threads = 3;
      s.memoryLimit = memory;
      s.inputs = paths;
      SortFiles(s);
      EXPECT_TRUE(ReadFile(Path("out")) == (lines ? JoinLines(sorted) : Join(sorted)));
    }
  }
}

// Keeps the records whose byte 5 is held and is not 'A' (a stand-in for INCLUDE).
class ByteFilter : public RecordFilter {
 public:
  // Byte 5 is the second data byte, as the length and the position both count the 4 bytes of the
  // word. The length is tested first so that a shorter record is not read past its end.
  bool Keep(const uint8_t* record, size_t length) const override {
    return length > 5 && record[5] != 'A';
  }
  // The same rule as Keep for the model's records. The two have to change together, or the
  // expected records would no longer be the ones the sort keeps.
  static bool Keeps(const Bytes& record) { return record.size() > 5 && record[5] != 'A'; }
};

// A filter leaves records out of every stretch of entries: the kept records' entries are
// moved together, and blocks and field errors still count the input's records.
TEST_F(VariableRecords, AFilterLeavesRecordsOutOfEveryCommand) {
  const ByteFilter filter;
  const SortKey key = {4, 2, SORT_KEY_CHARACTERS, SORT_DESCENDING};
  std::vector<Bytes> records;
  for (const Bytes& data : MakeData(9000, 0, 6, {}, 4, 31)) records.push_back(VbRecord(data));
  WriteFile(Path("in"), Join(records));
  std::vector<Bytes> kept;
  std::copy_if(records.begin(), records.end(), std::back_inserter(kept), ByteFilter::Keeps);
  for (const size_t memory : {size_t{1} << 30, size_t{96} << 10}) {
    for (const unsigned threads : {1u, 3u}) {
      SCOPED_TRACE(std::to_string(memory) + " bytes, " + std::to_string(threads) + " threads");
      SortSettings s = Settings(RecordFormat::Variable, 10, {key});
      s.padShortRecords = true;
      s.filter = &filter;
      s.memoryLimit = memory;
      s.threads = threads;
      s.inputs = {Path("in")};
      SortFiles(s);
      const std::vector<Bytes> sorted = ModelSort(kept, {key}, 0, false);
      EXPECT_EQ(SplitVb(ReadFile(Path("out"))), sorted);
    }
  }
  SortSettings copy = Settings(RecordFormat::Variable, 10, {});
  copy.filter = &filter;
  copy.inputs = {Path("in")};
  // Without a sort the kept records come out in input order, which is the order copy_if left them
  // in.
  CopyVariableFiles(copy);
  EXPECT_EQ(SplitVb(ReadFile(Path("out"))), kept);

  // Merge and check see only the kept records: records left out may stand out of order.
  std::vector<Bytes> ordered = ModelSort(kept, {key}, 0, false);
  std::vector<Bytes> withOthers;
  for (const Bytes& r : ordered) {
    // Its byte 5 is 'A', so the filter drops it. If merge or check looked at it, the 'Z' rising
    // above the kept keys in a descending order would be reported.
    withOthers.push_back(VbRecord("ZA"));  // left out, out of order among the kept
    withOthers.push_back(r);
  }
  WriteFile(Path("in"), Join(withOthers));
  SortSettings merge = Settings(RecordFormat::Variable, 10, {key});
  merge.padShortRecords = true;
  merge.filter = &filter;
  merge.inputs = {Path("in")};
  EXPECT_EQ(FindFirstOutOfOrder(merge), std::nullopt);
  MergeFiles(merge);
  EXPECT_EQ(SplitVb(ReadFile(Path("out"))), ordered);
}

// A bad field in a kept record is named by its number in the input, whatever was left out;
// a record left out need not hold the keys.
TEST_F(VariableRecords, AFieldErrorNamesTheRecordAmongAllRecords) {
  const ByteFilter filter;
  // Record 2 is too short for the key and record 3 ends in a bad sign, but the filter drops both.
  // Record 4 is kept and has the digit A, so it is the one named, although it is only the second
  // kept. The literals are split because a hex escape takes in every hex digit after it: "\x12A"
  // would be one character.
  WriteFile(Path("in"), VbRecord("\x12\x3C") + VbRecord("A") + VbRecord(Bytes("\x12") + "A") +
                            VbRecord("\x1A\x3C" + Bytes("B")));
  SortSettings s = Settings(RecordFormat::Variable, 10, {{4, 2, SORT_KEY_PACKED, SORT_ASCENDING}});
  s.filter = &filter;
  s.inputs = {Path("in")};
  for (auto run : {SortFiles, MergeFiles}) {
    try {
      run(s);
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what()).find("'" + Path("in") + "': record 4, key 1"),
                std::string::npos)
          << error.what();
    }
  }
}

// With this tie order equal keys may come out in any order, so there is no exact output to
// compare. The test asks for two things instead: the check finds the output in key order, and both
// sides sorted as plain strings hold the same records.
TEST_F(VariableRecords, SpeedTieGivesTheRecordsInOrder) {
  std::vector<Bytes> records;
  for (const Bytes& data : MakeData(3000, 1, 9, {}, 4, 9)) records.push_back(VbRecord(data));
  WriteFile(Path("in"), Join(records));
  SortSettings s =
      Settings(RecordFormat::Variable, 13, {{4, 1, SORT_KEY_CHARACTERS, SORT_ASCENDING}});
  s.tieOrder = SORT_TIE_SPEED;
  s.inputs = {Path("in")};
  SortFiles(s);
  std::vector<Bytes> got = SplitVb(ReadFile(Path("out")));
  SortSettings check = s;
  check.inputs = {Path("out")};
  EXPECT_EQ(FindFirstVariableOutOfOrder(check), std::nullopt);
  std::sort(got.begin(), got.end());
  std::sort(records.begin(), records.end());
  EXPECT_EQ(got, records);
}

struct BadFile {
  const char* reason;
  Bytes file;
  size_t recordLength;
  std::vector<SortKey> keys;
  // The text expected right after the quoted path and a colon, matched as a part of the error, so
  // more may follow it.
  const char* message;
  bool copyRefuses = true;  // copy reads no key fields
};

TEST_F(VariableRecords, BadVbRecordsAreErrorsNamingTheRecord) {
  // Two valid records of 10 and 6 bytes come first, so a bad record added behind them is number 3.
  const Bytes good = VbRecord("ABCDEF") + VbRecord("XY");
  const SortKey key = {4, 2, SORT_KEY_CHARACTERS, SORT_ASCENDING};
  // Literals with zero bytes are given their size, since a string made from a bare literal would
  // stop at the first zero. The lengths count the word: 17 data bytes make 21, over the limit of
  // 20, and "Z" makes 5 where the key ends at 6.
  const std::vector<BadFile> cases = {
      {"length under the word's 4",
       good + Bytes("\0\3\0\0", 4),
       20,
       {key},
       "record 3 has the length 3 in its record descriptor word"},
      {"longer than the record length",
       good + VbRecord(Bytes(17, 'x')),
       20,
       {key},
       "record 3 is 21 bytes long, longer than the record length 20"},
      {"bytes 3 and 4 not zero",
       good + Bytes("\0\6\0\1ab", 6),
       20,
       {key},
       "record 3 has a record descriptor word whose bytes 3 and 4 are not zero"},
      {"cut inside the word",
       good + Bytes("\0\6", 2),
       20,
       {key},
       "record 3 is cut: the file ends inside its record descriptor word (2 of 4 bytes)"},
      {"cut inside the data",
       VbRecord("ABCDEF").substr(0, 7),
       20,
       {key},
       "record 1 is cut: the file ends after 7 of its 10 bytes"},
      {"too short for a key",
       good + VbRecord("Z"),
       20,
       {key},
       "record 3 is 5 bytes long, too short for the keys, which need 6"},
      {"a packed key with a bad field",
       VbRecord("\x1A\x3C") + VbRecord("\x12\x3C"),
       20,
       {{4, 2, SORT_KEY_PACKED, SORT_ASCENDING}},
       "record 1, key 1 (4,2,packed,asc)",
       false},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.reason);
    WriteFile(Path("in"), c.file);
    SortSettings s = Settings(RecordFormat::Variable, c.recordLength, c.keys);
    s.inputs = {Path("in")};
    for (auto run : {SortFiles, MergeFiles, CopyVariableFiles}) {
      // The keys are in the settings for the copy as well, and a record too short for them is
      // refused there too. A bad packed field is the one case it does not notice.
      if (run == CopyVariableFiles && !c.copyRefuses) continue;
      try {
        run(s);
        ADD_FAILURE() << "no error";
      } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find("'" + Path("in") + "': " + c.message),
                  std::string::npos)
            << error.what();
      }
      // An error must leave no output behind, not even the good records that came before the bad
      // one.
      EXPECT_FALSE(Exists(Path("out")));
    }
    EXPECT_THROW(FindFirstOutOfOrder(s), FileError);
  }
}

TEST_F(VariableRecords, AFileCutAnywhereInsideARecordIsAnError) {
  const std::vector<Bytes> records = {VbRecord("ABC"), VbRecord(""), VbRecord("DEFGHIJ"),
                                      VbRecord("K")};
  const Bytes file = Join(records);
  std::vector<size_t> ends;  // where each record ends
  // The records are 7, 4, 11 and 5 bytes long, so the ends are 7, 11, 22 and 27.
  for (size_t at = 0; const Bytes& r : records) ends.push_back(at += r.size());
  for (size_t cut = 0; cut <= file.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    WriteFile(Path("in"), file.substr(0, cut));
    SortSettings s = Settings(RecordFormat::Variable, 12, {});
    s.inputs = {Path("in")};
    // A cut at an end, or at 0, leaves a valid shorter file. A cut at 11 finds the second end, so
    // the first two records are expected back.
    const auto whole = std::find(ends.begin(), ends.end(), cut);
    if (cut == 0 || whole != ends.end()) {
      SortFiles(s);
      std::vector<Bytes> kept(records.begin(),
                              records.begin() + (cut == 0 ? 0 : whole - ends.begin() + 1));
      // No two records have the same data, so an unstable sort gives one certain order. The word
      // is skipped because without keys the data alone decides.
      std::sort(kept.begin(), kept.end(),
                [](const Bytes& a, const Bytes& b) { return a.substr(4) < b.substr(4); });
      EXPECT_EQ(SplitVb(ReadFile(Path("out"))), kept);
      continue;
    }
    unlink(Path("out").c_str());  // the output of a whole cut before
    // The first end past the cut belongs to the record that was cut: a cut at 12 finds 22, the
    // third end, so record 3.
    const size_t cutRecord =
        static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin()) + 1;
    try {
      SortFiles(s);
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what()).find("record " + std::to_string(cutRecord) + " is cut"),
                std::string::npos)
          << error.what();
    }
    EXPECT_FALSE(Exists(Path("out")));
  }
}

TEST_F(VariableRecords, ALineLongerThanTheRecordLengthIsAnError) {
  // The line of exactly 4 bytes is allowed, so the limit includes its own value and leaves out the
  // newline. The third line is the first to pass it.
  WriteFile(Path("in"), "abc\nabcd\nabcde\n");
  SortSettings s = Settings(RecordFormat::Lines, 4, {{0, 2, SORT_KEY_CHARACTERS, SORT_ASCENDING}});
  s.inputs = {Path("in")};
  try {
    SortFiles(s);
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what())
                  .find("record 3 is a line of 5 bytes, longer than the "
                        "record length 4"),
              std::string::npos)
        << error.what();
  }
  EXPECT_FALSE(Exists(Path("out")));
}

TEST_F(VariableRecords, MergeKeepsEachInputsOrderAndTiesAsTheStreamOfInputs) {
  const SortKey key = {4, 1, SORT_KEY_CHARACTERS, SORT_ASCENDING};
  std::vector<std::vector<Bytes>> inputs(3);
  std::vector<std::string> paths;
  for (size_t j = 0; j < inputs.size(); ++j) {
    for (const Bytes& data : MakeData(700, 1, 8, {}, 4, static_cast<uint32_t>(20 + j))) {
      inputs[j].push_back(VbRecord(data));
    }
    // Merge relies on inputs that are each in order already, so every input is sorted by the model
    // before it is written.
    inputs[j] = ModelSort(inputs[j], {key}, 0, false);
    paths.push_back(Path("in" + std::to_string(j)));
    WriteFile(paths.back(), Join(inputs[j]));
  }
  for (const int32_t tie : {SORT_TIE_INPUT_ORDER, SORT_TIE_REVERSE_ORDER}) {
    SCOPED_TRACE(tie);
    // The model: the inputs in turn, stably sorted; for reverse, equal keys in the exact
    // reverse of that stream.
    std::vector<Bytes> all;
    for (const auto& in : inputs) all.insert(all.end(), in.begin(), in.end());
    // Reversed before the stable sort, equal keys come out with the last input's last record
    // first.
    if (tie == SORT_TIE_REVERSE_ORDER) std::reverse(all.begin(), all.end());
    SortSettings s = Settings(RecordFormat::Variable, 12, {key});
    s.tieOrder = tie;
    s.inputs = paths;
    MergeFiles(s);
    EXPECT_EQ(SplitVb(ReadFile(Path("out"))), ModelSort(all, {key}, 0, false));
  }
  // 'A' after 'C' breaks the order at the third record of this input. The message counts within
  // that input, not across the three.
  WriteFile(paths[1], VbRecord("B") + VbRecord("C") + VbRecord("A"));
  SortSettings s = Settings(RecordFormat::Variable, 12, {key});
  s.inputs = paths;
  try {
    MergeFiles(s);
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()), "'" + paths[1] + "': record 3 is out of order");
  }
}

TEST_F(VariableRecords, CheckFindsTheFirstRecordOutOfOrder) {
  struct Case {
    const char* name;
    std::vector<Bytes> data;
    // Counts from 0, unlike the record numbers in error messages: 1 means the second record.
    std::optional<uint64_t> first;
  };
  // Padded with zeros, "A" becomes "A\0", which is below "A\1", and the repeated "AB" shows that
  // equal keys count as in order. "BZ" is below "C\0", so the last case gives 3.
  const std::vector<Case> cases = {
      {"empty", {}, std::nullopt},
      {"in order, a short record padded with zeros first", {"A", "A\1", "AB", "AB"}, std::nullopt},
      {"second out of order", {"B", "A", "C"}, 1},
      {"last out of order", {"A", "B", "C", "BZ"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> records;
    for (const Bytes& d : c.data) records.push_back(VbRecord(d));
    WriteFile(Path("in"), Join(records));
    SortSettings s =
        Settings(RecordFormat::Variable, 10, {{4, 2, SORT_KEY_CHARACTERS, SORT_ASCENDING}});
    s.padShortRecords = true;
    s.inputs = {Path("in")};
    EXPECT_EQ(FindFirstOutOfOrder(s), c.first);
  }
}

TEST_F(VariableRecords, SortIntoItsOwnInputAndCopy) {
  std::vector<Bytes> records;
  for (const Bytes& data : MakeData(500, 0, 20, {}, 4, 13)) records.push_back(VbRecord(data));
  WriteFile(Path("in"), Join(records));
  SortSettings copy = Settings(RecordFormat::Variable, 24, {});
  copy.inputs = {Path("in"), Path("in")};
  CopyVariableFiles(copy);
  // The same input named twice is copied twice, one whole file behind the other.
  EXPECT_EQ(ReadFile(Path("out")), Join(records) + Join(records));

  const SortKey key = {4, 3, SORT_KEY_CHARACTERS, SORT_DESCENDING};
  SortSettings s = Settings(RecordFormat::Variable, 24, {key});
  s.padShortRecords = true;
  s.inputs = {Path("in")};
  // The sort replaces the file it reads from, so the expected order is made from the records kept
  // in memory.
  s.output = Path("in");
  SortFiles(s);
  EXPECT_EQ(SplitVb(ReadFile(Path("in"))), ModelSort(records, {key}, 0, false));
}

}  // namespace
}  // namespace fixrec::filesort
