/*
 * Parses the date parts of control statements and gives a job's fields their century window. The
 * parsers share the token index next: each one reads from it and leaves it after what it has used,
 * so the caller can go on from there. DateConversionOperands tries DATEDIFF, then date arithmetic,
 * then a target form, and expects the conversion's own field to be filled in already. Errors are
 * thrown as StatementError at the token concerned. ApplyCenturyWindow works on the parsed
 * statements, so fields added after it runs would miss the window.
 */
#include "batch/date_statements.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

#include "batch/reformat/job_clock.h"

namespace fixrec::batch {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The token at i, or the text's last (its End) past it.
const Token& At(const std::vector<Token>& tokens, size_t i) {
  // Lookahead such as next + 2 can therefore go past the end without a check. The list must hold
  // at least one token, or size() - 1 wraps.
  return tokens[std::min(i, tokens.size() - 1)];
}

// Only the token is folded to upper case, so name has to be passed in capitals.
bool IsName(const Token& token, std::string_view name) {
  return token.kind == TokenKind::Name && Upper(token.text) == name;
}

// A failure of the job clock is rethrown with the place of the token that needed the date, so the
// message points into the control text.
CalendarTime Now(const TextPlace& place) {
  try {
    return JobNow();
  } catch (const std::runtime_error& error) {
    ThrowAt(place, error.what());
  }
}

// Reads the tokens of the text between '(' at tokens[next] and its ')' as written (a
// separator may be any character); moves next past the ')'.
std::string ParenthesizedText(const std::vector<Token>& tokens, size_t& next) {
  // Kept because errors are reported at the opening parenthesis, not where the text ran out.
  const TextPlace open = At(tokens, next).place;
  ++next;
  std::string text;
  for (; At(tokens, next).kind != TokenKind::Close; ++next) {
    const Token& token = At(tokens, next);
    switch (token.kind) {
      // End must throw, since At keeps returning it and the loop would not finish. A nested '(' is
      // refused too, so neither parenthesis can be a separator unless it is quoted.
      case TokenKind::LineEnd:
      case TokenKind::End:
      case TokenKind::Open:
        ThrowAt(open, "this '(' is not closed where expected");
      case TokenKind::Comma:
        text += ',';
        break;
      case TokenKind::Equals:
        text += '=';
        break;
      case TokenKind::Colon:
        text += ':';
        break;
      default:
        // Joining the pieces makes the token borders irrelevant: DM4 and / give "DM4/". Blanks
        // between tokens are lost, and a quoted constant adds its characters without the quotes.
        text += token.text;
    }
  }
  ++next;
  return text;
}

[[noreturn]] void FailAt(const Token& token, const std::string& expected) {
  ThrowAt(token.place, expected + ", found " + DescribeToken(token));
}

// Yxx ['(' s ')'] after TOJUL= or TOGREG=, with '(' ')' around it allowed.
void TargetFormat(const std::vector<Token>& tokens, size_t& next, DateConversion& conversion) {
  // Tells the outer parenthesis of (Y4T(/)) from that of a separator, which can only follow the
  // format name.
  const bool wrapped =
      At(tokens, next).kind == TokenKind::Open && At(tokens, next + 1).kind == TokenKind::Name;
  if (wrapped) ++next;
  const Token& name = At(tokens, next);
  const bool julian = conversion.kind == DateConversion::Kind::Julian;
  const char* allowed = julian ? "Y2T, Y2W, Y2U, Y2X, Y4T, Y4W, Y4U or Y4X"
                               : "Y2T, Y2W, Y2V, Y2Y, Y4T, Y4W, Y4V or Y4Y";
  const auto format = name.kind == TokenKind::Name ? ParseDateFormat(name.text) : std::nullopt;
  const std::string_view shown = format ? DateFormatName(*format) : "";
  // T and W suit both kinds, as their digit count follows from the length. Of the packed formats,
  // U and X hold an odd count of digits and fit Julian dates, V and Y an even one for Gregorian
  // dates. The year-only formats are excluded; testing format first keeps shown[2] from indexing
  // an empty name.
  const bool fits =
      format && shown[2] != 'C' && shown[2] != 'Z' && shown[2] != 'S' && shown[2] != 'P' &&
      shown[2] != 'D' && shown[2] != 'B' &&
      (julian ? shown[2] != 'V' && shown[2] != 'Y' : shown[2] != 'U' && shown[2] != 'X');
  if (!fits) FailAt(name, std::string("expected a date format ") + allowed);
  conversion.to = *format;
  ++next;
  if (At(tokens, next).kind == TokenKind::Open) {
    // Saved before ParenthesizedText moves next past the separator, so both errors below can point
    // at its '('.
    const TextPlace at = At(tokens, next).place;
    const std::string separator = ParenthesizedText(tokens, next);
    if (IsPackedDate(*format)) ThrowAt(at, "a packed date takes no separator");
    // An empty pair of parentheses fails the size test; a blank can only get here as a quoted
    // constant.
    if (separator.size() != 1 || separator == " ") {
      ThrowAt(at, "expected one separator character in (s), not a blank");
    }
    conversion.separator = separator;
  }
  if (wrapped) {
    if (At(tokens, next).kind != TokenKind::Close) FailAt(At(tokens, next), "expected ')'");
    ++next;
  }
}

// The position in this list, SUN = 0 to SAT = 6, is what DateShift stores as the amount for NEXTD
// and PREVD.
constexpr std::string_view WeekdayAbbreviations[] = {"SUN", "MON", "TUE", "WED",
                                                     "THU", "FRI", "SAT"};

// ',' (ADDDAYS | ADDMONS | ADDYEARS | SUBDAYS | SUBMONS | SUBYEARS) ',' (+|-)n
// | ',' (NEXTDday | PREVDday | LASTDAYW | LASTDAYM | LASTDAYQ | LASTDAYY): sets the
// conversion's shift and moves next past it; false (next kept) when none stands there.
bool DateShift(const std::vector<Token>& tokens, size_t& next, DateConversion& conversion) {
  using Shift = DateConversion::Shift;
  // Looks past the comma without moving next, because the same comma may introduce TOJUL= or
  // another operand that the caller must still see.
  const Token& name = At(tokens, next + 1);
  if (At(tokens, next).kind != TokenKind::Comma || name.kind != TokenKind::Name) return false;
  const std::string upper = Upper(name.text);
  // ADD and SUB words share a shift; the sign of the amount tells them apart.
  static constexpr std::pair<std::string_view, Shift> Counted[] = {
      {"ADDDAYS", Shift::Days},   {"SUBDAYS", Shift::Days},   {"ADDMONS", Shift::Months},
      {"SUBMONS", Shift::Months}, {"ADDYEARS", Shift::Years}, {"SUBYEARS", Shift::Years}};
  for (const auto& [word, shift] : Counted) {
    if (upper != word) continue;
    // Past the comma and the word, which leaves next at the comma before the count.
    next += 2;
    if (At(tokens, next).kind != TokenKind::Comma) FailAt(At(tokens, next), "expected ','");
    const Token& count = At(tokens, ++next);
    // a count of at most seven digits, signed or not
    const bool sign = !count.text.empty() && (count.text[0] == '+' || count.text[0] == '-');
    // "+30" has two digits. The limit of seven keeps the value within 9999999, so stoll below
    // cannot overflow.
    const size_t digits = count.text.size() - (sign ? 1 : 0);
    if (count.kind != TokenKind::Number || digits < 1 || digits > 7 ||
        count.text.find_first_not_of("0123456789", sign ? 1 : 0) != std::string::npos) {
      FailAt(count, "expected a number of days, months or years such as +30");
    }
    ++next;
    conversion.shift = shift;
    // SUBMONS,3 gives -3, and SUBDAYS,-5 gives +5 because the written sign is kept and then
    // reversed.
    conversion.amount = std::stoll(count.text) * (upper[0] == 'S' ? -1 : 1);
    return true;
  }
  static constexpr std::pair<std::string_view, Shift> Ends[] = {{"LASTDAYW", Shift::LastOfWeek},
                                                                {"LASTDAYM", Shift::LastOfMonth},
                                                                {"LASTDAYQ", Shift::LastOfQuarter},
                                                                {"LASTDAYY", Shift::LastOfYear}};
  for (const auto& [word, shift] : Ends) {
    if (upper != word) continue;
    next += 2;
    conversion.shift = shift;
    return true;
  }
  // Five letters of prefix and three of the day: NEXTDFRI leaves FRI, which is stored as 5. Once
  // the prefix and length match, an unknown day is an error rather than a word left to the caller.
  if (upper.size() == 8 && (upper.rfind("NEXTD", 0) == 0 || upper.rfind("PREVD", 0) == 0)) {
    for (size_t day = 0; day < 7; ++day) {
      if (upper.substr(5) != WeekdayAbbreviations[day]) continue;
      next += 2;
      conversion.shift = upper[0] == 'N' ? Shift::NextWeekday : Shift::PreviousWeekday;
      conversion.amount = static_cast<int64_t>(day);
      return true;
    }
    FailAt(name, "expected a day SUN, MON, TUE, WED, THU, FRI or SAT after NEXTD or PREVD");
  }
  return false;
}

}  // namespace

