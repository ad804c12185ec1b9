/*
 * Turns dates and times into text and text back into values, guided by the letter patterns, names
 * and separators of a TFormatSettings. Create begins with the invariant settings and lays over
 * them what the C library's locale supplies, translating its strftime patterns; FormatSettings
 * does this once and keeps the result. For output, FormatDateTime decodes the value into a
 * TWriter, which walks the pattern and calls itself for letters that stand for other patterns. For
 * input, a TReader carries one position through the text, moved on by ReadDate, ReadTime and
 * ReadMarker in turn. The Try functions report failure by their result, and the StrTo functions
 * raise EConvertError for it.
 */
#include "platform/rtl/format_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <string>

#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

bool IsAsciiLetter(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }
Char Upper(Char c) { return (c >= u'a' && c <= u'z') ? static_cast<Char>(c - 32) : c; }

// ---- Reading a locale's patterns ----

// The locale's text, when it is UTF-8 (a locale in another code set keeps the English names).
bool LocaleText(nl_item item, locale_t loc, String& out) {
  const char* s = nl_langinfo_l(item, loc);
  // An empty item counts as missing, so out is untouched and the caller keeps its default.
  if (!s || !*s) return false;
  std::optional<String> text = Utf8ToUtf16Strict(s);
  if (!text) return false;
  out = *text;
  return true;
}

// The composite fields of a strftime pattern written out (%D, %F, %T, %R, %r), a few levels deep.
std::string ExpandComposites(const std::string& f, locale_t loc, int depth = 0) {
  std::string out;
  for (size_t i = 0; i < f.size(); ++i) {
    // Past the depth limit the text is copied as it stands, which ends the recursion should a
    // locale's %r pattern itself contain %r. A lone "%" at the end is copied too.
    if (f[i] != '%' || i + 1 >= f.size() || depth > 3) {
      out += f[i];
      continue;
    }
    const char k = f[i + 1];
    const char* part = nullptr;
    switch (k) {
      case 'D': part = "%m/%d/%y"; break;
      case 'F': part = "%Y-%m-%d"; break;
      case 'T': part = "%H:%M:%S"; break;
      case 'R': part = "%H:%M"; break;
      case 'r': {
        const char* ampm = nl_langinfo_l(T_FMT_AMPM, loc);
        part = ampm && *ampm ? ampm : "%I:%M:%S %p";
        break;
      }
      default: break;
    }
    if (part) {
      out += ExpandComposites(part, loc, depth + 1);
    } else {
      // Both characters are copied and skipped together, so "%%D" stays a literal percent sign
      // followed by D and its second "%" does not start a %D.
      out += f[i];
      out += k;
    }
    ++i;
  }
  return out;
}

