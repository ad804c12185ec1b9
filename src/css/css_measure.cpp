/*
 * Turns declaration tokens and attribute text into colours and lengths, and lengths into pixels. A
 * cursor walks the tokens; Decode takes the token under it, or Parse a string, and stores a
 * number, a unit and flags, while the conversion waits for ToPixels or ToIntPixels. Those two read
 * zoom, font size and viewport from Style and the percentage base from Parent, so both have to be
 * current at that moment. A calc() is stored as a pointer to its tokens and evaluated anew at each
 * conversion, using the measure itself as scratch space for its operands.
 */
#include "css/css_measure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "base/color_values.h"
#include "base/text_routines.h"
#include "css/css_computed_style.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// The token flag bit that marks an identifier whose cached colour came from a system colour name.
constexpr Integer TokenFlagSysColor = 1;
// The root font size of a node without parent.
constexpr double RootFontPixels = 13;

// Only a is lowercased, so b has to be written in lower case. The final size test rejects a longer
// a, such as "autos" against "auto".
bool SameTextAscii(StringView a, const char* b) {
  size_t n = 0;
  for (; b[n]; ++n)
    if (n >= a.size() || AsciiLower(a[n]) != static_cast<Char>(b[n])) return false;
  return n == a.size();
}
// The case-sensitive counterpart: "None" does not equal "none" here.
bool SameStrAscii(StringView a, const char* b) {
  size_t n = 0;
  for (; b[n]; ++n)
    if (n >= a.size() || a[n] != static_cast<Char>(b[n])) return false;
  return n == a.size();
}
// A prefix test, so "rgb" accepts "rgba" as well.
bool StartsWithAscii(StringView a, const char* b) {
  for (size_t n = 0; b[n]; ++n)
    if (n >= a.size() || a[n] != static_cast<Char>(b[n])) return false;
  return true;
}

// A double result as a single; values beyond the single range saturate instead of being converted out of range.
Single ToSingle(double d) {
  // The largest finite single. A NaN fails both comparisons and passes through as NaN.
  constexpr double kMax = 3.4028234663852886e38;
  if (d > kMax) return static_cast<Single>(kMax);
  if (d < -kMax) return static_cast<Single>(-kMax);
  return static_cast<Single>(d);
}

// em reference: the owning style's font size without zoom; 13 px without a style.
double StyleFontSize(const TBaseElementStyle* style) { return style ? style->IntFontSize : RootFontPixels; }

// The ex reference: the x-height is close to half an em in the fonts messages use (the style knows no font
// metrics).
double HalfEm(const TBaseElementStyle* style) { return StyleFontSize(style) / 2; }

// The ch reference: the advance of "0", which the style's class measures in its font when it can.
double ZeroAdvance(TBaseElementStyle* style) { return style ? style->ZeroAdvance() : RootFontPixels / 2.0; }