// Expects next to be at the constant. The count of digits is not compared with any field here.
Operand DateConstant(const std::vector<Token>& tokens, size_t& next) {
  const Token& token = At(tokens, next++);
  Operand operand;
  operand.kind = Operand::Kind::Date;
  operand.place = token.place;
  const std::string text = Upper(token.text);
  if (text == "DATE1" || text == "DATE2" || text == "DATE3") {
    int64_t offset = 0;
    const Token& after = At(tokens, next);
    // Only a signed number is an offset; an unsigned one is left for the caller.
    if (after.kind == TokenKind::Number && (after.text[0] == '+' || after.text[0] == '-')) {
      // Five characters are the sign and four digits.
      if (after.text.size() > 5) ThrowAt(after.place, "expected an offset of at most 9999");
      offset = std::stoll(after.text);
      ++next;
    }
    const CalendarTime now = Now(token.place);
    // The offset counts months for DATE2 and days for the other two, so DATE2+1 is next month.
    const CalendarTime date = text == "DATE2" ? AddMonths(now, offset) : AddDays(now, offset);
    // The year comes first with four digits, then month and day for DATE1, the month for DATE2 or
    // the day of the year for DATE3. For 5 March 2024 the day of the year is 31 + 29 + 5 = 65.
    operand.bytes = ZeroFilled(date.year, 4);
    if (text == "DATE1") operand.bytes += ZeroFilled(date.month, 2) + ZeroFilled(date.day, 2);
    if (text == "DATE2") operand.bytes += ZeroFilled(date.month, 2);
    if (text == "DATE3") operand.bytes += ZeroFilled(date.dayOfYear, 3);
    // Set only for DATE1 to DATE3; a constant written in digits leaves value as Operand
    // initializes it.
    operand.value = 1;
    return operand;
  }
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    ThrowAt(token.place, "expected a date constant Y'digits', Y'DATE1', Y'DATE2' or Y'DATE3'");
  }
  operand.bytes = text;
  return operand;
}