// A strftime pattern turned into the classic letters. Sep becomes the one character that stands between the
// pattern's first two fields (the date or time separator), written as SepLetter; other literal letters are quoted.
String ConvertPattern(const std::string& strftime, locale_t loc, Char& Sep, Char SepLetter) {
  // Literal text is collected until the next field and then flushed, since only a whole literal
  // shows whether it can be the separator. With SepLetter "/", "%d.%m.%Y" becomes "dd/MM/yyyy" and
  // Sep becomes ".".
  const String f = Utf8ToUtf16(ExpandComposites(strftime, loc));
  String out, literal;
  bool afterField = false, sepFound = false;
  auto flush = [&] {
    if (literal.empty()) return;
    // Only a single mark after a field qualifies; blanks, letters, digits and quotes do not. When
    // nothing qualifies, Sep keeps the value the caller gave it.
    if (afterField && !sepFound && literal.size() == 1 && !IsAsciiLetter(literal[0]) && !IsDigit(literal[0]) &&
        literal[0] > u' ' && literal[0] != u'"' && literal[0] != u'\'') {
      Sep = literal[0];
      sepFound = true;
    }
    for (Char c : literal) {
      if (sepFound && c == Sep) {
        // Later occurrences of the separator are turned into the letter too, so that changing the
        // setting changes all of them.
        out += SepLetter;
      } else if (IsAsciiLetter(c) || c == u'/' || c == u':') {
        // Unquoted, a letter would be read as a field, and "/" or ":" would be replaced by the
        // separator from the settings.
        out += u'"';
        out += c;
        out += u'"';
      } else if (c == u'"' || c == u'\'') {
        // A quote inside the other kind of quote stays literal.
        const Char other = c == u'"' ? u'\'' : u'"';
        out += other;
        out += c;
        out += other;
      } else {
        out += c;
      }
    }
    literal.clear();
  };
  auto field = [&](StringView text) {
    // The pending literal goes out before afterField is set, so text in front of the first field
    // cannot become the separator.
    flush();
    out.append(text);
    afterField = true;
  };
  for (size_t i = 0; i < f.size(); ++i) {
    const Char c = f[i];
    if (c != u'%' || i + 1 >= f.size()) {
      literal += c;
      continue;
    }
    Char k = f[++i];
    // Flags, widths and the E and O modifiers (%-d, %_H, %Ey) change only the padding.
    bool unpadded = false;
    // The bound keeps k inside the pattern when it ends in the middle of a field. Of the flags
    // only "-" has an effect: "%-d" gives "d", while "%_H" still gives "hh".
    while ((k == u'-' || k == u'_' || k == u'0' || k == u'^' || k == u'#' || k == u'E' || k == u'O' || IsDigit(k)) &&
           i + 1 < f.size()) {
      if (k == u'-') unpadded = true;
      k = f[++i];
    }
    switch (k) {
      case u'd': field(unpadded ? u"d" : u"dd"); break;
      case u'e': field(u"d"); break;
      case u'm': field(unpadded ? u"M" : u"MM"); break;
      case u'y': field(u"yy"); break;
      case u'Y': case u'G': field(u"yyyy"); break;
      case u'b': case u'h': field(u"MMM"); break;
      case u'B': field(u"MMMM"); break;
      case u'a': field(u"ddd"); break;
      case u'A': field(u"dddd"); break;
      // The 12-hour and 24-hour fields give the same letters; the writer picks the clock by
      // whether a marker follows, so "%I:%M %p" becomes "hh:nn AMPM".
      case u'H': case u'I': field(unpadded ? u"h" : u"hh"); break;
      case u'k': case u'l': field(u"h"); break;
      case u'M': field(unpadded ? u"n" : u"nn"); break;
      case u'S': field(unpadded ? u"s" : u"ss"); break;
      case u'p': field(u"AMPM"); break;
      case u'P': field(u"ampm"); break;
      case u'n': case u't': literal += u' '; break;
      case u'%': literal += u'%'; break;
      default: break;  // fields a date text has no use for (week numbers, zones) are left out
    }
  }
  flush();
  return out;
}

// "yy" standing alone becomes "yyyy".
String WidenYear(const String& pattern) {
  String out;
  bool quoted = false;
  Char quote = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const Char c = pattern[i];
    // Quoted text is copied unchanged, so a literal y is not mistaken for a year.
    if (quoted) {
      out += c;
      if (c == quote) quoted = false;
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quoted = true;
      quote = c;
      out += c;
      continue;
    }
    if (c == u'y' || c == u'Y') {
      size_t j = i;
      while (j < pattern.size() && (pattern[j] == u'y' || pattern[j] == u'Y')) ++j;
      // A run of one or two letters becomes four, longer runs keep their length: "MM/dd/yy" gives
      // "MM/dd/yyyy".
      out += j - i <= 2 ? String(u"yyyy") : pattern.substr(i, j - i);
      // Steps back by one because the loop's own increment follows.
      i = j - 1;
      continue;
    }
    out += c;
  }
  return out;
}

// ---- Writing ----

void Append2(String& out, Word v) {
  // Writes the last two digits whatever the size: 7 gives "07" and 123 gives "23".
  out += static_cast<Char>(u'0' + v / 10 % 10);
  out += static_cast<Char>(u'0' + v % 10);
}

// Pads with zeros up to digits but does not cut longer numbers: 7 with three digits gives "007".
void AppendNumber(String& out, Integer v, int digits) {
  String s = IntToStr(v);
  while (static_cast<int>(s.size()) < digits) s.insert(s.begin(), u'0');
  out += s;
}

bool StartsWithNoCase(StringView s, size_t at, StringView what) {
  // The length test comes first, so the comparison below cannot read past the end of s.
  if (at + what.size() > s.size()) return false;
  for (size_t i = 0; i < what.size(); ++i)
    if (Upper(s[at + i]) != Upper(what[i])) return false;
  return true;
}

