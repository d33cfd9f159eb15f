// The character set of the records' text: ASCII (the default) or one of the single-byte
// EBCDIC code pages. The one place every writer of text asks for the bytes of the
// records' character set: the blank, the digits, the signs and point of numeric text, the
// bytes of a statement's text constant, and the tables of TRAN=ETOA and TRAN=ATOE.
//
// The code pages come from tables generated once (scripts/generate-code-pages) and
// committed in code_page_tables.inc; nothing is looked up at run time. Their digits
// (0xF0-0xF9), blank (0x40), '+' (0x4E), '-' (0x60) and '.' (0x4B) are the same in every
// page. Encodings are constants with static lifetime: callers keep references freely.
#ifndef FIXREC_BATCH_TEXT_ENCODING_H
#define FIXREC_BATCH_TEXT_ENCODING_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sortlib/key_types.h"

namespace fixrec::batch {

struct CodePageTable;  // one generated table (text_encoding.cpp)

class TextEncoding {
 public:
  // ASCII: every byte stands for itself.
  static const TextEncoding& Ascii();
  // The encoding a --charset value names: "ascii", "ebcdic" (code page 037), or a code
  // page number (037 or 37, with or without a "cp" or "ibm-" before it; case-insensitive).
  // Null when the name is none of them.
  static const TextEncoding* Named(std::string_view name);
  // The names Named takes, for messages; and the code pages' numbers, as Named writes them
  // ("037"), lines of at most `perLine` numbers (0: one line).
  static std::string KnownNames();
  static std::string CodePageNumbers(size_t perLine = 0);

  bool ebcdic() const { return codePage_ != 0; }
  int codePage() const { return codePage_; }  // 0 for ASCII
  // "ascii" or "EBCDIC code page 037".
  std::string Describe() const;

  uint8_t blank() const { return ebcdic() ? 0x40 : ' '; }
  uint8_t Digit(unsigned d) const { return static_cast<uint8_t>((ebcdic() ? 0xF0 : '0') + d); }
  uint8_t plus() const { return ebcdic() ? 0x4E : '+'; }
  uint8_t minus() const { return ebcdic() ? 0x60 : '-'; }
  uint8_t point() const { return ebcdic() ? 0x4B : '.'; }

  // The form of a zoned number written where no field of its own gives one (SEQNUM,
  // TO=ZD): ASCII digits with 0x7n when negative, or EBCDIC digits with an F sign, D when
  // negative.
  sort::ZonedForm NewZonedForm() const;

  // Appends the bytes of a statement's text constant (UTF-8, as control texts are read) to
  // `bytes`. ASCII keeps the constant's bytes as they are. Returns false, with the
  // character that the code page cannot hold (or the bytes that are no UTF-8) in
  // `problem`, when a code page has no byte for it.
  bool EncodeText(std::string_view text, std::string& bytes, std::string& problem) const;

  // Translates n bytes of numeric text in this encoding into ASCII (digits, blank, '+',
  // '-', '.'), every other byte into 0xFF, which no numeric text holds; so that the key
  // model's rules for numeric text read it. ASCII copies.
  void NumericTextToAscii(const uint8_t* text, size_t n, uint8_t* ascii) const;

  // TRAN=ETOA and TRAN=ATOE: this page's byte to the ISO 8859-1 byte of the same
  // character and back (0x1A, or 0x3F in the page, where the other side has none). Under
  // ASCII they use code page 037.
  const std::array<uint8_t, 256>& EbcdicToAscii() const;
  const std::array<uint8_t, 256>& AsciiToEbcdic() const;

 private:
  explicit TextEncoding(const CodePageTable* page);
  const CodePageTable* page_;
  int codePage_;
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_TEXT_ENCODING_H