void DateConversionOperands(const std::vector<Token>& tokens, size_t& next,
                            DateConversion& conversion) {
  // Tested first because DateShift does not know the word: a field with a two-digit year would
  // otherwise be taken as a plain widening and the comma left behind.
  if (At(tokens, next).kind == TokenKind::Comma && IsName(At(tokens, next + 1), "DATEDIFF")) {
    // ',' DATEDIFF ',' p ',' m ',' Yxx: the other date field
    next += 2;
    FieldRef& other = conversion.other;
    // Expects next at a comma and leaves it after the number, so two calls in a row read p and
    // then m. Signs and zero are refused, and the limit of five characters is tested before stoul,
    // which therefore cannot overflow.
    const auto number = [&](const char* what) {
      if (At(tokens, next).kind != TokenKind::Comma) FailAt(At(tokens, next), "expected ','");
      const Token& token = At(tokens, ++next);
      if (token.kind != TokenKind::Number || token.text.size() > 5 ||
          token.text.find_first_not_of("0123456789") != std::string::npos ||
          std::stoul(token.text) == 0) {
        FailAt(token, std::string("expected ") + what);
      }
      ++next;
      return static_cast<size_t>(std::stoul(token.text));
    };
    // Taken before number() moves next; the token after the comma is the position.
    other.place = At(tokens, next + 1).place;
    // Positions are written from 1 and stored from 0, so 5 becomes 4. Since number() refuses zero,
    // the subtraction cannot wrap.
    other.position = number("the position of the date field DATEDIFF counts from") - 1;
    other.length = number("the length of that date field");
    if (At(tokens, next).kind != TokenKind::Comma) FailAt(At(tokens, next), "expected ','");
    const Token& format = At(tokens, ++next);
    const auto date = format.kind == TokenKind::Name ? ParseDateFormat(format.text) : std::nullopt;
    if (!date) FailAt(format, "expected the date format of that field (Y2T, Y4T, ...)");
    ++next;
    other.date = *date;
    conversion.kind = DateConversion::Kind::Difference;
    return;
  }
  // Must run before the lookahead below, as it moves next past the arithmetic and a TOJUL= or
  // TOGREG= may follow.
  const bool shifted = DateShift(tokens, next, conversion);
  const Token& name = At(tokens, next + 1);
  // Comma, known word and '=' are all required, so a comma that starts the next item of a list is
  // not mistaken for a conversion.
  const bool converted = At(tokens, next).kind == TokenKind::Comma &&
                         At(tokens, next + 2).kind == TokenKind::Equals &&
                         (IsName(name, "TOJUL") || IsName(name, "TOGREG") ||
                          IsName(name, "WEEKDAY") || IsName(name, "DT") || IsName(name, "DTNS"));
  if (shifted && !converted) {
    // the new date in the field's own form: a Julian date stays Julian, a Gregorian one
    // Gregorian (a field that holds no full date is refused where the item is compiled)
    std::string problem;
    // Three bytes of Y2U hold three other digits and stay Julian; any other count, or a length
    // that does not fit, gives Gregorian here.
    const auto digits = NonYearDigits(conversion.field.date, conversion.field.length, problem);
    conversion.kind =
        digits && *digits == 3 ? DateConversion::Kind::Julian : DateConversion::Kind::Gregorian;
    conversion.to = conversion.field.date;
    return;
  }
  if (shifted && !IsName(name, "TOJUL") && !IsName(name, "TOGREG")) {
    FailAt(name, "expected TOJUL= or TOGREG= (or nothing) after date arithmetic");
  }
  if (!converted) {
    // p,m,Y2x alone: the date with its year widened to four digits.
    if (!HasTwoDigitYear(conversion.field.date)) {
      FailAt(At(tokens, next),
             "expected ',' and TOJUL=, TOGREG=, WEEKDAY=, DT= or DTNS= after a date field");
    }
    // Nothing is consumed in this case, so a following comma still belongs to the caller.
    conversion.kind = DateConversion::Kind::Widen;
    return;
  }
  // Skips the comma, the word and the '='.
  next += 3;
  if (IsName(name, "TOJUL") || IsName(name, "TOGREG")) {
    // The kind has to be set before the call, because TargetFormat reads it to choose the formats
    // it allows.
    conversion.kind =
        IsName(name, "TOJUL") ? DateConversion::Kind::Julian : DateConversion::Kind::Gregorian;
    TargetFormat(tokens, next, conversion);
  } else if (IsName(name, "WEEKDAY")) {
    conversion.kind = DateConversion::Kind::Weekday;
    const Token& form = At(tokens, next);
    if (IsName(form, "CHAR3")) {
      conversion.weekday = DateConversion::Weekday::Char3;
    } else if (IsName(form, "CHAR9")) {
      conversion.weekday = DateConversion::Weekday::Char9;
    } else if (IsName(form, "DIGIT1")) {
      conversion.weekday = DateConversion::Weekday::Digit1;
    } else {
      FailAt(form, "expected CHAR3, CHAR9 or DIGIT1");
    }
    ++next;
  } else if (IsName(name, "DT") || IsName(name, "DTNS")) {
    conversion.kind = DateConversion::Kind::Ordered;
    // DT takes a fourth character as separator, DTNS none: (DM4/) gives order DM4 and separator
    // "/".
    const bool separated = IsName(name, "DT");
    if (At(tokens, next).kind != TokenKind::Open) FailAt(At(tokens, next), "expected '('");
    const TextPlace at = At(tokens, next).place;
    const std::string form = Upper(ParenthesizedText(tokens, next));
    conversion.order = form.substr(0, 3);
    // The size is tested first, so form[3] is read only when it exists.
    if (form.size() != (separated ? 4u : 3u) || !IsDateOrder(conversion.order) ||
        (separated && form[3] == ' ')) {
      ThrowAt(at, separated ? "expected a date form such as (DM4/) or (4MD-)"
                            : "expected a date form such as (4MD) or (DMY)");
    }
    if (separated) conversion.separator = form.substr(3);
  } else {
    FailAt(name, "expected TOJUL=, TOGREG=, WEEKDAY=, DT= or DTNS= after a date field");
  }
}

