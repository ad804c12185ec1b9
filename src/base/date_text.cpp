/*
 * Turns written dates and times into a day count by walking a text and a mask side by side.
 * StrToDateFmt settles which mask applies: the caller's own, one that ChooseMask picks from the
 * text's shape, or a fixed one for log stamps that PrepareCiscoText has cut down first. MaskReader
 * then moves through both, filling its date and clock fields, and checks their ranges after the
 * walk. A misfit comes back as false, which StrToDateFmt turns into the exception.
 */
#include "base/date_text.h"

#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// The layout of a text read without a mask, or an empty view when the text has none we know (then the value is 0).
StringView ChooseMask(StringView s) {
  const size_t len = s.size();
  // The third character tells the layouts apart: '.' in "05.03.2024", '-' in "05-Mar-24", a digit
  // in "2024-03-05". A text too short to have one gets 0.
  const Char c = len >= 3 ? s[2] : 0;
  if (len < 12) {
    if (c != '.') {
      if (len == 10) return u"yyyy-mm-dd";
      if (len == 11) return u"dd-mmm-yyyy";
      return u"dd-mmm-yy";
    }
    if (len == 10) return u"dd.mm.yyyy";
    if (len == 8) return u"dd.mm.yy";
    return {};
  }
  if (c == '-') return u"dd-mmm-yyyy hh:nn:ss";
  if (c != '.') return u"yyyy-mm-dd hh:nn:ss";
  switch (len) {
    case 19: return u"dd.mm.yyyy hh:nn:ss";
    case 18: return u"dd.mm.yyyy h:nn:ss";
    case 16: return u"dd.mm.yyyy hh:nn";
    case 15: return u"dd.mm.yyyy h:nn";
    case 14: return u"dd.mm.yy hh:nn";
    case 13: return u"dd.mm.yy h:nn";
    default: return {};
  }
}

// Log lines carry "...=*hh:mm:ss.mmm zone Mon d yyyy": keep the clock and the date.
String PrepareCiscoText(StringView s) {
  const size_t eq = s.find(u'=');
  if (eq != StringView::npos) s.remove_prefix(eq + 1);
  if (!s.empty() && s[0] == '*') s.remove_prefix(1);
  // Eleven characters hold a date with a two-digit day, "Mar 15 2024"; with "Mar 5 2024" the cut
  // also takes the blank before it, which Trim removes. Milliseconds and zone drop out, leaving
  // "10:11:12 Mar 5 2024".
  const StringView tail = s.size() > 11 ? s.substr(s.size() - 11) : s;
  return String(s.substr(0, 8)) + u" " + Trim(tail);
}

// Reads one text against one mask; positions are 0-based here.
class MaskReader {
 public:
  MaskReader(StringView text, StringView mask) : FText(text), FMask(mask) {}

  // False when the text does not fit the mask.
  bool Read(TDateTime& value);

 private:
  Char TextAt(size_t i) const { return i < FText.size() ? FText[i] : Char(0); }
  Char MaskAt(size_t i) const { return i < FMask.size() ? FMask[i] : Char(0); }
  bool MaskHas(StringView token) const { return FMask.substr(FMi, token.size()) == token; }
  bool ReadInt(size_t count, bool trim, Integer& v) const;
  bool ReadDigitField(bool single, Integer& v);
  bool ReadYear(bool fourLetters);
  Word MonthFromName(bool withRussian) const;

  StringView FText, FMask;
  size_t FTi = 0, FMi = 0;
  Word FDay = 0, FMonth = 0, FYear = 0, FHour = 0, FMin = 0, FSec = 0;
  bool FDateSeen = false, FTimeSeen = false, FAfternoon = false, FMorning = false;
};

bool MaskReader::ReadInt(size_t count, bool trim, Integer& v) const {
  const StringView part = FText.substr(FTi < FText.size() ? FTi : FText.size(), count);
  return TryStrToInt(trim ? StringView(Trim(part)) : part, v);
}