// True when an AM/PM marker follows in the pattern (outside quotes): hours go on a 12-hour clock.
bool MarkerFollows(StringView f, size_t from) {
  Char quote = 0;
  for (size_t i = from; i < f.size(); ++i) {
    const Char c = f[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
      continue;
    }
    if (StartsWithNoCase(f, i, u"am/pm") || StartsWithNoCase(f, i, u"a/p") || StartsWithNoCase(f, i, u"ampm"))
      return true;
  }
  return false;
}

// Tested between pattern elements, so it is not an exact cap: one long quoted run can still carry
// the text beyond it.
constexpr size_t kMaxFormattedLength = 4096;

// S is a reference, so the settings must outlive the writer. Month must be 1..12 and DayOfWeek
// 1..7 before Write runs, as both index the name arrays less one. Nested calls of Write append to
// the same Out.
struct TWriter {
  const TFormatSettings& S;
  Word Year, Month, Day, Hour, Min, Sec, MSec, DayOfWeek;
  TDateTime Value;
  String Out;

  void Write(StringView f, int depth) {
    // The outermost call has depth 0, so patterns may be nested two deep; below that nothing is
    // written. This ends a ShortDateFormat that contains "ddddd" and so names itself.
    if (depth > 2) return;
    // Remembers that the last field was an hour. Separators, quoted text and markers leave it set,
    // so the m in "h:mm" still counts as following the hour.
    bool lastWasHour = false;
    bool use12 = false;
    size_t i = 0;
    // Measures a run of one letter in either case and moves i past it; the length selects the form
    // of the field.
    auto run = [&](Char letter) {
      size_t n = 0;
      while (i + n < f.size() && Upper(f[i + n]) == letter) ++n;
      i += n;
      return n;
    };
    while (i < f.size()) {
      // Patterns that name patterns (c, ddddd, t) multiply: the text stops growing at a length no date needs.
      if (Out.size() > kMaxFormattedLength) return;
      const Char c = f[i];
      const Char u = Upper(c);
      if (c == u'"' || c == u'\'') {
        // Copies up to the matching quote. Without one the rest of the pattern is literal, and i
        // ends beyond the size, which stops the loop.
        size_t j = i + 1;
        while (j < f.size() && f[j] != c) Out += f[j++];
        i = j + 1;
        continue;
      }
      switch (u) {
        case u'C': {
          ++i;
          Write(S.ShortDateFormat, depth + 1);
          // At exactly midnight the time is left out and the date stands alone.
          if (Hour || Min || Sec || MSec) {
            Out += u' ';
            Write(S.LongTimeFormat, depth + 1);
          }
          lastWasHour = false;
          break;
        }
        case u'D': {
          const size_t n = run(u'D');
          if (n == 1) AppendNumber(Out, Day, 1);
          else if (n == 2) Append2(Out, Day);
          else if (n == 3) Out += S.ShortDayNames[DayOfWeek - 1];
          else if (n == 4) Out += S.LongDayNames[DayOfWeek - 1];
          else if (n == 5) Write(S.ShortDateFormat, depth + 1);
          else Write(S.LongDateFormat, depth + 1);
          lastWasHour = false;
          break;
        }
        case u'M': {
          const size_t n = run(u'M');
          // One or two letters right after an hour mean minutes, otherwise the month: in "mm/dd
          // hh:mm" the first pair is the month and the last the minutes. Three or more letters
          // give a month name in either place.
          if (lastWasHour && n <= 2) {
            if (n == 1) AppendNumber(Out, Min, 1); else Append2(Out, Min);
          } else if (n == 1) AppendNumber(Out, Month, 1);
          else if (n == 2) Append2(Out, Month);
          else if (n == 3) Out += S.ShortMonthNames[Month - 1];
          else Out += S.LongMonthNames[Month - 1];
          lastWasHour = false;
          break;
        }
        case u'Y': {
          const size_t n = run(u'Y');
          // Up to two letters write 2024 as "24"; more write at least four digits, so year 33
          // becomes "0033".
          if (n <= 2) Append2(Out, Year % 100); else AppendNumber(Out, Year, 4);
          lastWasHour = false;
          break;
        }
        case u'H': {
          const size_t n = run(u'H');
          use12 = MarkerFollows(f, i);
          Word h = Hour;
          if (use12) {
            // On the 12-hour clock 0 and 12 are both written as 12, and 13 becomes 1.
            h = Hour % 12;
            if (h == 0) h = 12;
          }
          if (n == 1) AppendNumber(Out, h, 1); else Append2(Out, h);
          lastWasHour = true;
          break;
        }
        case u'N': {
          const size_t n = run(u'N');
          if (n == 1) AppendNumber(Out, Min, 1); else Append2(Out, Min);
          lastWasHour = false;
          break;
        }
        case u'S': {
          const size_t n = run(u'S');
          if (n == 1) AppendNumber(Out, Sec, 1); else Append2(Out, Sec);
          lastWasHour = false;
          break;
        }
        case u'Z': {
          const size_t n = run(u'Z');
          // Three or more letters pad 7 milliseconds to "007"; fewer write a plain "7".
          AppendNumber(Out, MSec, n >= 3 ? 3 : 1);
          lastWasHour = false;
          break;
        }
        case u'T': {
          const size_t n = run(u'T');
          Write(n == 1 ? S.ShortTimeFormat : S.LongTimeFormat, depth + 1);
          lastWasHour = false;
          break;
        }
        case u'A': {
          // Noon counts as PM and midnight as AM. The two forms with a slash copy their letters
          // from the pattern, "ampm" takes the settings' strings, and any other "a" is plain text.
          const bool pm = Hour >= 12;
          if (StartsWithNoCase(f, i, u"am/pm")) {
            // The marker keeps the pattern's case.
            String m = pm ? String(f.substr(i + 3, 2)) : String(f.substr(i, 2));
            Out += m;
            i += 5;
          } else if (StartsWithNoCase(f, i, u"a/p")) {
            Out += pm ? f[i + 2] : f[i];
            i += 3;
          } else if (StartsWithNoCase(f, i, u"ampm")) {
            Out += pm ? S.TimePMString : S.TimeAMString;
            i += 4;
          } else {
            Out += c;
            ++i;
          }
          break;
        }
        case u'/':
          // A separator of zero in the settings writes nothing; the same holds for the time
          // separator below.
          if (S.DateSeparator) Out += S.DateSeparator;
          ++i;
          break;
        case u':':
          if (S.TimeSeparator) Out += S.TimeSeparator;
          ++i;
          break;
        default:
          Out += c;
          ++i;
          break;
      }
    }
    (void)use12;
  }
};