namespace {

// Sets both sides whether or not they are dates, then descends into nested conditions so that
// every level gets the same window.
void WindowCondition(Condition& condition, int start) {
  condition.left.centuryStart = start;
  condition.right.field.centuryStart = start;
  for (Condition& operand : condition.operands) WindowCondition(operand, start);
}

void WindowItems(BuildList& items, int start) {
  for (BuildItem& item : items) {
    item.date.field.centuryStart = start;
    // The second field of DATEDIFF needs the window as well, or its two-digit years could land in
    // another century than the first field's.
    item.date.other.centuryStart = start;
  }
}

// Covers the plain item list and the clauses, each with its own condition and items; an absent
// statement is skipped.
void WindowBuild(std::optional<BuildStatement>& build, int start) {
  if (!build) return;
  if (build->reformat) WindowItems(build->reformat->items, start);
  for (IfThenClause& clause : build->clauses) {
    WindowCondition(clause.condition, start);
    WindowItems(clause.reformat.items, start);
  }
}

}  // namespace

void ApplyCenturyWindow(JobStatements& job) {
  // The same start as CENTWIN=0, used when the option is not given.
  int start = 1900;
  if (job.centuryWindow) {
    const uint64_t value = job.centuryWindow->value;
    // The clock is read only for a sliding window, so a fixed one cannot fail for want of a date.
    // For other values the 0 is not used by CenturyStart.
    const int year = value >= 1 && value <= 100 ? Now(job.centuryWindow->place).year : 0;
    const auto window = CenturyStart(value, year);
    // Values from 101 to 999 and above 3000 end here.
    if (!window) {
      ThrowAt(job.centuryWindow->place,
              "CENTWIN takes 0, a sliding window of 1 to 100 years or a first year from 1000 to "
              "3000, not " +
                  std::to_string(value));
    }
    start = *window;
  }
  if (job.select) WindowCondition(job.select->condition, start);
  if (job.order) {
    for (SortField& key : job.order->fields) key.field.centuryStart = start;
  }
  WindowBuild(job.inrec, start);
  WindowBuild(job.outrec, start);
  // Each OUTFIL has its own selection and build, apart from those of the job.
  for (OutfilStatement& outfil : job.outfils) {
    if (outfil.select) WindowCondition(outfil.select->condition, start);
    WindowBuild(outfil.build, start);
  }
}

}  // namespace fixrec::batch