// Month, day and hour: a single mask letter before a non-digit reads one character, else two characters.
bool MaskReader::ReadDigitField(bool single, Integer& v) {
  // A one-letter field at the very end of the text takes the two-character path, which gets the
  // single character left. Here v goes negative for a character below '0': '-' gives 45 - 48 = -3.
  if (single && FTi + 1 < FText.size() && !(FText[FTi + 1] >= '0' && FText[FTi + 1] <= '9')) {
    v = static_cast<Integer>(FText[FTi]) - '0';
    FTi += 1;
    return true;
  }
  if (!ReadInt(2, true, v)) return false;
  FTi += 2;
  return true;
}

bool MaskReader::ReadYear(bool fourLetters) {
  bool twoDigits = !fourLetters;
  if (fourLetters) {
    const size_t remaining = FText.size() - FTi;
    // A four-letter year also accepts two digits: in "24 10:15" the third character is no digit,
    // so only "24" is taken. Fewer than three characters left are a misfit.
    if (remaining == 3 || (remaining > 3 && !(FText[FTi + 2] >= '0' && FText[FTi + 2] <= '9'))) twoDigits = true;
    else if (remaining < 3) return false;
  }
  Integer v;
  if (twoDigits) {
    if (!ReadInt(2, true, v)) return false;
    // Two-digit years turn over after 59: 59 becomes 2059, 60 becomes 1960.
    FYear = static_cast<Word>(v > 59 ? 1900 + v : 2000 + v);
    FTi += 2;
  } else {
    if (!ReadInt(4, true, v) || v < 0) return false;
    FYear = static_cast<Word>(v);
    FTi += 4;
  }
  return true;
}

Word MaskReader::MonthFromName(bool withRussian) const {
  // Only the first letter is lowered, so "Mar" and "mar" match, but "MAR" gives 0. Just enough
  // letters are compared to tell the months apart.
  const Char c1 = AsciiLower(TextAt(FTi)), c2 = TextAt(FTi + 1), c3 = TextAt(FTi + 2);
  switch (c1) {
    case 'a': return c2 == 'p' ? 4 : c2 == 'u' ? 8 : 0;
    case 'd': return c2 == 'e' ? 12 : 0;
    case 'f': return c2 == 'e' ? 2 : 0;
    case 'j': return c2 == 'a' ? 1 : c3 == 'n' ? 6 : c3 == 'l' ? 7 : 0;
    case 'm': return c3 == 'r' ? 3 : c3 == 'y' ? 5 : 0;
    case 'n': return c2 == 'o' ? 11 : 0;
    case 'o': return c2 == 'c' ? 10 : 0;
    case 's': return c2 == 'e' ? 9 : 0;
    default: break;
  }
  if (!withRussian || c1 <= 0x80) return 0;
  switch (c1) {
    case u'я': return 1;
    case u'ф': return c2 == u'е' ? 2 : 0;
    case u'м': return c3 == u'р' ? 3 : (c3 == u'й' || c3 == u'я') ? 5 : 0;
    case u'а': return c2 == u'п' ? 4 : c2 == u'в' ? 8 : 0;
    case u'и': return c3 == u'н' ? 6 : c3 == u'л' ? 7 : 0;
    case u'с': return c2 == u'е' ? 9 : 0;
    case u'о': return c2 == u'к' ? 10 : 0;
    case u'н': return c2 == u'о' ? 11 : 0;
    case u'д': return c2 == u'е' ? 12 : 0;
    default: return 0;
  }
}

