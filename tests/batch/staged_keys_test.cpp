// The sortable copies of staged keys: the bytes a date copy holds must order (as bytes)
// exactly as the dates and special indicators do, and an AQ copy holds the mapped bytes.
#include "batch/staged_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "batch/record_condition.h"

namespace fixrec::batch {
namespace {

// The copy StagedKeys writes for a one-key record holding `field` (of the format).
std::string CopyOf(DateFormat format, const std::string& field, int centuryStart) {
  // The field is the whole record here, so the copy begins right where the field ends.
  StagedKeys keys(field.size(), IdentityTable(), TextEncoding::Ascii());
  const SortKey key =
      keys.AddDate({0, static_cast<int32_t>(field.size()), SORT_KEY_CHARACTERS, SORT_ASCENDING},
                   format, centuryStart);
  EXPECT_EQ(key.position, static_cast<int32_t>(field.size()));
  EXPECT_EQ(key.length, static_cast<int32_t>(StagedKeys::DateKeyBytes));
  EXPECT_EQ(keys.sortedLength(), field.size() + StagedKeys::DateKeyBytes);
  // Fill writes the copies in place behind the record, so the buffer must already have room for
  // them. The '?' bytes are only filler to be overwritten.
  std::string record = field + std::string(StagedKeys::DateKeyBytes, '?');
  keys.Fill(reinterpret_cast<uint8_t*>(record.data()));
  EXPECT_EQ(record.substr(0, field.size()), field) << "the record keeps its bytes";
  return record.substr(field.size());
}

// memcmp promises only the sign of its result, not its size, so it is reduced to -1, 0 or 1 before
// being compared for equality.
int Sign(int value) { return (value > 0) - (value < 0); }

// Each row is checked twice: the order of the two copies against the expected sign, then against
// DateKey::Compare on the same fields. Sorting by copied bytes and comparing by the key model
// therefore cannot drift apart unnoticed on these rows.
TEST(StagedKeysTest, DateCopiesOrderAsTheDatesDo) {
  // The length is passed explicitly because packed bytes may be zero: without it, P2 below would
  // end at its first byte and be empty.
  const std::string P1 = std::string("\x99\x36\x5C", 3);  // P'99365' (yyddd)
  const std::string P2 = std::string("\x00\x00\x1C", 3);  // P'00001'
  const struct {
    DateFormat format;
    std::string a, b;
    // First year of the hundred-year window for two-digit years. With 1950, 50 to 99 fall in
    // 1950-1999 and 00 to 49 in 2000-2049. The rows with four-digit years carry 1900, but their
    // years are already complete.
    int centuryStart;
    int expected;  // the sign of a against b
    const char* why;
  } cases[] = {
      {DateFormat::Y2T, "991231", "000101", 1900, 1, "window 1900-1999: 00 is 1900"},
      {DateFormat::Y2T, "991231", "000101", 1950, -1, "window 1950-2049: 00 is 2000"},
      {DateFormat::Y2T, "491231", "500101", 1950, 1, "49 is 2049, 50 is 1950"},
      {DateFormat::Y2T, "000000", "500101", 1950, -1, "zeros before every date"},
      {DateFormat::Y2T, "      ", "000000", 1950, -1, "blanks before zeros"},
      {DateFormat::Y2T, std::string(6, '\0'), "      ", 1950, -1, "binary zeros first"},
      {DateFormat::Y2T, "999999", "491231", 1950, 1, "nines after every date"},
      {DateFormat::Y2T, std::string(6, '\xff'), "999999", 1950, 1, "binary ones last"},
      {DateFormat::Y2T, "991231", "991231", 1950, 0, "the same date"},
      {DateFormat::Y2W, "123199", "010100", 1950, -1, "year last: 1999 before 2000"},
      {DateFormat::Y2W, "010250", "123149", 1950, -1, "the year decides before the month"},
      {DateFormat::Y2U, P1, P2, 1950, -1, "packed yyddd: 1999 before 2000"},
      {DateFormat::Y2C, "99", "00", 1950, -1, "a year alone, windowed"},
      {DateFormat::Y2C, "00", "99", 1900, -1, "a year alone: 00 and 99 are years"},
      {DateFormat::Y4W, "12311999", "01012000", 1900, -1, "four-digit year last"},
      {DateFormat::Y4T, "99991231", "00000000", 1900, 1, "nines against zeros"},
  };
  for (const auto& c : cases) {
    const std::string a = CopyOf(c.format, c.a, c.centuryStart);
    const std::string b = CopyOf(c.format, c.b, c.centuryStart);
    // Both copies are DateKeyBytes long whatever the format, so one size serves for both.
    const int bytes = Sign(std::memcmp(a.data(), b.data(), a.size()));
    EXPECT_EQ(bytes, c.expected) << c.why;
    DateKey ka, kb;
    // A false return would mean the field holds no date, leaving nothing meaningful to compare,
    // hence ASSERT.
    ASSERT_TRUE(ReadDateKey(c.format, reinterpret_cast<const uint8_t*>(c.a.data()), c.a.size(),
                            c.centuryStart, TextEncoding::Ascii(), ka));
    ASSERT_TRUE(ReadDateKey(c.format, reinterpret_cast<const uint8_t*>(c.b.data()), c.b.size(),
                            c.centuryStart, TextEncoding::Ascii(), kb));
    // Compare's result is used without Sign, so this also requires it to return exactly -1, 0 or
    // 1.
    EXPECT_EQ(bytes, ka.Compare(kb)) << "the copy orders as the key model does: " << c.why;
  }
}

// Blanks and binary zeros count as special indicators only when they fill the field: six blanks
// are accepted in the test above, while one blank among digits, or five zero bytes followed by
// X'01', is refused. AddDate sees no data, so the error comes from Fill.
TEST(StagedKeysTest, ADateFieldWithOtherBytesIsABadField) {
  for (const std::string& field :
       std::vector<std::string>{"99AB31", "9912 1", std::string("\0\0\0\0\0\x01", 6)}) {
    StagedKeys keys(8, IdentityTable(), TextEncoding::Ascii());
    // Key positions count from 0 but the message counts from 1, so position 2 is reported as 3,6.
    keys.AddDate({2, 6, SORT_KEY_CHARACTERS, SORT_DESCENDING}, DateFormat::Y2T, 1900);
    std::string record = "xx" + field + std::string(StagedKeys::DateKeyBytes, '?');
    try {
      keys.Fill(reinterpret_cast<uint8_t*>(record.data()));
      // Reached only if Fill did not throw; without it, an accepted bad field would pass silently.
      ADD_FAILURE() << "accepted '" << field << "'";
    } catch (const BadFieldError& error) {
      EXPECT_STREQ(error.what(), "the Y2T field at 3,6, a key, holds no date");
    }
  }
}

// AQ and date keys of one record: each copy at its own place, in the order added, and
// every key back on its own field for the checks against other fields.
TEST(StagedKeysTest, MappedAndDateCopiesShareTheRecordsTail) {
  // Only 'a' is remapped, so "ab" must become "Zb": one byte changed by the table and one passed
  // through.
  ByteTable table = IdentityTable();
  table['a'] = 'Z';
  StagedKeys keys(10, table, TextEncoding::Ascii());
  const SortKey aq = keys.AddMapped({0, 2, SORT_KEY_CHARACTERS, SORT_ASCENDING});
  const SortKey date =
      keys.AddDate({2, 6, SORT_KEY_CHARACTERS, SORT_DESCENDING}, DateFormat::Y2T, 1950);
  // The copies are laid end to end after the 10-byte record: the mapped one takes 10-11, as long
  // as its field, and the date one 12-16, which makes 17 bytes in all.
  EXPECT_EQ(aq.position, 10);
  EXPECT_EQ(date.position, 12);
  // The direction stays in the returned key and the copy's bytes are not inverted for it; the sort
  // itself has to apply the descending order.
  EXPECT_EQ(date.direction, SORT_DESCENDING);
  EXPECT_EQ(keys.sortedLength(), 17u);
  std::string record = "ab491231--" + std::string(7, '?');
  keys.Fill(reinterpret_cast<uint8_t*>(record.data()));
  EXPECT_EQ(record.substr(10, 2), "Zb");
  // The date copy is a kind byte, then the year and the month-day number, two bytes each with the
  // high byte first: 2049 is X'0801' and 1231 is X'04CF'. That order lets a byte comparison decide
  // by kind, then year, then day.
  EXPECT_EQ(record.substr(12), std::string("\x03\x08\x01\x04\xCF", 5));  // Date, 2049, 1231
  // OnFields undoes the redirection: 10,2 goes back to 0,2, and the date key regains its field's
  // length of 6 in place of the copy's 5. The third key, on the last byte of the record proper,
  // was never staged.
  const std::vector<SortKey> onFields = keys.OnFields({aq, date, {9, 1, SORT_KEY_CHARACTERS, 0}});
  EXPECT_EQ(onFields[0].position, 0);
  EXPECT_EQ(onFields[0].length, 2);
  EXPECT_EQ(onFields[1].position, 2);
  EXPECT_EQ(onFields[1].length, 6);
  EXPECT_EQ(onFields[2].position, 9) << "a key on the record stays";
}

}  // namespace
}  // namespace fixrec::batch