// ---- Reading ----

struct TReader {
  StringView T;
  // Shared by all the reading steps. A failed read may leave it moved, so a caller that wants to
  // try something else must restore it or begin with a new reader.
  size_t P = 0;
  const TFormatSettings& S;

  void SkipBlanks() {
    while (P < T.size() && T[P] <= u' ') ++P;
  }
  bool AtEnd() const { return P >= T.size(); }
  // A number of 1..MaxDigits digits; Digits tells how many there were.
  bool Number(Integer& v, int& digits, int maxDigits) {
    digits = 0;
    v = 0;
    while (P < T.size() && IsDigit(T[P])) {
      // One digit too many fails the read instead of splitting the number, and the limit also
      // keeps v small: with a maximum of 4, "12345" is refused.
      if (++digits > maxDigits) return false;
      v = v * 10 + (T[P] - u'0');
      ++P;
    }
    return digits > 0;
  }
  bool Sep(Char settingsSep, StringView others) {
    if (P >= T.size()) return false;
    const Char c = T[P];
    // A zero setting matches nothing; the characters in others are accepted whatever the settings
    // say.
    if ((settingsSep && c == settingsSep) || others.find(c) != StringView::npos) {
      ++P;
      return true;
    }
    return false;
  }
  // A month name (long or short, the settings' first, then English), 1..12; 0 for none.
  Integer MonthName() {
    static const char16_t* const english[12] = {u"january", u"february", u"march",     u"april",
                                                u"may",     u"june",     u"july",      u"august",
                                                u"september", u"october", u"november", u"december"};
    size_t end = P;
    // The word ends at a digit, a blank or a date separator, so in "14-May-2024" it is just "May".
    while (end < T.size() && !IsDigit(T[end]) && T[end] > u' ' && T[end] != S.DateSeparator && T[end] != u'/' &&
           T[end] != u'-' && T[end] != u'.' && T[end] != u',')
      ++end;
    if (end == P) return 0;
    const String word = LowerCase(T.substr(P, end - P));
    for (Integer m = 0; m < 12; ++m) {
      if (word == LowerCase(S.LongMonthNames[m]) || word == LowerCase(S.ShortMonthNames[m]) ||
          word == String(english[m]) || word == String(english[m]).substr(0, 3)) {
        // The position moves only on a match, so an unknown word is left unread.
        P = end;
        return m + 1;
      }
    }
    return 0;
  }
};