bool MaskReader::Read(TDateTime& value) {
  // Lengths of the English month names, which "MMM" steps over.
  static constexpr Word kEnglishNameLength[13] = {0, 7, 8, 5, 5, 3, 4, 4, 6, 9, 7, 8, 8};
  // The walk ends when either side runs out. A text that stops early leaves the remaining fields
  // at 0, so "05.03.2024" under the default mask means midnight, and text beyond the mask is
  // ignored.
  while (FMi < FMask.size() && FTi < FText.size()) {
    const Char m = FMask[FMi];
    Integer v = 0;
    // The month-name tokens must be tried before the plain 'm', and "mmmm" before "mmm", because
    // the shorter token also fits the longer one.
    if (MaskHas(u"MMM")) {
      FMonth = MonthFromName(false);
      // An unknown name gives month 0 and a step of 0; the month check after the loop then refuses
      // the text.
      FTi += kEnglishNameLength[FMonth];
      FDateSeen = true;
      FMi += 3;
    } else if (MaskHas(u"mmmm")) {
      FMonth = MonthFromName(true);
      while (FTi < FText.size() && (FText[FTi] > 0x80 || (FText[FTi] >= 'a' && FText[FTi] <= 'z') ||
                                    (FText[FTi] >= 'A' && FText[FTi] <= 'Z')))
        ++FTi;
      FDateSeen = true;
      FMi += 4;
    } else if (MaskHas(u"mmm")) {
      FMonth = MonthFromName(true);
      FTi += 3;
      FDateSeen = true;
      FMi += 3;
    } else if (m == 'm') {
      const bool single = MaskAt(FMi + 1) != 'm';
      if (!ReadDigitField(single, v) || (!single && v < 0)) return false;
      FMonth = static_cast<Word>(v);
      FDateSeen = true;
      FMi += single ? 1 : 2;
    } else if (m == 'd') {
      const bool single = MaskAt(FMi + 1) != 'd';
      if (!ReadDigitField(single, v)) return false;
      // A negative one-letter day becomes 0, while a negative month or hour wraps to a large Word;
      // either way the range checks after the loop refuse it.
      FDay = static_cast<Word>(v < 0 && single ? 0 : v);
      FDateSeen = true;
      FMi += single ? 1 : 2;
    } else if (m == 'h') {
      const bool single = MaskAt(FMi + 1) != 'h';
      if (!ReadDigitField(single, v)) return false;
      FHour = static_cast<Word>(v);
      FTimeSeen = true;
      FMi += single ? 1 : 2;
    } else if (m == 'n' || m == 's') {
      if (!ReadInt(2, m == 'n', v) || v < 0) return false;
      (m == 'n' ? FMin : FSec) = static_cast<Word>(v);
      FTi += 2;
      FTimeSeen = true;
      FMi += 2;
    } else if (m == 'y') {
      const bool fourLetters = MaskAt(FMi + 2) == 'y';
      if (!ReadYear(fourLetters)) return false;
      FDateSeen = true;
      FMi += fourLetters ? 4 : 2;
    } else if (m == 'p') {
      if (FText[FTi] == 'p') FAfternoon = true;
      else if (FText[FTi] == 'a') FMorning = true;
      FTi += 2;
      FMi += 2;
    } else {
      // Separators of the text are not compared with the mask.
      ++FTi;
      ++FMi;
    }
  }
  value = 0;
  if (FDateSeen) {
    // Day 31 passes here for any month, so 31.02 gets as far as EncodeDate, which decides whether
    // the date exists.
    if (FMonth == 0 || FMonth > 12 || FDay == 0 || FDay > 31 || FYear > 9999) return false;
    value = EncodeDate(FYear, FMonth, FDay);
  }
  if (FTimeSeen) {
    if (FAfternoon && FHour < 12) FHour += 12;
    if (FMorning && FHour == 12) FHour = 0;  // 12:xx am is just after midnight
    if (FHour > 23 || FMin > 59 || FSec > 59) return false;
    // The time is a fraction of a day: 18:00:00 gives 64800 / 86400 = 0.75.
    value += (FHour * 3600.0 + FMin * 60.0 + FSec) / 86400.0;
  }
  return true;
}

[[noreturn]] void RaiseNoMatch(StringView text, StringView mask) {
  throw EConvertError(u"Date/time string '" + String(text) + u"' does not match mask '" + String(mask) + u"'");
}

}  // namespace

TDateTime StrToDateFmt(StringView s, StringView format) {
  if (s.empty()) return 0;
  // Declared at this level because text becomes a view into it and must stay valid until the error
  // message is built.
  String prepared;
  StringView text = s, mask = format;
  if (format.empty()) {
    mask = ChooseMask(s);
    if (mask.empty()) return 0;
  } else if (format == u"cisco") {
    prepared = PrepareCiscoText(s);
    text = prepared;
    mask = u"hh:nn:ss mmm d yyyy";
  }
  TDateTime value;
  // The message quotes the text and mask actually used, so for "cisco" it shows the cut-down text.
  if (!MaskReader(text, mask).Read(value)) RaiseNoMatch(text, mask);
  return value;
}

}  // namespace ht
