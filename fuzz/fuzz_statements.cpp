// Fuzzes the batch step's control statements. The first byte picks a record length (its
// low six bits) and the records' character set (its top two), the rest is a control text. Parsing
// and planning either succeed or throw StatementError / JobConflict; nothing else escapes, nothing
// crashes, and a statement error always names its line and column. A plan that succeeds is run over
// a few records held in memory: selection, INREC, SUM, OUTREC and every OUTFIL's selection and
// reformat, so that the reformatting vocabulary (columns, OVERLAY, IFTHEN, SEQNUM, masks, TO=,
// arithmetic, FINDREP, CHANGE, TRAN, ALTSEQ, date conversions) and the pattern and date tests of
// conditions run on fuzzer bytes. The seed corpus and fuzz/statements.dict hold decks of that
// vocabulary. A text that starts with "SYMBOLS" and a line end holds a symbols file up to a line
// END.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/job_plan.h"
#include "batch/record_condition.h"
#include "batch/symbols.h"
#include "fuzz_input.h"

namespace {

using fixrec::fuzz::Input;
constexpr std::string_view SymbolsStart = "SYMBOLS\n";
constexpr std::string_view SymbolsEnd = "\nEND\n";
using fixrec::fuzz::Require;
namespace batch = fixrec::batch;

// Puts a few records of fuzzer bytes through the plan's stages that need no files.
void Exercise(const batch::JobPlan& plan, Input& in) {
  std::vector<uint8_t> record(plan.inputLength);
  std::vector<uint8_t> staged(plan.sortLength);
  std::vector<uint8_t> kept(plan.sortLength);
  std::vector<uint8_t> out(plan.outputLength);
  std::vector<uint8_t> work(plan.sum ? plan.sum->WorkBytes() : 0);
  std::vector<double> totals(plan.sum ? plan.sum->FloatFields() : 0);
  for (int n = 0; n < 4; ++n) {
    for (uint8_t& b : record) b = in.Byte();
    try {
      if (plan.selection) plan.selection->Keeps(record.data());
      if (plan.inrec) {
        plan.inrec->Apply(record.data(), staged.data());
      } else {
        staged.assign(record.begin(), record.end());
      }
      if (plan.stagedKeys) {  // the sortable copies of AQ and date keys after the record
        std::vector<uint8_t> sorted(plan.sortedLength);
        std::copy(staged.begin(), staged.end(), sorted.begin());
        plan.stagedKeys->Fill(sorted.data());
      }
      if (plan.sum) {
        plan.sum->Check(staged.data());
        if (n == 0) {
          kept = staged;
          plan.sum->StartTotals(kept.data(), totals.data());
        }
        plan.sum->Add(kept.data(), staged.data(), work.data(), totals.data());
      }
      if (plan.outrec) {
        plan.outrec->Apply(staged.data(), out.data());
      } else if (plan.outputLength == plan.sortLength) {
        out = staged;
      }
      for (const batch::PlannedOutfil& outfil : plan.outfils) {
        if (outfil.selection) outfil.selection->Keeps(out.data());
        if (outfil.build) {
          std::vector<uint8_t> built(outfil.build->outputLength());
          outfil.build->Apply(out.data(), built.data());
        }
      }
    } catch (const batch::BadFieldError&) {
      // Bytes that are no value of their field's format: reported, never read wrong.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t first = in.Byte();
  const size_t recordLength = 1 + first % 64;
  static const char* const Charsets[] = {"ascii", "037", "875", "290"};
  std::string text(reinterpret_cast<const char*>(in.Rest()), in.Remaining());
  // A text that starts with "SYMBOLS\n" holds a symbols file up to "\nEND\n".
  std::optional<batch::ControlSource> symbolSource;
  if (text.rfind(SymbolsStart, 0) == 0) {
    const size_t end = text.find(SymbolsEnd);
    const size_t cut = end == std::string::npos ? text.size() : end;
    symbolSource.emplace(batch::ControlSource{
        "control", text.substr(SymbolsStart.size(), cut - SymbolsStart.size())});
    text.erase(0, end == std::string::npos ? text.size() : end + SymbolsEnd.size());
  }
  const std::vector<batch::ControlSource> sources{{"control", text}};
  std::optional<batch::JobPlan> plan;  // a JobPlan is built in place, never assigned
  try {
    std::optional<batch::SymbolTable> symbols;
    if (symbolSource) symbols = batch::ReadSymbols(*symbolSource);
    const batch::JobStatements statements =
        batch::ParseStatements(sources, symbols ? &*symbols : nullptr);
    batch::JobOptions options;
    options.recordLength = recordLength;
    options.text = batch::TextEncoding::Named(Charsets[first / 64]);
    for (const batch::OutfilStatement& outfil : statements.outfils) {
      for (const std::string& name : outfil.names) options.namedOutputs.push_back({name, name});
    }
    if (statements.sum && statements.sum->xsum) options.namedOutputs.push_back({"SORTXSUM", "x"});
    plan.emplace(batch::PlanJob(statements, options));
  } catch (const batch::StatementError& error) {
    const std::string message = error.what();
    Require(message.find("control line ") == 0 && message.find(", column ") != std::string::npos);
    return 0;
  } catch (const batch::JobConflict&) {
    return 0;
  }
  Require(plan->inputLength == recordLength && plan->sortLength > 0 && plan->outputLength > 0);
  Input records(data, size);
  Exercise(*plan, records);
  return 0;
}
