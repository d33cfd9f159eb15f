/*
 * Combines the parsed control statements and the command line options into one JobPlan, or refuses
 * the job with an error. Planning follows the path of a record: selection, INREC, ordering, SUM,
 * OUTREC, then the outputs. Each stage checks its fields against the record length that an earlier
 * stage left in the plan, so the order of calls matters. Errors that belong to a statement are
 * thrown at its place in the text, while conflicts that arise from options are thrown as
 * JobConflict.
 */
#include "batch/job_plan.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "batch/charset_statements.h"
#include "batch/report/report_layout.h"
#include "batch/report/trailer_update.h"
#include "filesort/key_text.h"
#include "filesort/record_format.h"

namespace fixrec::batch {
namespace {

using filesort::DescriptorBytes;

// These tell the checks which stage's record a field was measured against, as the same position
// can fit one stage and not another.
constexpr const char* InputRecord = "the input record";
constexpr const char* SortRecord = "the record being sorted";
constexpr const char* OutputRecord = "the record after OUTREC";
// The output that SUM's XSUM writes the dropped records to.
constexpr const char* XsumOutput = "SORTXSUM";

const char* CommandName(Ordering command) {
  switch (command) {
    case Ordering::Sort:
      return "sort";
    case Ordering::Merge:
      return "merge";
    case Ordering::Copy:
      return "copy";
  }
  return "?";
}

// Which of sort, merge or copy the job does, and its keys.
void PlanOrdering(const JobStatements& statements, const JobOptions& options, JobPlan& plan) {
  // The command holds unless a statement turns the job into a copy. OPTION COPY does so and
  // returns before any key is planned.
  plan.ordering = options.command;
  if (statements.copyOption) {
    if (statements.order && statements.order->ordering != Ordering::Copy) {
      ThrowAt(statements.order->place,
              "OPTION COPY copies the records; this statement would order them (give FIELDS=COPY "
              "or drop OPTION COPY)");
    }
    if (!options.keys.empty()) {
      ThrowAt(*statements.copyOption, "OPTION COPY copies the records; --key would order them");
    }
    plan.ordering = Ordering::Copy;
    return;
  }
  if (statements.order) {
    const OrderStatement& order = *statements.order;
    // FIELDS=COPY is accepted under every command, whereas SORT and MERGE must match the command
    // given. The --key conflict below applies to all three.
    if (order.ordering == Ordering::Copy) {
      plan.ordering = Ordering::Copy;
    } else if (order.ordering != options.command) {
      ThrowAt(order.place, std::string(order.ordering == Ordering::Sort ? "SORT" : "MERGE") +
                               " FIELDS does not fit 'fixrec " + CommandName(options.command) +
                               "'");
    }
    if (!options.keys.empty()) {
      ThrowAt(order.place, "--key and this statement both say how to order; give one of them");
    }
    for (const SortField& field : order.fields) {
      // Keys are measured against the record that INREC leaves, not the input record.
      CheckFieldInside(field.field, plan.sortLength, SortRecord);
      std::string problem;
      // The length of a date field is governed by its date format rather than by its key type.
      // NonYearDigits is called here only for the problem it reports.
      if (field.field.date == DateFormat::None) {
        problem = CheckValueLength(field.field.format, field.field.length);
      } else {
        NonYearDigits(field.field.date, field.field.length, problem);
      }
      if (!problem.empty()) ThrowAt(field.field.place, problem);
      const SortKey key{static_cast<int32_t>(field.field.position),
                        static_cast<int32_t>(field.field.length), SortKeyType(field.field.format),
                        field.descending ? SORT_DESCENDING : SORT_ASCENDING};
      // AQ and date fields cannot be compared by their own bytes, so the plan takes the key that
      // stagedKeys returns instead of the field's own. Other fields keep their key as it is.
      const bool alternate = field.field.format == FieldFormat::AlternateCharacters;
      if (alternate || field.field.date != DateFormat::None) {
        // Created at the first AQ or date key and shared by the later ones, so a job without such
        // keys has no staging. Without an ALTSEQ statement, AQ maps through the identity table.
        if (!plan.stagedKeys) {
          plan.stagedKeys.emplace(plan.sortLength,
                                  statements.altseq ? statements.altseq->table : IdentityTable(),
                                  *plan.text);
        }
        plan.keys.push_back(
            alternate ? plan.stagedKeys->AddMapped(key)
                      : plan.stagedKeys->AddDate(key, field.field.date, field.field.centuryStart));
      } else {
        plan.keys.push_back(key);
      }
    }
  } else {
    plan.keys = options.keys;
  }
  // A command line copy with --key arrives here with keys and is refused; every other copy leaves
  // without any.
  if (plan.ordering == Ordering::Copy) {
    if (!plan.keys.empty()) throw JobConflict("copy takes no keys");
    return;
  }
  // With neither a statement nor --key, the whole record becomes the single key. It is added
  // before the count is checked, so the later steps find at least one key.
  if (plan.keys.empty()) plan.keys.push_back(filesort::WholeRecordKey(plan.sortLength));
  if (plan.keys.size() > SORT_MAX_KEY_COUNT) {
    throw JobConflict("at most " + std::to_string(SORT_MAX_KEY_COUNT) + " keys are allowed");
  }
  // stagedKeys exists only if the statement branch above ran, so statements.order is set here. The
  // sorted record grows by the staged copies, and that longer length must still respect the
  // library's limit.
  if (plan.stagedKeys) {
    plan.sortedLength = plan.stagedKeys->sortedLength();
    if (plan.sortedLength > SORT_MAX_RECORD_LENGTH) {
      ThrowAt(statements.order->place,
              "a record and the sortable copies of its AQ and date keys would take " +
                  std::to_string(plan.sortedLength) + " bytes, more than the " +
                  std::to_string(SORT_MAX_RECORD_LENGTH) + " a record may have");
    }
  }
  // Keys from --key have not been measured above, so this is where they meet the record's length.
  // Staged keys may lie past sortLength, hence the test against sortedLength: with 80 bytes
  // sorted, position 78 and length 4 come to 82 and are refused.
  for (const SortKey& key : plan.keys) {
    if (size_t(key.position) + size_t(key.length) > plan.sortedLength) {
      throw JobConflict("a key ends at byte " + std::to_string(key.position + key.length) +
                        ", past the end of the record being sorted (" +
                        std::to_string(plan.sortLength) + " bytes)");
    }
  }
}

constexpr const char* OnlyVariable = "a position alone (the rest of the record) takes VB records";

// INREC or OUTREC: of VB records, or of fixed-length ones. Returns the (longest) length
// of the records it makes.
size_t PlanReformat(const BuildStatement& statement, size_t inputLength, const char* recordName,
                    const JobPlan& plan, std::optional<RecordBuild>& fixed,
                    std::optional<VariableReformat>& variable) {
  // Exactly one of fixed and variable is filled, depending on the job's record format; later steps
  // rely on plan.variableRecords to know which.
  if (plan.variableRecords) {
    variable.emplace(&statement, inputLength, VariableReformat::Conversion::None, recordName,
                     *plan.text, std::nullopt, std::nullopt, statement.place);
    return variable->outputLength();
  }
  // Fixed-length records have no varying rest, so a position alone is refused before the build is
  // made.
  RefuseToEnd(statement, OnlyVariable);
  fixed.emplace(statement, inputLength, recordName, *plan.text);
  return fixed->outputLength();
}

// A byte of VLFILL= or VLTRIM= in the records' character set.
std::optional<uint8_t> ByteOf(const std::optional<ByteOperand>& operand, const TextEncoding& text) {
  if (!operand) return std::nullopt;
  // A blank is taken straight from the encoding, without going through the conversion below.
  if (operand->text && operand->byte == " ") return text.blank();
  std::string bytes;
  std::string problem;
  // A character is converted and must come out as exactly one byte; one that encodes to two is
  // refused. An operand not given as text is already the byte itself.
  if (operand->text && (!text.EncodeText(operand->byte, bytes, problem) || bytes.size() != 1)) {
    ThrowAt(operand->place, "the code page has no one byte for '" + operand->byte + "'");
  }
  return static_cast<uint8_t>(operand->text ? bytes[0] : operand->byte[0]);
}

// An OUTFIL's reformat: its BUILD, or for VB records, VTOF and FTOV the reformat of
// variable_reformat.h.
void PlanOutfilBuild(const OutfilStatement& outfil, const JobPlan& plan, PlannedOutfil& planned) {
  using Conversion = OutfilStatement::Conversion;
  const TextPlace& place = outfil.place;
  // The conflicts are refused first, so that the code below meets only combinations that make
  // sense: VTOF implies VB input, FTOV implies fixed-length input, and VLTRIM= implies VB records
  // on one side or the other.
  if (outfil.conversion == Conversion::ToFixed && !plan.variableRecords) {
    ThrowAt(place, "VTOF (CONVERT) takes VB records (--record-format VB)");
  }
  if (outfil.conversion == Conversion::ToVariable && plan.variableRecords) {
    ThrowAt(place, "FTOV takes fixed-length records; these are VB records already");
  }
  if (outfil.fill && !plan.variableRecords) {
    ThrowAt(outfil.fill->place,
            "VLFILL= fills fields that VB records do not wholly hold; "
            "these records are fixed-length");
  }
  if (outfil.trim && !plan.variableRecords && outfil.conversion != Conversion::ToVariable) {
    ThrowAt(outfil.trim->place, "VLTRIM= trims VB records: give FTOV or VB input records");
  }
  // Fixed-length records that stay fixed-length use the simpler RecordBuild, or nothing at all
  // without BUILD.
  if (!plan.variableRecords && outfil.conversion == Conversion::None) {
    if (outfil.build) {
      RefuseToEnd(*outfil.build, OnlyVariable);
      planned.build.emplace(*outfil.build, plan.outputLength, OutputRecord, *plan.text);
    }
    return;
  }
  // VB records get a reformat only for BUILD, VLTRIM= or a conversion; VLFILL= alone does not ask
  // for one.
  if (!outfil.build && !outfil.trim && outfil.conversion == Conversion::None) return;
  planned.variableBuild.emplace(
      outfil.build ? &*outfil.build : nullptr, plan.outputLength, outfil.conversion, OutputRecord,
      *plan.text, ByteOf(outfil.fill, *plan.text), ByteOf(outfil.trim, *plan.text), place);
}

// The paths of the OUTFILs from --output NAME=PATH; every name on both sides. SORTOUT
// is -o (standard output without it) unless --output names it.
void PlanOutfils(const JobStatements& statements, const JobOptions& options, JobPlan& plan) {
  // Shared by all OUTFILs, so a name repeated within one statement or across two is refused. It
  // also serves the reverse check at the end.
  std::set<std::string> used;
  const std::string standardOutput = "-";
  for (const OutfilStatement& outfil : statements.outfils) {
    PlannedOutfil planned;
    for (const std::string& name : outfil.names) {
      const std::string* path = nullptr;
      // The search runs to the end, so if a name occurs twice among the options the later path is
      // taken.
      for (const auto& [outputName, outputPath] : options.namedOutputs) {
        if (outputName == name) path = &outputPath;
      }
      // SORTOUT needs no --output: it falls back to -o and then to standard output. Naming it both
      // ways is refused, since neither path has precedence.
      if (name == MainOutputName) {
        if (path != nullptr && options.output) {
          throw JobConflict("-o and --output SORTOUT=" + *path +
                            " both say where SORTOUT goes; give one of them");
        }
        if (path == nullptr) path = options.output ? &*options.output : &standardOutput;
      }
      if (path == nullptr) {
        ThrowAt(outfil.place, "the output " + name + " needs --output " + name + "=PATH");
      }
      if (!used.insert(name).second)
        ThrowAt(outfil.place, "the output " + name + " is named twice");
      planned.names.push_back(name);
      planned.paths.push_back(*path);
    }
    // An OUTFIL's condition is laid over the record after OUTREC, so its positions do not refer to
    // what its own BUILD makes.
    if (outfil.select) {
      planned.selection.emplace(Selection{
          RecordCondition(outfil.select->condition, plan.outputLength, OutputRecord, *plan.text),
          outfil.select->omit});
    }
    PlanOutfilBuild(outfil, plan, planned);
    if (plan.variableRecords && (outfil.report || outfil.trailerUpdate)) {
      ThrowAt(outfil.place, "reports and IFTRAIL take fixed-length records (--record-format F)");
    }
    if (outfil.report) {
      // The layout takes two lengths: the record as it reaches the OUTFIL, and the line after
      // BUILD. If OUTREC leaves 80 bytes and BUILD makes 120, these are 80 and 120. This is why
      // PlanOutfilBuild must run first.
      const size_t lineLength = planned.build ? planned.build->outputLength() : plan.outputLength;
      planned.report = std::make_shared<const ReportLayout>(*outfil.report, plan.outputLength,
                                                            lineLength, *plan.text);
    }
    if (outfil.trailerUpdate) {
      const size_t written = planned.build ? planned.build->outputLength() : plan.outputLength;
      planned.trailerUpdate = std::make_shared<const TrailerLayout>(
          *outfil.trailerUpdate, plan.outputLength, written, *plan.text);
    }
    planned.emptyOutfil = outfil.emptyOutfil;
    planned.save = outfil.save;
    planned.range = outfil.range;
    planned.split = outfil.split;
    plan.outfils.push_back(std::move(planned));
  }
  // The reverse check: an --output that no OUTFIL uses is an error rather than being ignored.
  // SORTXSUM is exempt only when SUM asks for XSUM.
  for (const auto& [name, path] : options.namedOutputs) {
    if (name == XsumOutput && statements.sum && statements.sum->xsum) continue;
    if (used.count(name) == 0) {
      throw JobConflict("--output " + name + "=" + path + " names no OUTFIL FNAMES");
    }
  }
}

// Throws only if both forms are present. The place is evaluated before the call, so callers pass
// an empty TextPlace when there is no statement.
template <typename T>
void NotBoth(bool option, const std::optional<T>& statement, const TextPlace& place,
             const char* optionName) {
  if (option && statement) {
    ThrowAt(place, std::string(optionName) + " and this statement say the same; give one of them");
  }
}

}  // namespace

void CheckStatementMemory(size_t textBytes, size_t memoryLimit, bool memoryOption) {
  constexpr size_t MiB = size_t{1} << 20;
  // Dividing first keeps the product from wrapping round to a small number that would pass the
  // test below; a product too large is held at SIZE_MAX.
  const size_t needed = textBytes > SIZE_MAX / StatementBytesPerTextByte
                            ? SIZE_MAX
                            : textBytes * StatementBytesPerTextByte;
  // Statements may use half of the memory limit, but never less than the floor, so a small limit
  // does not refuse short statements.
  if (needed > std::max(memoryLimit / 2, StatementMemoryFloor)) {
    const std::string limit = memoryLimit >= MiB ? std::to_string(memoryLimit / MiB) + " MiB"
                                                 : std::to_string(memoryLimit) + " bytes";
    throw JobConflict(
        "the control statements (" + std::to_string(textBytes) + " bytes) would take about " +
        std::to_string((needed + MiB - 1) / MiB) +
        " MiB while they are read, more than half of the memory limit of " + limit + "; give " +
        (memoryOption ? "a larger --memory or shorter statements" : "shorter statements"));
  }
}

JobPlan PlanJob(const JobStatements& parsed, const JobOptions& options) {
  // Works on a separate set of statements in the records' character set, leaving the caller's as
  // parsed. This comes before any condition or build is made from them.
  JobStatements statements = InCharset(parsed, *options.text);
  UseAlternateSequence(statements);
  JobPlan plan;
  plan.text = options.text;
  plan.inputLength = options.recordLength;

  NotBoth(options.skip.has_value(), statements.skipRecords,
          statements.skipRecords ? statements.skipRecords->place : TextPlace(), "--skip");
  NotBoth(options.stopAfter.has_value(), statements.stopAfter,
          statements.stopAfter ? statements.stopAfter->place : TextPlace(), "--stop-after");
  NotBoth(options.unique, statements.sum, statements.sum ? statements.sum->place : TextPlace(),
          "--unique");
  // NotBoth has ruled out two sources, so this picks the one that was given; with neither, no
  // records are skipped.
  plan.skip = statements.skipRecords ? statements.skipRecords->value : options.skip.value_or(0);
  if (statements.stopAfter) {
    plan.stopAfter = statements.stopAfter->value;
  } else {
    plan.stopAfter = options.stopAfter;
  }

  // Selection comes before INREC, so its positions are those of the input record.
  if (statements.select) {
    plan.selection.emplace(Selection{
        RecordCondition(statements.select->condition, plan.inputLength, InputRecord, *plan.text),
        statements.select->omit});
  }
  plan.sortLength = plan.inputLength;
  // Must be set before the first PlanReformat, which reads it from the plan, as it does plan.text.
  plan.variableRecords = options.variableRecords;
  if (statements.inrec) {
    plan.sortLength = PlanReformat(*statements.inrec, plan.inputLength, InputRecord, plan,
                                   plan.inrec, plan.variableInrec);
  }
  // Starts equal to sortLength, and PlanOrdering raises it only when keys are staged.
  plan.sortedLength = plan.sortLength;
  PlanOrdering(statements, options, plan);

  // --unique is planned as a sum without fields: records with equal keys are reduced to one and
  // nothing is added up.
  if (statements.sum || options.unique) {
    if (plan.ordering == Ordering::Copy) {
      if (statements.sum) ThrowAt(statements.sum->place, "SUM needs SORT or MERGE, not a copy");
      throw JobConflict("--unique needs keys to sort or merge by, not a copy");
    }
    // The sum is given sortLength, without the staged copies, so staged keys pass through OnFields
    // first instead of being used as they stand.
    plan.sum.emplace(statements.sum ? statements.sum->fields : std::vector<FieldRef>(),
                     plan.stagedKeys ? plan.stagedKeys->OnFields(plan.keys) : plan.keys,
                     plan.sortLength);
    for (const FieldRef& field :
         statements.sum ? statements.sum->fields : std::vector<FieldRef>{}) {
      // A total written into the descriptor word would misstate the record's length.
      if (plan.variableRecords && field.position < DescriptorBytes) {
        ThrowAt(field.place,
                "a sum field of VB records lies after bytes 1-4, the record descriptor word");
      }
    }
  }
  if (options.duplicates && !plan.sum) {
    throw JobConflict("--duplicates needs --unique or a SUM statement");
  }
  plan.duplicates = options.duplicates;
  // XSUM and --duplicates share plan.duplicates, so only one of them may name the destination. For
  // XSUM the path comes from --output SORTXSUM, which is required.
  if (statements.sum && statements.sum->xsum) {
    if (options.duplicates) {
      ThrowAt(statements.sum->place,
              "XSUM and --duplicates both name where the dropped records go");
    }
    for (const auto& [name, path] : options.namedOutputs) {
      if (name == XsumOutput) plan.duplicates = path;
    }
    if (!plan.duplicates) {
      ThrowAt(statements.sum->place, "XSUM needs --output SORTXSUM=PATH for the dropped records");
    }
  }

  // OUTREC starts from sortLength rather than sortedLength, since its fields address the record
  // and not the copies made for staged keys.
  plan.outputLength = plan.sortLength;
  if (statements.outrec) {
    plan.outputLength = PlanReformat(*statements.outrec, plan.sortLength, SortRecord, plan,
                                     plan.outrec, plan.variableOutrec);
  }
  // Has to follow OUTREC, because every OUTFIL is measured against plan.outputLength.
  PlanOutfils(statements, options, plan);
  plan.emptyOutfil = statements.emptyOutfil;
  // OUTFILs name where the records go; standard output gets a copy only when -o asks,
  // and none when an OUTFIL writes SORTOUT (which is -o) itself.
  bool outfilWritesMain = false;
  for (const OutfilStatement& outfil : statements.outfils) {
    for (const std::string& name : outfil.names) outfilWritesMain |= name == MainOutputName;
  }
  if (!outfilWritesMain) plan.output = options.output;
  // Standard output is the default only if nothing else receives the records. An OUTFIL that
  // writes SORTOUT makes the list non-empty, so it never gets a second copy this way.
  if (!plan.output && plan.outfils.empty()) plan.output = "-";

  return plan;
}

}  // namespace fixrec::batch