// Rem reference: 13 px for a node without parent, otherwise the root element's integer font size.
bool RemIsRoot(const TBaseElementStyle* style) { return !style || !style->HasParentStyle(); }
// Dereferences style, so callers ask RemIsRoot first, which catches the null style.
Integer RootFontSize(TBaseElementStyle* style) { return style->RootFontSize(); }
// One hundredth of the viewport side with the viewport scale divided out: a width of 800 at scale
// 2 makes 1vw equal 4. A scale of 0 counts as 1 to keep the division defined.
double ViewportPart(const TBaseElementStyle* style, bool width) {
  if (!style) return 0;
  double scale = style->ViewportScale();
  if (scale == 0) scale = 1;
  return (width ? style->ViewportWidth() : style->ViewportHeight()) / 100.0 / scale;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// TCSSTokenSequence

void TCSSTokenSequence::Init(PCSSTokens PTokens) {
  // The list is borrowed and has to outlive the cursor. T is null exactly when Eof is set, and
  // Next keeps it that way.
  FPTokens = PTokens;
  FOwnTokens.reset();
  Count = PTokens ? static_cast<Integer>(PTokens->size()) : 0;
  Index = 0;
  T = Count > 0 ? &(*PTokens)[0] : nullptr;
  Eof = Count <= 0;
}

void TCSSTokenSequence::InitStore(const TCSSTokens& ATokens) {
  // The copy stays in a local until Init is done, because Init resets FOwnTokens; stored there
  // first, it would be freed while FPTokens points to it.
  auto own = std::make_shared<TCSSTokens>(ATokens);
  Init(own.get());
  FOwnTokens = std::move(own);
}

Boolean TCSSTokenSequence::Next(Integer Steps) {
  // Index moves even when it leaves the range, so a step back can recover: with 3 tokens, Next
  // from index 2 ends at 3 with Eof, and Next(-1) returns to 2.
  Index += Steps;
  if (Index >= 0 && Index < Count) {
    T = &(*FPTokens)[Index];
    Eof = false;
    return true;
  }
  T = nullptr;
  Eof = true;
  return false;
}

// Past either end this gives the last index of the list, or -1 without tokens.
Integer TCSSTokenSequence::Position() const {
  if (T) return Index;
  return (FPTokens ? static_cast<Integer>(FPTokens->size()) : 0) - 1;
}

Boolean TCSSTokenSequence::ReadColor(Cardinal& Color) {
  if (!T) return false;
  // A reference, not a copy: the colour looked up for an identifier is written back into the token
  // and serves later reads.
  TCSSToken& tok = *T;
  switch (tok.CType) {
    case ctIdent: {
      if (SameStrAscii(tok.Name, "inherit")) return false;
      Cardinal c = tok.Color;
      // System colours follow the theme, so they are never served from the cache.
      if (c == 0 || (tok.Flags & TokenFlagSysColor)) {
        Boolean isSys = false;
        c = HtmlColorToARGBEx(tok.Name, isSys);
        tok.Color = c;
        if (isSys) tok.Flags |= TokenFlagSysColor;
      }
      // A lookup result of 1 leaves the caller's Color as it was, yet the answer is still true.
      if (c != 1) Color = c;
      return true;
    }
    case ctHash:
      if (tok.Color == 0) return false;
      Color = tok.Color;
      return true;
    case ctNumber: {
      Cardinal c = HtmlColorToARGB(u"#" + tok.Name);
      if (c != 1) Color = c;
      return false;
    }
    case ctFunction:
      if (StartsWithAscii(tok.Name, "rgb")) {
        if (Count == 1) {
          Color = tok.Color;
          return true;
        }
        Color = 0;
        int channels = 0;
        bool explicitColor = false;
        // The first three values are shifted in as red, green and blue: 255, 128, 0 builds 0xFF,
        // 0xFF80, 0xFF8000. A later value goes to the top byte as alpha, where 0.2 becomes 51.
        auto addChannelOrAlpha = [&](double byteValue, bool isAlphaScale) {
          if (channels < 3 && !explicitColor) {
            Color = (Color << 8) + (static_cast<Cardinal>(Round(byteValue)) & 0xFF);
            ++channels;
          } else {
            double a = isAlphaScale ? byteValue * 255 : byteValue;
            Int64 alpha = Round(a);
            // An alpha outside 0..1 must not spill into other bits.
            if (alpha < 0) alpha = 0;
            if (alpha > 255) alpha = 255;
            Color |= static_cast<Cardinal>(alpha) << 24;
            ++channels;
          }
        };
        while (Next(1) && T->CType != ctClosePar) {
          switch (T->CType) {
            case ctIdent:
            case ctHash:
              // A whole colour may stand in for the three channels; a number after it is then read
              // as alpha instead of red.
              Color = T->Color;
              explicitColor = true;
              break;
            case ctNumber:
              if (channels < 3 && !explicitColor)
                addChannelOrAlpha(T->AsFloat(), false);
              else
                addChannelOrAlpha(T->AsFloat(), true);
              break;
            case ctPercentage:
              // The percentage is already brought to 0..255 here, so the alpha branch is told not
              // to multiply by 255 again.
              addChannelOrAlpha(static_cast<double>(T->AsFloat()) * 255 / 100, false);
              break;
            default:
              break;
          }
        }
        // Exactly three values means that no alpha was given, and the top byte is still empty; the
        // colour is made opaque.
        if (channels == 3) Color |= 0xFF000000u;
        return true;
      }
      if (StartsWithAscii(tok.Name, "hsl")) {
        // hsl(hue, saturation%, lightness% [, alpha]) and hsla(): the hue in degrees, turned into red, green, blue.
        // The function token alone carries the colour read when its declaration was compiled.
        if (Count == 1) {
          Color = tok.Color;
          return true;
        }
        double v[4] = {0, 0, 0, 1};
        int n = 0;
        while (Next(1) && T->CType != ctClosePar) {
          // Separators are skipped. A hue like 120deg arrives as a dimension; its unit is not
          // looked at and the number counts as degrees.
          if (T->CType != ctNumber && T->CType != ctPercentage && T->CType != ctDimension) continue;
          if (n >= 4) continue;
          double x = T->AsFloat();
          // Alpha is kept as 0..1, so 50% becomes 0.5; saturation and lightness stay percentages
          // until they are clamped below.
          if (n == 3 && T->CType == ctPercentage) x /= 100;
          v[n++] = x;
        }
        if (n < 3) return false;
        // fmod keeps the sign of the hue, so -90 stays -90 and becomes 270 below. An infinite hue
        // gives NaN and falls back to 0.
        double h = std::fmod(v[0], 360.0);
        if (!std::isfinite(h)) h = 0;
        if (h < 0) h += 360;
        const double sat = std::clamp(v[1] / 100, 0.0, 1.0), light = std::clamp(v[2] / 100, 0.0, 1.0);
        const double alpha = std::isfinite(v[3]) ? std::clamp(v[3], 0.0, 1.0) : 1.0;
        // q and p are the highest and lowest channel levels. For hsl(120, 100%, 50%) q is 1 and p
        // is 0; green, at a third of the circle, gets q, red and blue get p, and the result is
        // 0xFF00FF00.
        const double q = light <= 0.5 ? light * (1 + sat) : light + sat - light * sat, p = 2 * light - q;
        auto channel = [&](double t) {
          // Red and blue lie a third of the circle away from the hue, so t can leave 0..1 by less
          // than one turn and is wrapped once.
          t = t < 0 ? t + 1 : t > 1 ? t - 1 : t;
          const double c = t < 1.0 / 6 ? p + (q - p) * 6 * t : t < 0.5 ? q : t < 2.0 / 3 ? p + (q - p) * (2.0 / 3 - t) * 6 : p;
          return static_cast<Cardinal>(std::clamp<Int64>(Round(c * 255), 0, 255));
        };
        const double hh = h / 360;
        Color = static_cast<Cardinal>(Round(alpha * 255)) << 24 | channel(hh + 1.0 / 3) << 16 | channel(hh) << 8 |
                channel(hh - 1.0 / 3);
        return true;
      }
      // Answers true without touching Color; the caller keeps the value it passed in.
      if (StartsWithAscii(tok.Name, "var")) return true;
      return false;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// TMeasure

void TMeasure::Init(TBaseElementStyle* AStyle) {
  FValue = 0;
  FMUnit = muNone;
  // Empty flags mean auto, since auto is the absence of mfNotAuto.
  Flags = {};
  Style = AStyle;
  Parent = nullptr;
  Calc = nullptr;
}

void TMeasure::SetAuto(Boolean Value) {
  if (Value) {
    Flags.Exclude(mfNotAuto);
    Calc = nullptr;
  } else {
    Flags.Include(mfNotAuto);
  }
}

void TMeasure::SetValue(Single AValue) {
  if (AValue == FValue && !std::isnan(AValue)) return;
  Flags.Include(mfNotAuto);
  FValue = AValue;
  // The conversions return 0 on mfZero before they look at the unit, so the flag has to follow
  // each change of the number.
  if (AValue == 0)
    Flags.Include(mfZero);
  else
    Flags.Exclude(mfZero);
  Flags.Exclude(mfInitial);
  Calc = nullptr;
}

void TMeasure::SetPixels(Single AValue) {
  SetValue(AValue);
  // SetValue returns early when the number is unchanged and then leaves an auto measure auto.
  // Without this call SetPixels(0) on a fresh measure would stay auto.
  SetAuto(false);
  FMUnit = muPX;
}

void TMeasure::SetIntPixels(Integer AValue) { SetPixels(static_cast<Single>(AValue)); }

// Style is not copied: em, rem and zoom follow the target's own style. Parent is copied, so
// percentages go on using the source's reference value.
void TMeasure::Assign(const TMeasure& AValue) {
  FValue = AValue.FValue;
  FMUnit = AValue.FMUnit;
  Flags = AValue.Flags;
  Calc = AValue.Calc;
  Parent = AValue.Parent;
}

void TMeasure::Parse(const String& s) {
  if (s.empty()) return;
  if (s == u"auto") {
    // The value first: setting a value marks the measure as not auto, so the other order would undo the auto.
    SetValue(0);
    SetAuto(true);
    return;
  }
  // Kept so that text without a leading number, or a number that fails to convert, leaves flags,
  // value and unit as they were.
  const TMeasureFlags savedFlags = Flags;
  const Single savedValue = FValue;
  const TMeasureUnit savedUnit = FMUnit;
  auto restore = [&] {
    Flags = savedFlags;
    FValue = savedValue;
    FMUnit = savedUnit;
  };
  SetAuto(false);
  if (s == u"inherit") {
    Flags.Include(mfInherit);
    return;
  }
  Flags.Exclude(mfInherit);
  size_t n = 0;
  while (n < s.size() && (s[n] == '-' || s[n] == '.' || (s[n] >= '0' && s[n] <= '9'))) ++n;
  if (n == 0) {
    restore();
    return;
  }
  try {
    FMUnit = muNone;
    SetValue(ToSingle(iStrToFloat(StringView(s).substr(0, n))));
    // The unit is told by at most two letters in either case; text after them is ignored. A number
    // without a unit stays muNone and later multiplies Parent.
    Char c1 = n < s.size() ? AsciiLower(s[n]) : 0;
    Char c2 = n + 1 < s.size() ? AsciiLower(s[n + 1]) : 0;
    auto two = [&](char a, char b) { return c1 == a && c2 == b; };
    if (c1 == '%')
      FMUnit = muPercent;
    else if (two('c', 'm'))
      FMUnit = muCM;
    else if (two('e', 'm'))
      FMUnit = muEM;
    else if (two('e', 'x'))
      FMUnit = muEX;
    else if (two('c', 'h'))
      FMUnit = muCH;
    else if (two('i', 'n'))
      FMUnit = muIN;
    else if (two('m', 'm'))
      FMUnit = muMM;
    else if (two('p', 'x'))
      FMUnit = muPX;
    else if (two('p', 't'))
      FMUnit = muPt;
    else if (two('p', 'c'))
      FMUnit = muPC;
    else if (two('v', 'w'))
      FMUnit = muVW;
    else if (two('v', 'h'))
      FMUnit = muVH;
    else if (c1 == 's')
      FMUnit = muS;
    else if (c1 == 'r')
      FMUnit = muREM;
    else if (c1 == 'e' && (c2 == '-' || (c2 >= '0' && c2 <= '9'))) {
      // The number scan stops at the "e", so "1e3" has stored 1 by now; the exponent 3 makes it
      // 1000. The units em and ex were tested earlier and cannot land here.
      size_t e = n + 1, k = e;
      while (k < s.size() && (s[k] == '-' || (s[k] >= '0' && s[k] <= '9'))) ++k;
      Integer exponent = StrToIntDef(StringView(s).substr(e, k - e), 0);
      // The bound keeps the power and the product finite as doubles; ToSingle then saturates what
      // a single cannot hold.
      if (exponent > 60) exponent = 60;
      if (exponent < -60) exponent = -60;
      SetValue(ToSingle(FValue * std::pow(10.0, exponent)));
    }
  } catch (...) {
    restore();
  }
}

void TMeasure::Decode(TCSSTokenSequence& TS) {
  // Flags of an earlier value must not survive. The old number and unit do stay when there is no
  // token or the word is unknown.
  Flags = {mfNotAuto};
  Calc = nullptr;
  if (TS.Eof || !TS.T) return;
  const TCSSToken& t = *TS.T;
  // Position words become percentages, 0, 50 or 100, and the flag remembers which word it was.
  // "larger" and "smaller" pass withFlag as false, so their mfLeft is a mere filler.
  auto percent = [&](Single v, TMeasureFlag flag, bool withFlag) {
    FMUnit = muPercent;
    SetValue(v);
    if (withFlag) Flags.Include(flag);
  };
  auto pixels = [&](Single v) {
    FMUnit = muPX;
    SetValue(v);
  };
  switch (t.CType) {
    case ctNumber:
      SetValue(t.AsFloat());
      // A bare number is taken as pixels here, whereas Parse leaves it without a unit.
      FMUnit = muPX;
      break;
    case ctPercentage:
      SetValue(t.AsFloat());
      FMUnit = muPercent;
      break;
    case ctDimension:
      SetValue(t.AsFloat());
      FMUnit = t.MUnit;
      break;
    case ctFunction:
      // A function other than calc() ends up auto, because the flags stay empty.
      Flags = {};
      if (SameTextAscii(t.Name, "calc")) {
        // This is the cursor's list itself, not a copy, so it has to live as long as the measure
        // may still be converted.
        Calc = TS.FPTokens;
        Flags = {mfNotAuto};
      }
      break;
    case ctIdent: {
      const String& k = t.Name;
      if (SameTextAscii(k, "auto")) {
        SetValue(0);
        SetAuto(true);
      } else if (SameTextAscii(k, "inherit")) {
        Flags.Include(mfInherit);
      } else if (SameTextAscii(k, "initial")) {
        Flags.Include(mfInitial);
        // "initial" reads as auto through GetAuto and converts to 0; mfInitial lets a caller tell
        // the two apart.
        Flags.Exclude(mfNotAuto);
      } else if (SameTextAscii(k, "normal")) {
        FMUnit = muNone;
        FValue = 0;
        Flags = {mfNotAuto, mfInitial};
      } else if (SameStrAscii(k, "none")) {
        Flags = {};
      } else if (SameTextAscii(k, "left")) {
        percent(0, mfLeft, true);
      } else if (SameTextAscii(k, "right")) {
        percent(100, mfRight, true);
      } else if (SameTextAscii(k, "center")) {
        percent(50, mfCenter, true);
      } else if (SameTextAscii(k, "top")) {
        percent(0, mfTop, true);
      } else if (SameTextAscii(k, "bottom")) {
        percent(100, mfBottom, true);
      } else if (SameTextAscii(k, "larger")) {
        percent(120, mfLeft, false);
      } else if (SameTextAscii(k, "smaller")) {
        percent(80, mfLeft, false);
      } else if (SameTextAscii(k, "xx-small")) {
        pixels(9);
      } else if (SameTextAscii(k, "x-small")) {
        pixels(10);
      } else if (SameTextAscii(k, "small")) {
        pixels(14);
      } else if (SameTextAscii(k, "large")) {
        pixels(22);
      } else if (SameTextAscii(k, "x-large")) {
        pixels(24);
      } else if (SameTextAscii(k, "xx-large")) {
        pixels(26);
      } else if (SameTextAscii(k, "thin")) {
        pixels(1);
      } else if (SameTextAscii(k, "medium")) {
        pixels(2);
      } else if (SameTextAscii(k, "thick")) {
        pixels(3);
      }
      break;
    }
    default:
      break;
  }
}

namespace {

// The two stacks of the calc() evaluator. Popping an empty stack raises, and the evaluation ends there.
struct TCalcStacks {
  // Holds "+", "-", "*", "/", "(" and "m" for a sign; Vals holds operands already in pixels, or
  // plain factors.
  std::vector<Char> Ops;
  std::vector<Single> Vals;
  Single PopVal() {
    if (Vals.empty()) throw Exception(std::string_view("Pop from empty val stack"));
    Single v = Vals.back();
    Vals.pop_back();
    return v;
  }
  Char PopOp() {
    if (Ops.empty()) throw Exception(std::string_view("Pop from empty op stack"));
    Char c = Ops.back();
    Ops.pop_back();
    return c;
  }
};

// A lower rank binds tighter. The "(" ranks lowest and ")" highest, so a ")" pops whatever
// operators lie above its "(".
int CalcPrecedence(Char op) {
  switch (op) {
    case '(':
      return -1;
    case 'm':
      return 0;
    case '*':
    case '/':
      return 1;
    case '+':
    case '-':
      return 2;
    default:
      return 3;  // ")"
  }
}

// Applies one popped operator; false when it was "(" (which ends the popping).
bool ApplyCalcOperator(TCalcStacks& st, Char op) {
  switch (op) {
    case '(':
      return false;
    case 'm':
      if (!st.Vals.empty()) st.Vals.back() = -st.Vals.back();
      return true;
    default:
      // With fewer than two values the operator is dropped and the stack stays as it is.
      if (st.Vals.size() >= 2) {
        // The right operand was pushed last and comes off first; swapped, 10 - 4 would give -6.
        Single b = st.PopVal();
        Single a = st.PopVal();
        Single r = a;
        if (op == '+')
          r = a + b;
        else if (op == '-')
          r = a - b;
        else if (op == '*')
          r = a * b;
        else if (op == '/')
          r = (b == 0) ? a : a / b;  // a zero divisor is dropped
        st.Vals.push_back(r);
      }
      return true;
  }
}

bool IsCalcOperator(const TCSSToken& t, Char& op) {
  if (t.Name.size() != 1) return false;
  // op is overwritten even when the answer is false, as for a one-digit number, so the caller has
  // to reset it.
  op = t.Name[0];
  return op == '+' || op == '-' || op == '*' || op == '/' || op == '(' || op == ')';
}

}  // namespace

void TMeasure::DecodeCalc() {
  PCSSTokens tokens = Calc;
  if (!tokens) return;
  // Operands are decoded into this same measure, so Calc is cleared for the run and put back at
  // the end; while it is set, ToPixels would start the evaluation again.
  Calc = nullptr;
  TCalcStacks st;
  // Tells a sign from a subtraction: true at the start and after an operator or "(", false after a
  // value or ")".
  bool operandExpected = true;
  TCSSTokenSequence seq;
  seq.Init(tokens);
  try {
    // The first two tokens are skipped. Nothing empties Ops after the loop; the ")" that ends the
    // calc() applies what is left.
    for (Integer i = 2; i < seq.Count; ++i) {
      const TCSSToken& t = (*tokens)[i];
      Char op = 0;
      if (t.CType == ctOpenBr)
        op = '(';
      else if (!IsCalcOperator(t, op))
        op = 0;
      if (op == 0) {
        Single v;
        if (t.CType == ctNumber) {
          // A plain number is a factor, not a length: it is not zoomed.
          v = t.AsFloat();
        } else {
          // The cursor is placed by hand on one token, which is all that Decode reads.
          seq.Index = i;
          seq.T = &(*tokens)[i];
          seq.Eof = false;
          Decode(seq);
          Calc = nullptr;  // a nested calc() is not evaluated again (it would recurse without end)
          v = ToPixels();
        }
        st.Vals.push_back(v);
        operandExpected = false;
        continue;
      }
      const int prec = CalcPrecedence(op);
      // Equal ranks pop as well, so 10 - 4 - 3 is (10 - 4) - 3. In 10 + 2 * 3 the "*" does not pop
      // the "+"; the final ")" applies 2 * 3 first and then the sum, 16.
      while (!st.Ops.empty() && prec >= CalcPrecedence(st.Ops.back())) {
        // The rank of "(" is low enough to pass the loop test for each operator, so it needs its
        // own stop; only a ")" may remove it.
        if (op != ')' && st.Ops.back() == '(') break;
        if (!ApplyCalcOperator(st, st.PopOp())) break;
      }
      if (op == ')') {
        operandExpected = false;
      } else if (op == '-' && operandExpected) {
        st.Ops.push_back('m');
      } else {
        st.Ops.push_back(op);
        operandExpected = true;
      }
    }
  } catch (const Exception&) {
    // The evaluation keeps what it has.
  }
  // A failed pop ends up here too, with the topmost value so far as the result, or 0 when there is
  // none.
  FValue = st.Vals.empty() ? 0 : st.Vals.back();
  FMUnit = muPX;
  Calc = tokens;
  // An operand may have left the flags empty; without mfNotAuto the next conversion would return 0
  // before it reaches Calc.
  Flags.Include(mfNotAuto);
}

const char16_t* MeasureUnitText(TMeasureUnit Unit) {
  // Indexed by the ordinal of the unit, so a new unit needs its text at the same place, with
  // muNone last.
  static const char16_t* const texts[] = {u"px", u"%", u"in", u"mm", u"pt", u"cm",  u"em", u"ex", u"pc",
                                          u"ms", u"s", u"rem", u"vw", u"vh", u"deg", u"ch", u""};
  return Unit <= muNone ? texts[Unit] : u"";
}

String FormatMeasureNumber(Single Value) {
  if (!std::isfinite(Value)) return u"0";
  // Enough for the largest single: 39 digits, a sign, the point and three decimals.
  char buf[64];
  // to_chars ignores the locale, so the point is always ".". 1.5 gives "1.500" and is cut to
  // "1.5"; 2 gives "2.000" and loses its point too.
  auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(Value), std::chars_format::fixed, 3);
  std::string s(buf, res.ptr);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // Small negative numbers round to this: -0.0001 gives "-0.000", which is cut to "-0".
  if (s == "-0") s = "0";
  return AsciiToString(s);
}

String TMeasure::AsString() const {
  // Tested before mfZero because an auto measure can carry that flag too: both readers of "auto"
  // store 0 first.
  if (GetAuto()) return u"auto";
  if (Flags.Contains(mfZero)) return u"0";
  return FormatMeasureNumber(FValue) + MeasureUnitText(FMUnit);
}

Single TMeasure::Zoom() const { return Style ? Style->Zoom : 1; }

Single TMeasure::ToPixels() {
  if (!Flags.Contains(mfNotAuto)) return 0;
  // Has to precede the mfZero test: an operand such as 0% can leave that flag set although the sum
  // is not zero.
  if (Calc) {
    // The operands were converted with the zoom already; the result is not zoomed a second time.
    DecodeCalc();
    return FValue;
  }
  if (Flags.Contains(mfZero)) return 0;
  const double z = Zoom();
  const double v = FValue;
  switch (FMUnit) {
    case muPX:
      return ToSingle(z * v);
    case muPercent:
      // No zoom here, Parent alone sets the scale: 50% of 200 is 100. Without Parent the result is
      // 0.
      return Parent ? ToSingle(*Parent * v / 100) : 0;
    case muIN:
      return ToSingle(z * v * 96);
    case muMM:
      return ToSingle(z * v * 96 / 25.4);
    case muPt:
      // Absolute units go through 96 pixels per inch: 12pt is 12 * 96 / 72 = 16.
      return ToSingle(z * v * 96 / 72);
    case muCM:
      return ToSingle(z * v * 96 / 2.54);
    case muPC:
      return ToSingle(z * v * 96 / 6);
    case muEM:
      return ToSingle(z * v * StyleFontSize(Style));
    case muEX:
      return ToSingle(z * v * HalfEm(Style));
    case muCH:
      return ToSingle(z * v * ZeroAdvance(Style));
    case muREM:
      // The one unit rounded to whole pixels in this method, and only at the root: 1.5rem at zoom
      // 1 is 19.5 and gives 20.
      if (RemIsRoot(Style)) return ToSingle(RoundHalfAway(z * v * RootFontPixels));
      return ToSingle(z * v * RootFontSize(Style));
    case muVW:
      return ToSingle(z * v * ViewportPart(Style, true));
    case muVH:
      return ToSingle(z * v * ViewportPart(Style, false));
    default:
      // A number without a unit multiplies Parent, so 1.5 with a Parent of 20 gives 30; without
      // Parent the bare number comes back. Zoom plays no part.
      return Parent ? ToSingle(*Parent * v) : FValue;
  }
}

Integer TMeasure::ToIntPixels() {
  if (!Flags.Contains(mfNotAuto)) return 0;
  if (Calc) {
    DecodeCalc();
    return static_cast<Integer>(RoundHalfAway(FValue));
  }
  if (Flags.Contains(mfZero)) return 0;
  const double z = Zoom();
  const bool unzoomed = (z == 1);
  const double v = FValue;
  // Rounds once, after zooming: 10pt at zoom 1.5 is 13.33 * 1.5 and gives 20, whereas rounding
  // first would give 19.5.
  auto zoomed = [&](double x) { return static_cast<Integer>(RoundHalfAway(unzoomed ? x : z * x)); };
  switch (FMUnit) {
    case muPX:
      return zoomed(v);
    case muPercent:
      return Parent ? static_cast<Integer>(RoundHalfAway(*Parent * v / 100)) : 0;
    case muIN:
      return zoomed(v * 96);
    case muMM:
      return zoomed(v * 96 / 25.4);
    case muPt:
      return zoomed(v * 96 / 72);
    case muCM:
      return zoomed(v * 96 / 2.54);
    case muPC:
      return zoomed(v * 96 / 6);
    case muEM:
      // At zoom 1 em goes through Round, the other units through RoundHalfAway; merging the
      // branches could shift results that end in one half.
      if (unzoomed) return static_cast<Integer>(Round(v * StyleFontSize(Style)));
      return zoomed(v * StyleFontSize(Style));
    case muEX:
      return zoomed(v * HalfEm(Style));
    case muCH:
      return zoomed(v * ZeroAdvance(Style));
    case muREM:
      if (RemIsRoot(Style)) return zoomed(v * RootFontPixels);
      return zoomed(v * RootFontSize(Style));
    case muVW:
      return zoomed(v * ViewportPart(Style, true));
    case muVH:
      return zoomed(v * ViewportPart(Style, false));
    default:
      return static_cast<Integer>(RoundHalfAway(Parent ? *Parent * v : v));
  }
}

}  // namespace ht