// The order of day, month and year in the short date pattern: 'D', 'M', 'Y' in their order.
std::u16string DateOrder(StringView f) {
  // Notes each letter at its first appearance outside quotes: "dddd, d MMMM yyyy" gives "DMY".
  std::u16string order;
  Char quote = 0;
  for (Char c : f) {
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
      continue;
    }
    const Char u = Upper(c);
    if ((u == u'D' || u == u'M' || u == u'Y') && order.find(u) == std::u16string::npos) order += u;
  }
  // ReadDate erases the Y and indexes the order by part, so the result must hold all three
  // letters; a pattern lacking one falls back to this order.
  if (order.size() != 3) order = u"MDY";
  return order;
}

Word CurrentYear() {
  Word y, m, d;
  DecodeDate(Date(), y, m, d);
  return y;
}

// First collects two or three parts without deciding what they are, then settles the order of day,
// month and year from the pattern, the digit counts and a month name, and last completes a short
// year and checks the ranges.
bool ReadDate(TReader& r, TDateTime& value) {
  r.SkipBlanks();
  const StringView others = u"/-.";
  Integer n[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int namedMonth = -1;  // which part was a month name
  int count = 0;
  for (; count < 3; ++count) {
    if (count > 0) {
      const size_t save = r.P;
      // A separator, perhaps with blanks ("14. Mai 2024"); blanks alone separate only where a month is written by
      // name ("May 14, 2024", "14 May 2024"), so that a time after a date is not taken for its year.
      if (r.P < r.T.size() && r.T[r.P] == u',') ++r.P;
      bool separated = r.Sep(r.S.DateSeparator, others);
      const size_t beforeBlanks = r.P;
      r.SkipBlanks();
      if (!separated && r.P > beforeBlanks) {
        const bool nameNext = r.P < r.T.size() && !IsDigit(r.T[r.P]);
        separated = namedMonth >= 0 || nameNext;
      }
      // Going back to the saved position leaves the rest for the time reader: in "5/1 10:30" the
      // blank before 10 does not separate, so the date ends after two parts.
      if (!separated || r.AtEnd()) {
        r.P = save;
        break;
      }
    }
    if (r.P < r.T.size() && IsDigit(r.T[r.P])) {
      if (!r.Number(n[count], digits[count], 4)) return false;
    } else if (namedMonth < 0) {
      const Integer m = r.MonthName();
      if (!m) return false;
      n[count] = m;
      // Counted as two digits so that a month name in first place does not pass for a long year
      // below.
      digits[count] = 2;
      namedMonth = count;
    } else {
      return false;
    }
  }
  // A single number is no date. "10:30" normally stops here after the 10, and TryStrToDateTime
  // then reads the text as a time.
  if (count < 2) return false;
  Integer year = 0, month = 0, day = 0;
  int yearDigits = 0;
  std::u16string order = DateOrder(r.S.ShortDateFormat);
  // A first number of three or more digits is a year: year, month, day, whatever the pattern's order.
  if (digits[0] > 2) order = u"YMD";
  if (count == 2) {
    // Day and month in the pattern's order, this year.
    order.erase(order.find(u'Y'), 1);
    year = CurrentYear();
    // Marks the year as complete, so the century window below leaves it alone.
    yearDigits = 4;
  }
  // With the order "MDY", "14 May 2024" has its name in the second part, where D is expected. The
  // rest is "DY", the order is rebuilt as "DMY", and the day is 14, the month 5 and the year 2024.
  if (namedMonth >= 0 && order[static_cast<size_t>(namedMonth)] != u'M') {
    // A named month takes its part; day and year keep their order among the rest.
    std::u16string rest;
    for (Char c : order)
      if (c != u'M') rest += c;
    order.clear();
    for (int i = 0, k = 0; i < count; ++i) order += i == namedMonth ? u'M' : rest[static_cast<size_t>(k++)];
  }
  for (int i = 0; i < count; ++i) {
    switch (order[static_cast<size_t>(i)]) {
      case u'D': day = n[i]; break;
      case u'M': month = n[i]; break;
      default: year = n[i]; yearDigits = digits[i]; break;
    }
  }
  if (yearDigits <= 2) {
    const Word window = r.S.TwoDigitYearCenturyWindow;
    // The window slides with the current year. In 2024 with a window of 50 the threshold is 1974:
    // "80" becomes 1980, while "30" first becomes 1930 and then, being below the threshold, 2030.
    // A window of 0 takes the year as written.
    if (window > 0) {
      const Integer current = CurrentYear();
      const Integer threshold = current - window;
      year += threshold / 100 * 100;
      if (year < threshold) year += 100;
    }
  }
  // Checked before the casts, so no number is cut down to a Word. Whether the day exists in that
  // month is left to TryEncodeDate.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  return TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day), value);
}

bool ReadMarker(TReader& r, bool& pm) {
  const StringView rest = r.T.substr(r.P);
  struct TMark {
    StringView Text;
    bool Pm;
  };
  // The order matters: "AM" must be tried before "A", or the M would stay unread and spoil the
  // text. The settings' own strings come first.
  const TMark marks[] = {{r.S.TimeAMString, false}, {r.S.TimePMString, true}, {u"AM", false}, {u"PM", true},
                         {u"A", false},             {u"P", true}};
  for (const TMark& m : marks) {
    // An empty marker would match any text, so it is skipped.
    if (m.Text.empty() || m.Text.size() > rest.size()) continue;
    if (LowerCase(rest.substr(0, m.Text.size())) == LowerCase(m.Text)) {
      r.P += m.Text.size();
      pm = m.Pm;
      return true;
    }
  }
  return false;
}

// The hour alone is enough, with minutes, seconds and a fraction optional: "10" is 10:00 and "3
// pm" is 15:00.
bool ReadTime(TReader& r, TDateTime& value) {
  r.SkipBlanks();
  // A marker may stand first ("PM 3:00", as some locales write it).
  bool pm = false;
  bool marker = ReadMarker(r, pm);
  if (marker) r.SkipBlanks();
  Integer part[4] = {0, 0, 0, 0};
  int digits = 0;
  if (!r.Number(part[0], digits, 2)) return false;
  int count = 1;
  const StringView colon = u":";
  while (count < 3 && r.Sep(r.S.TimeSeparator, colon)) {
    // Once a separator has been read a number must follow, so "10:" is refused.
    if (!r.Number(part[count], digits, 2)) return false;
    ++count;
  }
  // A fraction is accepted only after the seconds; in "10:30.5" the ".5" stays unread and the
  // whole text is refused.
  if (count == 3 && r.P < r.T.size() && (r.T[r.P] == u'.' || r.T[r.P] == r.S.DecimalSeparator)) {
    ++r.P;
    const size_t start = r.P;
    if (!r.Number(part[3], digits, 3)) return false;
    // ".5" is half a second: the digits are a fraction.
    for (size_t k = r.P - start; k < 3; ++k) part[3] *= 10;
  }
  r.SkipBlanks();
  if (!marker) marker = ReadMarker(r, pm);
  Integer hour = part[0];
  if (marker) {
    if (hour < 1 || hour > 12) return false;
    // Taking 12 as 0 first makes both ends come out right: 12 AM is 0, 12 PM is 12 and 3 PM is 15.
    // Hours such as 0 or 13 with a marker were refused above.
    hour %= 12;
    if (pm) hour += 12;
  }
  if (hour > 23 || part[1] > 59 || part[2] > 59) return false;
  return TryEncodeTime(static_cast<Word>(hour), static_cast<Word>(part[1]), static_cast<Word>(part[2]),
                       static_cast<Word>(part[3]), value);
}

// For dates below zero the time still counts away from zero: date -1 with time 0.25 gives -1.25,
// not -0.75.
TDateTime Compose(TDateTime date, TDateTime time) { return date < 0 ? date - time : date + time; }

[[noreturn]] void NotValid(StringView text, const char16_t* what) {
  throw EConvertError(u"'" + String(text) + u"' is not a valid " + what);
}

}  // namespace

