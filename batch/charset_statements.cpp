/*
 * Rewrites a copy of the parsed statements for the records' character set, leaving the caller's
 * statements as they were. InCharset visits the parts of the job and passes them to the Translate
 * overloads, which work down to single constants and fields. Two changes are made on the way: text
 * constants go through Encoded under any character set, while InEbcdic changes field formats only
 * when the records are EBCDIC.
 */
#include "batch/charset_statements.h"

#include <memory>
#include <string>

#include "batch/join/join_statements.h"

namespace fixrec::batch {
namespace {

// Returns the constant's bytes in the target encoding. When EncodeText fails, its description of
// the problem goes into an error at the constant's place in the control text.
std::string Encoded(const std::string& constant, const TextEncoding& text, const TextPlace& place) {
  std::string bytes;
  std::string problem;
  if (!text.EncodeText(constant, bytes, problem)) {
    ThrowAt(place, "this text constant holds " + problem + "; write its bytes as X'...'");
  }
  return bytes;
}

// Numeric text of EBCDIC records is read as EBCDIC.
void InEbcdic(FieldRef& field) {
  // Other formats pass through unchanged, so converting a field twice does no harm.
  if (field.format == FieldFormat::DecimalText) field.format = FieldFormat::EbcdicDecimalText;
}

// The numeric text that an edit, a conversion or arithmetic reads.
void InEbcdic(Arithmetic& value) {
  if (value.kind == Arithmetic::Kind::Field) InEbcdic(value.field);
  // Operands are arithmetic values themselves; the recursion reaches the fields at any depth.
  for (Arithmetic& operand : value.operands) InEbcdic(operand);
}

void Translate(Condition& condition, const TextEncoding& text) {
  for (Condition& operand : condition.operands) Translate(operand, text);
  if (text.ebcdic() && condition.kind == Condition::Kind::Compare) {
    InEbcdic(condition.left);
    if (condition.right.kind == Operand::Kind::Field) InEbcdic(condition.right.field);
  }
  // Outside the EBCDIC test on purpose: the constant is passed to the encoder for ASCII too. Only
  // an operand of kind Characters is encoded, so one written in another form keeps its bytes.
  if (condition.kind == Condition::Kind::Compare &&
      condition.right.kind == Operand::Kind::Characters) {
    condition.right.bytes = Encoded(condition.right.bytes, text, condition.right.place);
  }
}

void Translate(Reformat& reformat, const TextEncoding& text) {
  FindReplace& findReplace = reformat.findReplace;
  // text[i] holds two flags for pairs[i]: [0] for the find string, [1] for the replacement. A side
  // whose flag is off keeps its bytes, and so does a pair that has no flags.
  for (size_t i = 0; i < findReplace.pairs.size() && i < findReplace.text.size(); ++i) {
    auto& [find, replacement] = findReplace.pairs[i];
    if (findReplace.text[i][0]) find = Encoded(find, text, findReplace.place);
    if (findReplace.text[i][1]) replacement = Encoded(replacement, text, findReplace.place);
  }
  for (BuildItem& item : reformat.items) {
    if (text.ebcdic() && item.kind == BuildItem::Kind::Numeric) InEbcdic(item.value);
    // The text flag tells a constant to be encoded from one whose bytes are already final.
    if (item.kind == BuildItem::Kind::Constant && item.text) {
      item.bytes = Encoded(item.bytes, text, item.place);
    }
    for (BuildItem::ChangePair& pair : item.changes) {
      if (pair.findText) pair.find = Encoded(pair.find, text, item.place);
      if (pair.setText) pair.set = Encoded(pair.set, text, item.place);
    }
    if (item.noMatch && item.noMatch->setText) {
      item.noMatch->set = Encoded(item.noMatch->set, text, item.place);
    }
    if (item.kind != BuildItem::Kind::Translate) continue;
    if (item.translation == BuildItem::Translation::EbcdicToAscii) {
      // The item keeps a pointer to the encoding's table, not a copy, so that table must outlive
      // the item. An Alternate translation matches neither branch and is left alone here.
      item.table = &text.EbcdicToAscii();
    } else if (item.translation == BuildItem::Translation::AsciiToEbcdic) {
      item.table = &text.AsciiToEbcdic();
    }
  }
}

void Translate(BuildStatement& build, const TextEncoding& text) {
  if (build.reformat) Translate(*build.reformat, text);
  for (IfThenClause& clause : build.clauses) {
    if (clause.when == IfThenClause::When::Condition) Translate(clause.condition, text);
    Translate(clause.reformat, text);
  }
}

// A report's text in the records' character set; the fields its statistics read too.
void Translate(ReportStatement& report, const TextEncoding& text) {
  const auto lines = [&](std::optional<ReportLines>& part) {
    if (!part) return;
    for (ReportLine& line : *part) {
      // A report line has only items, so they are moved into a temporary Reformat to reuse its
      // Translate, then moved back. Its findReplace stays empty, so that loop does nothing.
      Reformat reformat;
      reformat.items = std::move(line.items);
      Translate(reformat, text);
      line.items = std::move(reformat.items);
    }
  };
  for (auto& part : report.headers) lines(part);
  for (auto& part : report.trailers) lines(part);
  for (ReportSection& section : report.sections) {
    lines(section.header);
    lines(section.trailer);
  }
  if (text.ebcdic()) {
    for (FieldRef& field : report.fields) InEbcdic(field);
  }
}

}  // namespace

JobStatements InCharset(const JobStatements& statements, const TextEncoding& text) {
  JobStatements job = statements;
  if (text.ebcdic()) {
    // Sort and sum fields carry no text constants, so under ASCII there is nothing to change in
    // them.
    if (job.order) {
      for (SortField& field : job.order->fields) InEbcdic(field.field);
    }
    if (job.sum) {
      for (FieldRef& field : job.sum->fields) InEbcdic(field);
    }
  }
  if (job.select) Translate(job.select->condition, text);
  if (job.inrec) Translate(*job.inrec, text);
  if (job.outrec) Translate(*job.outrec, text);
  for (OutfilStatement& outfil : job.outfils) {
    if (outfil.select) Translate(outfil.select->condition, text);
    if (outfil.build) Translate(*outfil.build, text);
    if (outfil.report) Translate(*outfil.report, text);
    if (outfil.trailerUpdate) {
      Translate(outfil.trailerUpdate->trailer, text);
      if (text.ebcdic()) {
        for (FieldRef& field : outfil.trailerUpdate->fields) InEbcdic(field);
      }
    }
  }
  if (job.join) {
    // Copying the job copies only the pointer to its join statements. They are cloned before being
    // changed, since the caller's statements would otherwise change too.
    auto join = std::make_shared<JoinStatements>(*job.join);
    for (std::optional<JoinKeysStatement>& side : join->sides) {
      // Either side may be absent.
      if (!side) continue;
      if (text.ebcdic()) {
        for (SortField& key : side->keys) InEbcdic(key.field);
      }
      if (side->select) Translate(side->select->condition, text);
    }
    if (join->fill && join->fillText) {
      join->fill = Encoded(*join->fill, text, join->reformatPlace);
      // The fill now holds encoded bytes, so the flag is cleared to keep it from being encoded a
      // second time.
      join->fillText = false;
    }
    job.join = std::move(join);
  }
  return job;
}

}  // namespace fixrec::batch
