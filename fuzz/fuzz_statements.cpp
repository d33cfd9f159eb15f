// Fuzzes the batch step's control statements. The first byte picks a record length, the
// rest is a control text. Parsing and planning either succeed or throw StatementError /
// JobConflict; nothing else escapes, nothing crashes, and a statement error always names
// its line and column. A plan that succeeds is run over a few records held in memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/job_plan.h"
#include "batch/record_condition.h"
#include "fuzz_input.h"

namespace {

using fixrec::fuzz::Input;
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
      if (plan.sum) {
        if (n == 0) {
          plan.sum->Check(staged.data());
          kept = staged;
          plan.sum->StartTotals(kept.data(), totals.data());
        }
        plan.sum->Add(kept.data(), staged.data(), work.data(), totals.data());
      }
      if (plan.outrec) plan.outrec->Apply(staged.data(), out.data());
    } catch (const batch::BadFieldError&) {
      // Bytes that are no value of their field's format: reported, never read wrong.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const size_t recordLength = 1 + in.Byte() % 64;
  const std::vector<batch::ControlSource> sources{
      {"control", std::string(reinterpret_cast<const char*>(in.Rest()), in.Remaining())}};
  batch::JobPlan plan;
  try {
    const batch::JobStatements statements = batch::ParseStatements(sources);
    batch::JobOptions options;
    options.recordLength = recordLength;
    for (const batch::OutfilStatement& outfil : statements.outfils) {
      for (const std::string& name : outfil.names) options.namedOutputs.push_back({name, name});
    }
    plan = batch::PlanJob(statements, options);
  } catch (const batch::StatementError& error) {
    const std::string message = error.what();
    Require(message.find("control line ") == 0 && message.find(", column ") != std::string::npos);
    return 0;
  } catch (const batch::JobConflict&) {
    return 0;
  }
  Require(plan.inputLength == recordLength && plan.sortLength > 0 && plan.outputLength > 0);
  Input records(data, size);
  Exercise(plan, records);
  return 0;
}
