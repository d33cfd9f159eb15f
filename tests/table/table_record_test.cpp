/*
 * Compares the field catalogue with the compiler's own layout of the record, then checks how
 * SetSortKeyField copies catalogue entries into the sort keys of a DemoState. The first test takes
 * its offsets and sizes from offsetof and sizeof, so a member moved or resized without its
 * catalogue entry shows here. The key tests state the same positions as plain numbers, such as 12
 * and 23 for field 4.
 */
#include "table/table_record.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "table/demo_state.h"

namespace fixrec {
namespace {

struct FieldRow {
  FieldNumber number;
  // A std::string, so that EXPECT_EQ compares the characters of the catalogue's label and not two
  // pointers.
  std::string label;
  size_t offset;
  size_t size;
  int32_t type;
};

TEST(FieldCatalogueTest, EntriesLocateTheRecordMembers) {
  const FieldRow rows[] = {
      {1, "ID", offsetof(TableRecord, id), sizeof(TableRecord::id), SORT_KEY_UNSIGNED},
      {2, "SIN(INT)", offsetof(TableRecord, sinInt), sizeof(TableRecord::sinInt), SORT_KEY_SIGNED},
      {3, "USIN(INT)", offsetof(TableRecord, usinInt), sizeof(TableRecord::usinInt),
       SORT_KEY_UNSIGNED},
      {4, "SIN(23)", offsetof(TableRecord, sin23), sizeof(TableRecord::sin23), SORT_KEY_SIGNED},
      {5, "USIN(31)", offsetof(TableRecord, usin31), sizeof(TableRecord::usin31),
       SORT_KEY_UNSIGNED},
      {6, "SIN(3)", offsetof(TableRecord, sin3), sizeof(TableRecord::sin3), SORT_KEY_SIGNED},
      {7, "CHAR(1)", offsetof(TableRecord, char1), sizeof(TableRecord::char1), SORT_KEY_CHARACTERS},
      {8, "CHAR(2)", offsetof(TableRecord, char2), sizeof(TableRecord::char2), SORT_KEY_CHARACTERS},
      {9, "CHAR(3)", offsetof(TableRecord, char3), sizeof(TableRecord::char3), SORT_KEY_CHARACTERS},
      {10, "CHAR(120)", offsetof(TableRecord, char120), sizeof(TableRecord::char120),
       SORT_KEY_CHARACTERS},
  };
  size_t expectedOffset = 0;
  for (const FieldRow& row : rows) {
    SCOPED_TRACE(row.label);
    const FieldInfo& entry = FieldCatalogue[static_cast<size_t>(row.number)];
    EXPECT_EQ(entry.label, row.label);
    EXPECT_EQ(static_cast<size_t>(entry.position), row.offset);
    EXPECT_EQ(static_cast<size_t>(entry.length), row.size);
    EXPECT_EQ(entry.type, row.type);
    // The fields follow each other without gaps.
    EXPECT_EQ(row.offset, expectedOffset);
    // Field 4 starts at 12 and has 23 bytes, so field 5 must start at 35; a gap or an overlap
    // breaks the sum at the next row.
    expectedOffset += row.size;
  }
  EXPECT_EQ(expectedOffset, 195u);  // field 10 ends at byte 194, before the padding byte
  EXPECT_EQ(sizeof(TableRecord), 196u);
}

TEST(FieldCatalogueTest, EntryZeroIsNone) {
  EXPECT_STREQ(FieldCatalogue[0].label, "なし");
  EXPECT_EQ(FieldCatalogue[0].position, -1);
  EXPECT_EQ(FieldCatalogue[0].length, -1);
  EXPECT_EQ(FieldCatalogue[0].type, 0);
}

class SetSortKeyFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No catalogue entry has position 7, length 8 or type 9, so a key that was written to can be
    // told from one left alone.
    for (SortKey& key : state.Keys) key = {7, 8, 9, SORT_DESCENDING};
  }
  DemoState state;
};

TEST_F(SetSortKeyFieldTest, CopiesTheCatalogueEntryAndKeepsTheDirection) {
  // The state lives through the loop: field 10 overwrites what field 4 put in slot 0, and field 0
  // clears slot 1 to position and length -1.
  struct Case {
    int32_t field, slot, position, length, type;
  } cases[] = {{4, 0, 12, 23, 1},
               {5, 1, 35, 31, 0},
               {6, 2, 66, 3, 1},
               {10, 0, 75, 120, 2},
               {0, 1, -1, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(SetSortKeyField(state, c.field, c.slot), 1);
    const SortKey& key = state.Keys[static_cast<size_t>(c.slot)];
    EXPECT_EQ(key.position, c.position);
    EXPECT_EQ(key.length, c.length);
    EXPECT_EQ(key.type, c.type);
    EXPECT_EQ(key.direction, SORT_DESCENDING);
  }
}

TEST_F(SetSortKeyFieldTest, UnknownFieldsAndSlotsChangeNothing) {
  // Field 11 lies just past the last entry and slot 3 just past the last key. The call still
  // returns 1, so its result doesn't tell a refusal from a copy.
  const struct { int32_t field, slot; } cases[] = {{11, 0}, {-1, 1}, {3, 3}, {3, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(SetSortKeyField(state, c.field, c.slot), 1);
    for (const SortKey& key : state.Keys) {
      EXPECT_EQ(key.position, 7);
      EXPECT_EQ(key.length, 8);
      EXPECT_EQ(key.type, 9);
    }
  }
}

}  // namespace
}  // namespace fixrec
