"""Dates in date formats, modelled from the dialect's documented tables (not from the
program): which field forms each format names, the century window of CENTWIN, the
ascending order of special indicators and dates, Y'...' constants, and the conversions
TOJUL=, TOGREG=, WEEKDAY=, DT= and DTNS=."""

import datetime

from job_model import ModelError

# format: (year digits, where the year stands, how the bytes hold the digits, lengths)
#   "chars": one character digit per byte; "packed": digits and a sign nibble, with a
#   leading nibble that does not count when the digits are even; "yearP": X'xyys';
#   "yearD": X'yy'; "byte": a binary byte whose value modulo 100 is the year.
FORMATS = {
    "Y2T": (2, "first", "chars", (3, 4, 5, 6)), "Y2W": (2, "last", "chars", (3, 4, 5, 6)),
    "Y2U": (2, "first", "packed", (2, 3)), "Y2X": (2, "last", "packed", (2, 3)),
    "Y2V": (2, "first", "packed", (3, 4)), "Y2Y": (2, "last", "packed", (3, 4)),
    "Y2C": (2, "alone", "chars", (2,)), "Y2Z": (2, "alone", "chars", (2,)),
    "Y2S": (2, "alone", "chars", (2,)), "Y2P": (2, "alone", "yearP", (2,)),
    "Y2D": (2, "alone", "yearD", (1,)), "Y2B": (2, "alone", "byte", (1,)),
    "Y4T": (4, "first", "chars", (4, 5, 6, 7, 8)), "Y4W": (4, "last", "chars", (4, 5, 6, 7, 8)),
    "Y4U": (4, "first", "packed", (4,)), "Y4X": (4, "last", "packed", (4,)),
    "Y4V": (4, "first", "packed", (5,)), "Y4Y": (4, "last", "packed", (5,)),
}

# Order of the special indicators around the dates (the dialect's ascending order).
BINARY_ZEROS, BLANKS, ZEROS, DATE, NINES, BINARY_ONES = range(6)


class Window:
    """OPTION CENTWIN='s window, filled in once the whole job is read."""

    def __init__(self):
        self.start = 1900

    def set(self, value, this_year):
        if value == 0:
            self.start = 1900
        elif 1 <= value <= 100:
            self.start = this_year - value
        elif 1000 <= value <= 3000:
            self.start = value
        else:
            raise ModelError("no such century window")

    def year(self, yy):
        # the year of [start, start + 99] that ends in yy
        return self.start + (yy - self.start) % 100


def digit_count(fmt, length):
    """The digits of a field: the year's and the rest's."""
    _years, _where, form, lengths = FORMATS[fmt]
    if length not in lengths:
        raise ModelError("%s takes lengths %s" % (fmt, lengths))
    if form == "chars":
        return length
    if form == "packed":
        nibbles = 2 * length - 1  # without the sign
        return nibbles if fmt[2] in "UX" else nibbles - 1
    return 2


def _digits(fmt, data, charset):
    _years, _where, form, _ = FORMATS[fmt]
    if form == "byte":
        return "%02d" % (data[0] % 100)
    if form == "yearD":
        nibbles = [data[0] >> 4, data[0] & 15]
    elif form == "yearP":
        nibbles = [data[0] & 15, data[1] >> 4]
    elif form == "packed":
        nibbles = [n for b in data for n in (b >> 4, b & 15)][:-1]
        if fmt[2] in "VY":
            nibbles = nibbles[1:]
    else:
        digits = charset.text("0123456789")
        if not all(b in digits for b in data):
            raise ModelError("no date")
        return "".join(str(digits.index(b)) for b in data)
    if any(n > 9 for n in nibbles):
        raise ModelError("no date")
    return "".join(str(n) for n in nibbles)


def key(fmt, data, window, charset):
    """(rank, year, rest) of a field in the dialect's ascending order."""
    years, where, form, _ = FORMATS[fmt]
    marked = data[:1] if fmt == "Y2S" else data
    if form == "chars" and (where != "alone" or fmt == "Y2S"):
        for byte, rank in ((0x00, BINARY_ZEROS), (charset.blank[0], BLANKS), (0xFF, BINARY_ONES)):
            if all(b == byte for b in marked):
                return (rank, 0, 0)
    digits = _digits(fmt, data, charset)
    if where == "alone":
        return (DATE, window.year(int(digits)), 0)
    return digits_key(digits, years, where, window)


