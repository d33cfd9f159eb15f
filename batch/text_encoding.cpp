/*
 * Finds the encoding a name stands for and converts text and single bytes between ASCII, UTF-8 and
 * the EBCDIC code pages. Everything derives from the constant array Pages: Named wraps each entry
 * in a TextEncoding, EncodeText searches a page's characters directly, and TablesOf inverts all
 * pages once into byte tables for the translations. An object without a page is ASCII, and most
 * methods branch on that first. The shared lists are built on first use and never change
 * afterwards, so references into them stay valid.
 */
#include "batch/text_encoding.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

namespace fixrec::batch {

struct CodePageTable {
  // Must not be 0, because ebcdic() takes a code page of 0 to mean ASCII.
  int number;
  const char* purpose;
  uint16_t characters[256];  // the Unicode character of each byte; NoCharacter for none
};

namespace {

// Lies above 255, so the test for Latin characters in TablesOf also leaves out bytes that stand
// for no character.
constexpr uint16_t NoCharacter = 0xFFFF;
constexpr uint8_t AsciiSubstitute = 0x1A;
constexpr uint8_t EbcdicSubstitute = 0x3F;
constexpr int DefaultEbcdicPage = 37;  // what "ebcdic" names

}  // namespace

namespace {

constexpr CodePageTable Pages[] = {
#include "batch/code_page_tables.inc"
};

// ETOA and ATOE of one page, worked out once from its characters.
struct LatinTables {
  // Indexed by the page's byte; `fromLatin` is indexed by the ISO 8859-1 byte.
  std::array<uint8_t, 256> toLatin;
  std::array<uint8_t, 256> fromLatin;
};

}  // namespace

TextEncoding::TextEncoding(const CodePageTable* page)
    : page_(page), codePage_(page ? page->number : 0) {}

const TextEncoding& TextEncoding::Ascii() {
  static const TextEncoding ascii(nullptr);
  return ascii;
}

const TextEncoding* TextEncoding::Named(std::string_view name) {
  // The vector is complete before any address in it is given out, so the pointers returned below
  // are never moved by its growth.
  static const std::vector<TextEncoding> encodings = [] {
    std::vector<TextEncoding> all;
    for (const CodePageTable& page : Pages) all.push_back(TextEncoding(&page));
    return all;
  }();
  std::string lower;
  for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "ascii") return &Ascii();
  // Becomes "37" and then takes the same path as a number given by the caller.
  if (lower == "ebcdic") lower = std::to_string(DefaultEbcdicPage);
  std::string_view digits = lower;
  for (const std::string_view prefix : {"ibm-", "cp"}) {
    if (digits.substr(0, prefix.size()) == prefix) digits.remove_prefix(prefix.size());
  }
  int number = 0;
  // Leading zeros are accepted, so "037" and "37" both give 37. The test of `end` refuses trailing
  // text such as "37x", and a number too large for int comes back as an error status.
  const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || status != std::errc() || end != digits.data() + digits.size()) {
    return nullptr;
  }
  for (const TextEncoding& encoding : encodings) {
    if (encoding.codePage_ == number) return &encoding;
  }
  return nullptr;
}

std::string TextEncoding::KnownNames() {
  return "ascii, ebcdic (code page 037) or a code page: " + CodePageNumbers();
}

std::string TextEncoding::CodePageNumbers(size_t perLine) {
  std::string numbers;
  size_t count = 0;
  for (const CodePageTable& page : Pages) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", page.number);
    // The separator goes before a number, so none trails at the end. With perLine 2, three numbers
    // come out as two on the first line, a comma and a line break, then the third.
    if (count > 0) numbers += perLine != 0 && count % perLine == 0 ? ",\n" : ", ";
    numbers += number;
    ++count;
  }
  return numbers;
}

std::string TextEncoding::Describe() const {
  if (!ebcdic()) return "ascii";
  char text[40];
  std::snprintf(text, sizeof text, "EBCDIC code page %03d", codePage_);
  return text;
}

sort::ZonedForm TextEncoding::NewZonedForm() const {
  if (!ebcdic()) return sort::ZonedForm();
  return {0xF, sort::ZonedSign::Zone, 0xF};
}