TFormatSettings TFormatSettings::Invariant() {
  TFormatSettings s;
  s.ShortDateFormat = u"MM/dd/yyyy";
  s.LongDateFormat = u"dddd, dd MMMM yyyy";
  s.ShortTimeFormat = u"HH:nn";
  s.LongTimeFormat = u"HH:nn:ss";
  return s;
}

TFormatSettings TFormatSettings::Create(const char* LocaleName) {
  TFormatSettings s = Invariant();
  // Only the time category is loaded, into an object of its own, so the process's global locale is
  // neither needed nor changed. A null name becomes "", which selects the locale set in the
  // environment.
  locale_t loc = newlocale(LC_TIME_MASK, LocaleName ? LocaleName : "", static_cast<locale_t>(nullptr));
  // An unknown locale leaves the invariant settings.
  if (!loc) return s;
  Char dateSep = u'/', timeSep = u':';
  if (const char* f = nl_langinfo_l(D_FMT, loc); f && *f) {
    // For "%m/%d/%y" the conversion gives "MM/dd/yy" and the widening "MM/dd/yyyy". The separator
    // is stored together with the pattern, since the "/" in it stands for that character.
    const String pattern = WidenYear(ConvertPattern(f, loc, dateSep, u'/'));
    if (!pattern.empty()) {
      s.ShortDateFormat = pattern;
      s.DateSeparator = dateSep;
    }
  }
  if (const char* f = nl_langinfo_l(T_FMT, loc); f && *f) {
    const String pattern = ConvertPattern(f, loc, timeSep, u':');
    if (!pattern.empty()) {
      s.LongTimeFormat = pattern;
      s.TimeSeparator = timeSep;
      // The short time is the long one without its seconds.
      String shortTime = pattern;
      // The longer form must be tried first, as ":s" would also match inside ":ss" and leave an s
      // behind. "hh:nn:ss AMPM" becomes "hh:nn AMPM".
      for (StringView secs : {StringView(u":ss"), StringView(u":s")}) {
        const size_t at = shortTime.find(secs);
        if (at != String::npos) {
          shortTime.erase(at, secs.size());
          break;
        }
      }
      s.ShortTimeFormat = shortTime;
    }
  }
  {
    // The long date: the locale's full date and time pattern without its time fields is rarely clean; a
    // day name, day, month name and year in the short pattern's order reads well everywhere.
    const std::u16string order = DateOrder(s.ShortDateFormat);
    // An order of "DMY" gives "dddd, d MMMM yyyy" and "MDY" gives "dddd, MMMM d yyyy".
    String longDate = u"dddd, ";
    for (size_t i = 0; i < order.size(); ++i) {
      if (i) longDate += u' ';
      longDate += order[i] == u'D' ? u"d" : order[i] == u'M' ? u"MMMM" : u"yyyy";
    }
    s.LongDateFormat = longDate;
  }
  String text;
  // A locale without AM and PM texts returns them empty, and the strings already in s remain.
  if (LocaleText(AM_STR, loc, text)) s.TimeAMString = text;
  if (LocaleText(PM_STR, loc, text)) s.TimePMString = text;
  // Counting up from the first item relies on the C library numbering the month items
  // consecutively, as it does the days below.
  for (int i = 0; i < 12; ++i) {
    if (LocaleText(static_cast<nl_item>(ABMON_1 + i), loc, text)) s.ShortMonthNames[i] = text;
    if (LocaleText(static_cast<nl_item>(MON_1 + i), loc, text)) s.LongMonthNames[i] = text;
  }
  // The C library's first day is Sunday, so index 0 holds Sunday, and the writer's DayOfWeek must
  // count Sunday as 1.
  for (int i = 0; i < 7; ++i) {
    if (LocaleText(static_cast<nl_item>(ABDAY_1 + i), loc, text)) s.ShortDayNames[i] = text;
    if (LocaleText(static_cast<nl_item>(DAY_1 + i), loc, text)) s.LongDayNames[i] = text;
  }
  // Freed only now, because the strings returned by nl_langinfo_l may not be used after their
  // locale is gone; s holds its own copies.
  freelocale(loc);
  return s;
}

