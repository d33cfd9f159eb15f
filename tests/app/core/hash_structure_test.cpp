#include "app/core/hash_structure.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "app/core/library_messages.h"
#include "scripted_port.h"
#include "table/generate_table.h"

namespace fixrec::testing {
namespace {

constexpr HashMethod Methods[] = {HashMethod::Lists, HashMethod::PackedIndex, HashMethod::OneCall};

int32_t LinearCount(const TableBlock& table, const FieldInfo& field, const uint8_t* key) {
  int32_t matches = 0;
  for (int32_t i = 0; i < table.recordCount(); ++i) {
    if (KeyMatches(table.data() + i, field.position, field.length, key)) ++matches;
  }
  return matches;
}

// Every method counts what a linear search counts: for the key of each record (at least one
// match, more where field values were repeated) and for a key no record holds.
TEST(HashStructure, EveryMethodCountsTheRecordsWithTheKey) {
  RandomSource source{11};
  const TableBlock table = GenerateTable(source, 300, 60);
  for (FieldNumber number : {IdField, Char1Field, Char3Field, Sin23Field, Char120Field}) {
    const FieldInfo& field = Field(number);
    for (HashMethod method : Methods) {
      SCOPED_TRACE(::testing::Message()
                   << "field " << number << ", method " << static_cast<int>(method));
      HashStructure structure(method, field.position, field.length);
      ASSERT_EQ(structure.Build(table.data(), table.recordCount()), 0);
      for (int32_t i = 0; i < table.recordCount(); i += 7) {
        const auto* key = reinterpret_cast<const uint8_t*>(table.data() + i) + field.position;
        EXPECT_EQ(structure.CountMatches(key), LinearCount(table, field, key));
      }
      std::array<uint8_t, 120> absent{};
      absent.fill(0xEE);  // not a letter, not an id below 300, and 23 or 31 equal random bytes are
                          // beyond chance
      EXPECT_EQ(structure.CountMatches(absent.data()), 0);
    }
  }
}

TEST(HashStructure, RefusedBuildGivesTheLibrarysCode) {
  ScriptedPort port;
  LibraryMessageForwarding forwarding{port};
  for (HashMethod method : Methods) {
    HashStructure structure(method, 0, 4);
    EXPECT_NE(structure.Build(nullptr, 0), 0) << static_cast<int>(method);
  }
  EXPECT_TRUE(port.messages.empty()) << "a build shows nothing; the run shows the code";
}

}  // namespace
}  // namespace fixrec::testing