namespace {

// The next character of UTF-8 text at `i`, moving i past it; false for bytes that are no
// UTF-8 (a stray continuation byte, a cut sequence, an overlong form, a surrogate).
bool NextCharacter(std::string_view text, size_t& i, uint32_t& character) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t first = byte(i);
  // The number of continuation bytes that must follow the first byte.
  size_t count;
  uint32_t value;
  if (first < 0x80) {
    character = first;
    ++i;
    return true;
  } else if ((first & 0xE0) == 0xC0) {
    count = 1;
    value = first & 0x1Fu;
  } else if ((first & 0xF0) == 0xE0) {
    count = 2;
    value = first & 0x0Fu;
  } else if ((first & 0xF8) == 0xF0) {
    count = 3;
    value = first & 0x07u;
  } else {
    return false;
  }
  for (size_t k = 1; k <= count; ++k) {
    // The length is tested before the byte is read, so a sequence cut off by the end of the text
    // is refused without reading past it.
    if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: for C3 A9 the first byte gives 3, and 3 * 64 + 0x29 is
    // 0xE9.
    value = value << 6 | (byte(i + k) & 0x3Fu);
  }
  // The least value that needs 1, 2 or 3 continuation bytes, indexed by `count`. C0 80 decodes to
  // 0, which is below 0x80, and so is refused as overlong.
  static constexpr uint32_t Smallest[] = {0, 0x80, 0x800, 0x10000};
  if (value < Smallest[count] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  // `i` moves only once the whole sequence is accepted; on failure it still stands at the first
  // byte.
  i += count + 1;
  character = value;
  return true;
}

std::string Shown(uint32_t character, std::string_view bytes) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  return "'" + std::string(bytes) + "' (" + code + ")";
}

}  // namespace

bool TextEncoding::EncodeText(std::string_view text, std::string& bytes,
                              std::string& problem) const {
  // ASCII does not check that the text is valid UTF-8.
  if (!ebcdic()) {
    bytes.append(text);
    return true;
  }
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    uint32_t character = 0;
    // On this failure or the one below, `bytes` keeps what was appended for the characters before
    // it.
    if (!NextCharacter(text, i, character)) {
      problem = "bytes that are no UTF-8 text";
      return false;
    }
    int found = -1;  // U+FFFF, itself no character, must not find a byte that stands for none
    // Takes the lowest byte that stands for the character.
    for (int b = 0; b < 256 && found < 0 && character != NoCharacter; ++b) {
      if (page_->characters[b] == character) found = b;
    }
    if (found < 0) {
      problem = "the character " + Shown(character, text.substr(start, i - start)) + ", which " +
                Describe() + " does not hold";
      return false;
    }
    bytes += static_cast<char>(found);
  }
  return true;
}

namespace {

// `page` must be an element of Pages itself, not a copy, because its offset in that array picks
// the tables.
const LatinTables& TablesOf(const CodePageTable& page) {
  static const std::vector<LatinTables> all = [] {
    std::vector<LatinTables> tables;
    for (const CodePageTable& p : Pages) {
      LatinTables t;
      // Filled with substitutes first, so every entry the loop does not reach already holds the
      // right answer for a character the other side lacks.
      t.toLatin.fill(AsciiSubstitute);
      t.fromLatin.fill(EbcdicSubstitute);
      for (int b = 0; b < 256; ++b) {
        const uint16_t c = p.characters[b];
        if (c < 256) {
          t.toLatin[b] = static_cast<uint8_t>(c);
          t.fromLatin[c] = static_cast<uint8_t>(b);
        }
      }
      tables.push_back(t);
    }
    return tables;
  }();
  return all[static_cast<size_t>(&page - Pages)];
}

}  // namespace

// ASCII borrows the default page here, so Pages must contain DefaultEbcdicPage.
const std::array<uint8_t, 256>& TextEncoding::EbcdicToAscii() const {
  return TablesOf(ebcdic() ? *page_ : *Named("ebcdic")->page_).toLatin;
}

const std::array<uint8_t, 256>& TextEncoding::AsciiToEbcdic() const {
  return TablesOf(ebcdic() ? *page_ : *Named("ebcdic")->page_).fromLatin;
}

void TextEncoding::FromAscii(uint8_t* text, size_t n) const {
  // Needed because AsciiToEbcdic falls back to the default page under ASCII and would otherwise
  // translate text that must stay as it is.
  if (!ebcdic()) return;
  const std::array<uint8_t, 256>& table = AsciiToEbcdic();
  for (size_t i = 0; i < n; ++i) text[i] = table[text[i]];
}

std::array<uint8_t, 256> TextEncoding::CaseTable(bool toUpper) const {
  std::array<uint8_t, 256> table;
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i);
  const char from = toUpper ? 'a' : 'A';
  const char to = toUpper ? 'A' : 'a';
  for (int letter = 0; letter < 26; ++letter) {
    auto in = static_cast<uint8_t>(from + letter);
    auto out = static_cast<uint8_t>(to + letter);
    FromAscii(&in, 1);
    FromAscii(&out, 1);
    table[in] = out;
  }
  return table;
}

}  // namespace fixrec::batch
