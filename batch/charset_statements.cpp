#include "batch/charset_statements.h"

#include <string>

namespace fixrec::batch {
namespace {

std::string Encoded(const std::string& constant, const TextEncoding& text, const TextPlace& place) {
  std::string bytes;
  std::string problem;
  if (!text.EncodeText(constant, bytes, problem)) {
    ThrowAt(place, "this text constant holds " + problem + "; write its bytes as X'...'");
  }
  return bytes;
}

void Translate(Condition& condition, const TextEncoding& text) {
  for (Condition& operand : condition.operands) Translate(operand, text);
  if (condition.kind == Condition::Kind::Compare &&
      condition.right.kind == Operand::Kind::Characters) {
    condition.right.bytes = Encoded(condition.right.bytes, text, condition.right.place);
  }
}

void Translate(BuildStatement& build, const TextEncoding& text) {
  for (BuildItem& item : build.items) {
    if (item.text) item.bytes = Encoded(item.bytes, text, item.place);
    if (item.translation == BuildItem::Translation::EbcdicToAscii) {
      item.table = &text.EbcdicToAscii();
    } else if (item.translation == BuildItem::Translation::AsciiToEbcdic) {
      item.table = &text.AsciiToEbcdic();
    }
  }
}

}  // namespace

JobStatements InCharset(const JobStatements& statements, const TextEncoding& text) {
  JobStatements job = statements;
  if (job.order && text.ebcdic()) {
    for (const SortField& field : job.order->fields) {
      if (field.field.format == FieldFormat::DecimalText) {
        ThrowAt(field.field.place,
                "a CSF/FS key on " + text.Describe() +
                    " text cannot be sorted yet (the key model reads numeric text keys in "
                    "ASCII); conditions read it");
      }
    }
  }
  if (job.select) Translate(job.select->condition, text);
  if (job.inrec) Translate(*job.inrec, text);
  if (job.outrec) Translate(*job.outrec, text);
  for (OutfilStatement& outfil : job.outfils) {
    if (outfil.select) Translate(outfil.select->condition, text);
    if (outfil.build) Translate(*outfil.build, text);
  }
  return job;
}

}  // namespace fixrec::batch