const TFormatSettings& FormatSettings() {
  // Built at the first call, which C++ makes safe across threads; later changes to the
  // environment's locale are not picked up.
  static const TFormatSettings settings = TFormatSettings::Create();
  return settings;
}

String FormatDateTime(StringView Format, TDateTime Value, const TFormatSettings& Settings) {
  // NaN and the infinities have no date, so they are written as the value 0.
  if (!std::isfinite(Value)) Value = 0;
  // The values follow the order of TWriter's fields. DayOfWeek starts at 1 so that it remains a
  // valid index when the date lies outside the calendar.
  TWriter w{Settings, 0, 0, 0, 0, 0, 0, 0, 1, Value, String()};
  DecodeDate(Value, w.Year, w.Month, w.Day);
  DecodeTime(Value, w.Hour, w.Min, w.Sec, w.MSec);
  if (w.Month < 1 || w.Month > 12) {
    // Outside the calendar: numbers only, names of the first month and day.
    w.Month = 1;
    w.Year = w.Day = 0;
  } else {
    w.DayOfWeek = DayOfWeek(Value);
  }
  w.Write(Format.empty() ? StringView(u"c") : Format, 0);
  return w.Out;
}

String DateToStr(TDateTime Value, const TFormatSettings& Settings) {
  return FormatDateTime(Settings.ShortDateFormat, Value, Settings);
}