def digits_key(digits, years, where, window):
    if set(digits) == {"0"}:
        return (ZEROS, 0, 0)
    if set(digits) == {"9"}:
        return (NINES, 0, 0)
    year, rest = (digits[-years:], digits[:-years]) if where == "last" else (digits[:years], digits[years:])
    year = window.year(int(year)) if years == 2 else int(year)
    return (DATE, year, int(rest or 0))


def others(fmt, length):
    return digit_count(fmt, length) - FORMATS[fmt][0]


def constant_key(constant, fmt, length, window, now):
    """A Y'...' constant (digits, or DATE1/2/3 with an offset) for a field of the format."""
    text, offset = constant
    years = FORMATS[fmt][0]
    if text in ("DATE1", "DATE2", "DATE3"):
        if text == "DATE2":
            months = now.year * 12 + now.month - 1 + offset
            text = "%04d%02d" % (months // 12, months % 12 + 1)
        else:
            day = now.date() + datetime.timedelta(days=offset)
            text = day.strftime("%Y%m%d") if text == "DATE1" else "%04d%03d" % (day.year, day.timetuple().tm_yday)
        if years == 2:
            text = text[2:]
    elif not text.isdigit():
        raise ModelError("no date constant")
    if len(text) != years + others(fmt, length):
        raise ModelError("a date constant of the wrong length")
    if others(fmt, length) == 0 and years == 2:
        return (DATE, window.year(int(text)), 0)
    return digits_key(text, years, "first", window)


def compare(a, b):
    return (a > b) - (a < b)


# ---- conversions ---------------------------------------------------------------------------

WEEKDAYS = ["SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"]


def calendar_day(fmt, data, window, charset):
    """A special indicator's rank, or the datetime.date a full-date field holds."""
    rank, year, rest = key(fmt, data, window, charset)
    if rank != DATE:
        return rank
    n = others(fmt, len(data))
    try:
        if n == 3:
            if rest < 1:
                raise ValueError
            day = datetime.date(year, 1, 1) + datetime.timedelta(days=rest - 1)
            if day.year != year:
                raise ValueError
            return day
        if n == 4:
            return datetime.date(year, rest // 100, rest % 100)
    except ValueError:
        raise ModelError("no valid date")
    raise ModelError("not a full date")


def _pack(digits):
    if len(digits) % 2 == 0:
        digits = "0" + digits
    nibbles = [int(c) for c in digits] + [0xC]
    return bytes(nibbles[i] << 4 | nibbles[i + 1] for i in range(0, len(nibbles), 2))


def widened(fmt, length):
    """p,m,Y2x alone: its digits as characters with a four-digit year, special indicators
    kept (Y2S: a marked first byte fills three bytes, the second byte follows)."""
    if FORMATS[fmt][0] != 2:
        raise ModelError("only a two-digit year is widened")
    width = others(fmt, length) + 4

    def write(data, window, charset):
        rank, year, rest = key(fmt, data, window, charset)
        if rank != DATE and fmt == "Y2S":
            return data[:1] * 3 + data[1:2]
        if rank != DATE:
            fill = {BINARY_ZEROS: b"\0", BLANKS: charset.blank, ZEROS: charset.text("0"),
                    NINES: charset.text("9"), BINARY_ONES: b"\xff"}[rank]
            return fill * width
        n = others(fmt, length)
        digits = ("%0*d" % (n, rest)) if n else ""
        shown = digits + "%04d" % year if FORMATS[fmt][1] == "last" else "%04d" % year + digits
        return charset.text(shown)
    return width, write


def conversion(fmt, length, how, value, moved=None):
    """(output length, function(record bytes of the field, window, charset) -> bytes); the
    date first moved by `moved` (a function of shift) when given."""
    if how is None:
        return widened(fmt, length)
    if others(fmt, length) not in (3, 4):
        raise ModelError("not a full date")
    if how in ("TOJUL", "TOGREG"):
        target, sep = value, ""
        if value.startswith("(") and value.endswith(")") and value[1:4].upper() in FORMATS:
            target = value[1:-1]
        if "(" in target:
            target, sep = target[:3], target[4:-1]
            if len(sep) != 1 or sep == " ":
                raise ModelError("one separator")
        target = target.upper()
        julian = how == "TOJUL"
        allowed = "TWUX" if julian else "TWVY"
        if target not in FORMATS or FORMATS[target][1] == "alone" or target[2] not in allowed:
            raise ModelError("no such target")
        packed = FORMATS[target][2] == "packed"
        if packed and sep:
            raise ModelError("a packed date has no separator")
        year = "%04d" if target[1] == "4" else "%02d"
        last = FORMATS[target][1] == "last"

        def text(day):
            y = year % (day.year if target[1] == "4" else day.year % 100)
            if julian:
                parts = ["%03d" % day.timetuple().tm_yday]
            else:
                parts = ["%02d" % day.month, "%02d" % day.day]
            return sep.join(parts + [y] if last else [y] + parts)
        sample = text(datetime.date(2000, 1, 1))
        width = len(_pack(sample)) if packed else len(sample)
    elif how == "WEEKDAY":
        forms = {"CHAR3": 3, "CHAR9": 9, "DIGIT1": 1}
        if value.upper() not in forms:
            raise ModelError("no such weekday form")
        width, packed = forms[value.upper()], False

        def text(day):
            index = (day.weekday() + 1) % 7  # Sunday first
            return str(index + 1) if width == 1 else WEEKDAYS[index][:width].ljust(width)
    else:
        form = value[1:-1].upper()
        order, sep = form[:3], form[3:]
        if sorted(order.replace("4", "Y")) != ["D", "M", "Y"] or len(sep) != (1 if how == "DT" else 0):
            raise ModelError("no such date form")
        packed = False
        names = {"M": lambda d: "%02d" % d.month, "D": lambda d: "%02d" % d.day,
                 "Y": lambda d: "%02d" % (d.year % 100), "4": lambda d: "%04d" % d.year}

        def text(day):
            return sep.join(names[c](day) for c in order)
        width = len(text(datetime.date(2000, 1, 1)))

    def write(data, window, charset):
        day = calendar_day(fmt, data, window, charset)
        if moved is not None and day not in (BINARY_ZEROS, BLANKS, ZEROS, NINES, BINARY_ONES):
            day = moved(day)
        if day in (BINARY_ZEROS, BLANKS, BINARY_ONES):
            fill = {BINARY_ZEROS: b"\0", BLANKS: charset.blank, BINARY_ONES: b"\xff"}[day]
            return fill * width
        shown = text(datetime.date(2000, 1, 1) if day in (ZEROS, NINES) else day)
        if day in (ZEROS, NINES):
            digit = "0" if day == ZEROS else "9"
            shown = digit * width if how == "WEEKDAY" else "".join(digit if c.isdigit() else c for c in shown)
        return _pack(shown) if packed else charset.text(shown)
    return width, write


# ---- system-record dates and times ---------------------------------------------------------

# DTn read a 4-byte packed P'cyyddd' (century 0: 19, 1: 20, 2 or more: 21), TMn a 4-byte
# binary count of hundredths of a second since midnight; each shows as the digits below.
SMF_DIGITS = {"DT1": 8, "DT2": 6, "DT3": 7, "TM1": 6, "TM2": 4, "TM3": 2, "TM4": 8}


def smf_value(fmt, data):
    """The number a DTn or TMn field shows (DT1: yyyymmdd, TM4: hhmmssxx)."""
    if len(data) != 4:
        raise ModelError("a system-record date or time is 4 bytes")
    if fmt.startswith("DT"):
        nibbles = [n for b in data for n in (b >> 4, b & 15)]
        if any(n > 9 for n in nibbles[:7]) or nibbles[7] < 10:
            raise ModelError("no packed date")
        c, yy, ddd = nibbles[1] + 10 * nibbles[0], nibbles[2] * 10 + nibbles[3], int("".join(map(str, nibbles[4:7])))
        year = {0: 1900, 1: 2000}.get(c, 2100) + yy
        day = datetime.date(year, 1, 1) + datetime.timedelta(days=ddd - 1)
        if ddd < 1 or day.year != year:
            raise ModelError("no day of the year")
        return {"DT1": int(day.strftime("%Y%m%d")), "DT2": year * 100 + day.month,
                "DT3": year * 1000 + ddd}[fmt]
    t = int.from_bytes(data, "big")
    if t >= 24 * 3600 * 100:
        raise ModelError("no time of day")
    hh, mm, ss, xx = t // 360000, t // 6000 % 60, t // 100 % 60, t % 100
    return {"TM1": hh * 10000 + mm * 100 + ss, "TM2": hh * 100 + mm, "TM3": hh,
            "TM4": ((hh * 100 + mm) * 100 + ss) * 100 + xx}[fmt]


# ---- date arithmetic -----------------------------------------------------------------------

DAY_NAMES = ["SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"]


def _month_end(year, month):
    following = datetime.date(year + month // 12, month % 12 + 1, 1)
    return (following - datetime.timedelta(days=1)).day


def _months_later(day, months):
    index = day.year * 12 + day.month - 1 + months
    year, month = index // 12, index % 12 + 1
    if not 1 <= year <= 9999:
        raise ModelError("out of the years 1 to 9999")
    return datetime.date(year, month, min(day.day, _month_end(year, month)))


def shift(word, amount):
    """The function ADDDAYS, SUBMONS, NEXTDFRI, LASTDAYQ... makes of a datetime.date; the
    months and years keep the day of the month where the month has it, else its last day;
    the week runs from Sunday to Saturday; next and previous days are strictly after and
    before."""
    word = word.upper()
    sign = -1 if word.startswith("SUB") else 1

    def sunday_index(day):
        return (day.weekday() + 1) % 7

    def days(day, n):
        try:
            return day + datetime.timedelta(days=n)
        except OverflowError:
            raise ModelError("out of the years 1 to 9999")
    if word in ("ADDDAYS", "SUBDAYS"):
        return lambda day: days(day, sign * amount)
    if word in ("ADDMONS", "SUBMONS"):
        return lambda day: _months_later(day, sign * amount)
    if word in ("ADDYEARS", "SUBYEARS"):
        return lambda day: _months_later(day, 12 * sign * amount)
    if word[:5] in ("NEXTD", "PREVD") and word[5:] in DAY_NAMES:
        target = DAY_NAMES.index(word[5:])
        if word.startswith("NEXTD"):
            return lambda day: days(day, (target - sunday_index(day) - 1) % 7 + 1)
        return lambda day: days(day, -((sunday_index(day) - target - 1) % 7 + 1))
    if word == "LASTDAYW":
        return lambda day: days(day, 6 - sunday_index(day))
    if word == "LASTDAYM":
        return lambda day: day.replace(day=_month_end(day.year, day.month))
    if word == "LASTDAYQ":
        def quarter(day):
            month = (day.month + 2) // 3 * 3
            return datetime.date(day.year, month, _month_end(day.year, month))
        return quarter
    if word == "LASTDAYY":
        return lambda day: datetime.date(day.year, 12, 31)
    raise ModelError("no such date arithmetic")


COUNTED = ("ADDDAYS", "SUBDAYS", "ADDMONS", "SUBMONS", "ADDYEARS", "SUBYEARS")


def difference(fmt, length, fmt2, length2):
    """p,m,Yxx,DATEDIFF,p,m,Yyy: (8, function(field, other field, window, charset)) giving
    the days from the other date to the first as a sign, '+' unless the first is the
    earlier, and seven digits. Both must hold full dates; a special indicator is no date
    to count from."""
    for f, n in ((fmt, length), (fmt2, length2)):
        if others(f, n) not in (3, 4):
            raise ModelError("not a full date")

    def write(data, data2, window, charset):
        first, second = calendar_day(fmt, data, window, charset), calendar_day(fmt2, data2, window, charset)
        if not isinstance(first, datetime.date) or not isinstance(second, datetime.date):
            raise ModelError("a special indicator has no days between")
        days = (first - second).days
        return charset.text("%s%07d" % ("-" if days < 0 else "+", abs(days)))
    return 8, write


def is_arithmetic(word):
    word = word.upper()
    return word == "DATEDIFF" or word in COUNTED or word in ("LASTDAYW", "LASTDAYM", "LASTDAYQ", "LASTDAYY") or \
        word[:5] in ("NEXTD", "PREVD")
