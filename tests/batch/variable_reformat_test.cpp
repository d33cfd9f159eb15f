// Reformats of VB records: the descriptor word kept or made as each conversion defines
// it, the rest of a record, fill bytes and trimming.
#include "batch/variable_reformat.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/control_text.h"
#include "batch/record_condition.h"

namespace fixrec::batch {
namespace {

using Conversion = VariableReformat::Conversion;

// A VB record of `data`.
std::string Vb(const std::string& data) {
  // The length in the descriptor word counts the word's own 4 bytes as well as the data: "abc"
  // gives 7, and an empty record gives 4.
  const size_t length = data.size() + 4;
  // The length goes first, high byte before low, followed by two zero bytes. The braces list
  // single characters, so the zeros are kept, where a string literal would end at the first one.
  return std::string{static_cast<char>(length >> 8), static_cast<char>(length & 0xFF), '\0', '\0'} +
         data;
}

// Parses a single OUTREC statement and returns a copy of it, so the result outlives the parsed job
// it came from. Operands that the parser refuses throw from here.
BuildStatement OutrecOf(const std::string& operands) {
  const std::vector<ControlSource> sources{{"control", "  OUTREC " + operands}};
  return *ParseStatements(sources).outrec;
}

// One reformat and its exact output. The output includes the descriptor word when the result is a
// VB record and has none after ToFixed, which is why some expected values use Vb() and others are
// bare strings.
struct Case {
  const char* operands;  // of an OUTREC; empty: no BUILD
  Conversion conversion;
  std::optional<uint8_t> fill;
  std::optional<uint8_t> trim;
  std::string input;
  std::string expected;
  const char* why;
};

TEST(VariableReformatTest, WritesTheRecordAndItsDescriptorWord) {
  // In the first case the input is 7 bytes long; 1,4 stands for the word, the constant adds a byte
  // and 5 copies the rest, so the new word says 8, not the old 7. With 5,6 and VLFILL, a record
  // holding only bytes 5 and 6 gets four fill bytes. Under ToVariable the input has no descriptor
  // word, so position 4 is the fourth data byte.
  const Case cases[] = {
      {"BUILD=(1,4,C'<',5)", Conversion::None, {}, {}, Vb("abc"), Vb("<abc"), "rest of record"},
      {"BUILD=(1,4,C'<',5)", Conversion::None, {}, {}, Vb(""), Vb("<"), "no data to copy"},
      {"BUILD=(1,4,7,2,C'|',5)",
       Conversion::None,
       {},
       {},
       Vb("abcdef"),
       Vb("cd|abcdef"),
       "a field, then the record from 5"},
      {"BUILD=(1,4,9)", Conversion::None, {}, {}, Vb("abc"), Vb(""), "the rest starts past it"},
      {"BUILD=(1,4,5,6)", Conversion::None, 'x', {}, Vb("ab"), Vb("abxxxx"), "VLFILL fills"},
      {"BUILD=(1,4,8:5,2)", Conversion::None, {}, {}, Vb("ab"), Vb("   ab"), "a column"},
      {"BUILD=(1:1,4,5)", Conversion::None, {}, {}, Vb("ab"), Vb("ab"), "1:1,4 first"},
      {"BUILD=(1,10)",
       Conversion::None,
       ' ',
       {},
       Vb("ab"),
       Vb("ab    "),
       "1,m: the word and the data, filled out to m bytes"},
      {"BUILD=(1,6)", Conversion::None, {}, {}, Vb("abcd"), Vb("ab"), "1,m cuts the record"},
      {"OVERLAY=(6:C'*')", Conversion::None, {}, {}, Vb("abc"), Vb("a*c"), "inside the record"},
      {"OVERLAY=(9:C'*')",
       Conversion::None,
       {},
       {},
       Vb("a"),
       Vb("a   *"),
       "past the end: blanks fill the gap"},
      {"OVERLAY=(5:1,2)",
       Conversion::None,
       {},
       {},
       Vb("abc"),
       Vb(std::string("\0\x07", 2) + "c"),
       "the old descriptor word's bytes copied"},
      {"BUILD=(5,3,C'|',1,2)",
       Conversion::ToFixed,
       {},
       {},
       Vb("a"),
       std::string("a  |\0\x05", 6),
       "VTOF: blanks fill by default"},
      {"BUILD=(5,3)", Conversion::ToFixed, '.', {}, Vb(""), "...", "VTOF with VLFILL"},
      {"", Conversion::ToVariable, {}, ' ', "ab   ", Vb("ab"), "FTOV with VLTRIM"},
      {"", Conversion::ToVariable, {}, ' ', "     ", Vb(" "), "one data byte stays"},
      {"", Conversion::ToVariable, {}, {}, "ab   ", Vb("ab   "), "FTOV keeps the record"},
      {"BUILD=(4,2,C'!')", Conversion::ToVariable, {}, {}, "abcde", Vb("de!"), "FTOV's BUILD"},
      {"", Conversion::None, {}, 'a', Vb("xaa"), Vb("x"), "VLTRIM of VB records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string text = c.operands;
    // An empty operands string means no BUILD, which is passed on as a null pointer. The optional
    // is declared ahead of the reformat, so the pointer taken from it stays valid as long as the
    // reformat is used.
    const std::optional<BuildStatement> statement =
        text.empty() ? std::nullopt : std::optional<BuildStatement>(OutrecOf(text));
    // A fixed-length input has exactly its own length. For VB input the value is 20, more than any
    // record in the table, so the cases exercise records shorter than the length given.
    const size_t inputLength = c.conversion == Conversion::ToVariable ? c.input.size() : 20;
    const VariableReformat reformat(statement ? &*statement : nullptr, inputLength, c.conversion,
                                    "the record", TextEncoding::Ascii(), c.fill, c.trim, {});
    // outputLength() sizes the buffer before a record is seen; Apply returns how many bytes this
    // record really used, which may be fewer.
    std::vector<uint8_t> dest(reformat.outputLength());
    const size_t length = reformat.Apply(reinterpret_cast<const uint8_t*>(c.input.data()),
                                         c.input.size(), dest.data());
    // Asserted because the next line reads length bytes out of dest.
    ASSERT_LE(length, dest.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(dest.data()), length), c.expected);
  }
}

TEST(VariableReformatTest, AFieldTheRecordDoesNotHoldIsAFaultWithoutAFillByte) {
  // The field 5,6 ends at byte 10, while Vb("abc") has 4 + 3 = 7 bytes. Under Conversion::None
  // with no fill byte this is a fault, and it comes from Apply, since it depends on the record and
  // not on the statement.
  const BuildStatement statement = OutrecOf("BUILD=(1,4,5,6)");
  const VariableReformat reformat(&statement, 20, Conversion::None, "the record",
                                  TextEncoding::Ascii(), std::nullopt, std::nullopt, {});
  const std::string record = Vb("abc");
  std::vector<uint8_t> dest(reformat.outputLength());
  try {
    reformat.Apply(reinterpret_cast<const uint8_t*>(record.data()), record.size(), dest.data());
    ADD_FAILURE() << "accepted";
  } catch (const BadFieldError& error) {
    // The whole message is compared, not a fragment, so a change to its wording must be made here
    // too.
    EXPECT_STREQ(error.what(),
                 "a field ends at byte 10, past the end of the VB record of 7 bytes (VLFILL= "
                 "fills it)");
  }
}

}  // namespace
}  // namespace fixrec::batch