String TimeToStr(TDateTime Value, const TFormatSettings& Settings) {
  return FormatDateTime(Settings.LongTimeFormat, Value, Settings);
}

String DateTimeToStr(TDateTime Value, const TFormatSettings& Settings) {
  return FormatDateTime(u"c", Value, Settings);
}

namespace {

// The whole text as one date or one time (blanks may follow it); Value is left alone otherwise.
bool ReadWhole(bool (*Read)(TReader&, TDateTime&), StringView Text, TDateTime& Value, const TFormatSettings& Settings) {
  TReader r{Text, 0, Settings};
  TDateTime v = 0;
  if (!Read(r, v)) return false;
  r.SkipBlanks();
  if (!r.AtEnd()) return false;
  // Assigned only after the whole text was accepted, so "5/1/2024 x" leaves the caller's value
  // unchanged.
  Value = v;
  return true;
}

}  // namespace

bool TryStrToDate(StringView Text, TDateTime& Value, const TFormatSettings& Settings) {
  return ReadWhole(&ReadDate, Text, Value, Settings);
}

bool TryStrToTime(StringView Text, TDateTime& Value, const TFormatSettings& Settings) {
  return ReadWhole(&ReadTime, Text, Value, Settings);
}

bool TryStrToDateTime(StringView Text, TDateTime& Value, const TFormatSettings& Settings) {
  TReader r{Text, 0, Settings};
  TDateTime d = 0, t = 0;
  // The time is read from the start of Text by a new reader, as the failed date may have moved
  // this one.
  if (!ReadDate(r, d)) return TryStrToTime(Text, Value, Settings);
  r.SkipBlanks();
  if (!r.AtEnd()) {
    // "2024-05-01T10:30" writes a T between the two.
    if (r.T[r.P] == u'T' || r.T[r.P] == u't') ++r.P;
    // After a date, whatever remains must be a time; there is no second attempt at another
    // reading.
    if (!ReadTime(r, t)) return false;
    r.SkipBlanks();
    if (!r.AtEnd()) return false;
  }
  Value = Compose(d, t);
  return true;
}

TDateTime StrToDate(StringView Text, const TFormatSettings& Settings) {
  TDateTime v = 0;
  if (!TryStrToDate(Text, v, Settings)) NotValid(Text, u"date");
  return v;
}

TDateTime StrToTime(StringView Text, const TFormatSettings& Settings) {
  TDateTime v = 0;
  if (!TryStrToTime(Text, v, Settings)) NotValid(Text, u"time");
  return v;
}

TDateTime StrToDateTime(StringView Text, const TFormatSettings& Settings) {
  TDateTime v = 0;
  if (!TryStrToDateTime(Text, v, Settings)) NotValid(Text, u"date and time");
  return v;
}

}  // namespace ht
