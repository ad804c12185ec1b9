/*
 * Writes the arguments of canvas calls as text and reads such lines back to repeat the calls on a
 * canvas. An object is written as a name with positional values, then the named fields that differ
 * from their defaults. On the way back, Run cuts the text into lines, RunScriptLine finds the
 * operation in kOps, and its entry reads the arguments through TArgs and TReader before it calls
 * the canvas. Read errors travel as TReadError until RunLine or Run turns them into EConvertError.
 * Both halves spell the same names and defaults, so a change in one needs its match in the other.
 */
#include "canvas/testing/canvas_notation.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>

#include "base/text_routines.h"
#include "canvas/testing/test_canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

// ---- Writing ------------------------------------------------------------------------------------------------------

namespace {

// Widens byte by byte without decoding, so S must be plain ASCII; the callers pass numbers made by
// std::to_string or std::to_chars.
void WriteAscii(String& Out, std::string_view S) {
  for (char c : S) Out.push_back(static_cast<Char>(c));
}

// Goes from the highest hex digit down: with Digits 4 the shifts are 12, 8, 4 and 0, so 0x1f gives
// "001f". Bits above the asked digits are dropped.
void WriteHex(String& Out, Cardinal V, int Digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int Shift = (Digits - 1) * 4; Shift >= 0; Shift -= 4) Out.push_back(static_cast<Char>(kHex[(V >> Shift) & 15]));
}

String Formatted(const std::function<void(String&)>& Write) {
  String S;
  Write(S);
  return S;
}

// Writes ",Name=value" for the fields whose written form differs from their default's, so that a log read back
// writes itself again.
class TFields {
 public:
  explicit TFields(String& AOut) : Out(AOut) {}

  // Compares the written forms and not the values. An Opacity of 1.001 is written like the default
  // 1 at two decimals, so it is left out, and a value read back from a log is judged the same way
  // when it is written again.
  void Num(StringView Name, double V, double Default = 0) {
    String Text, DefText;
    WriteNumber(Text, V);
    WriteNumber(DefText, Default);
    if (Text != DefText) Put(Name, Text);
  }
  void Int(StringView Name, Int64 V) {
    if (V != 0) Put(Name, AsciiToString(std::to_string(V)));
  }
  void Bool(StringView Name, Boolean V) {
    if (V) Put(Name, u"1");
  }
  void Color(StringView Name, Cardinal C) {
    if (C != 0) Put(Name, Formatted([C](String& S) { WriteColor(S, C); }));
  }
  void Str(StringView Name, StringView V) {
    if (!V.empty()) Put(Name, Formatted([V](String& S) { WriteQuoted(S, V); }));
  }
  // Values go out by name, which TReader::Enum looks up again, so renaming an enum value makes
  // older logs with that name unreadable.
  template <class E>
  void Enum(StringView Name, E V, E Default) {
    if (V != Default) Put(Name, String(EnumNameView(V)));
  }
  void RectF(StringView Name, const TRectF& R) {
    String Text = Formatted([&R](String& S) { WriteRectF(S, R); });
    if (Text != u"0,0,0,0") Put(Name, Text);
  }
  // The default is given by the caller because it is not fixed: WriteScene passes ViewPort, so a
  // ClipRect equal to it is left out.
  void Rect(StringView Name, const TRect& R, const TRect& Default) {
    if (R.Left != Default.Left || R.Top != Default.Top || R.Right != Default.Right || R.Bottom != Default.Bottom)
      Put(Name, Formatted([&R](String& S) { WriteRect(S, R); }));
  }
  void Put(StringView Name, StringView Value) {
    Out.push_back(u',');
    Out += Name;
    Out.push_back(u'=');
    Out += Value;
  }

 private:
  String& Out;
};

// Entries are parted by semicolons, as commas already part the fields around the array: {1, 2}
// becomes "[1;2]".
void WriteSingleArray(String& Out, const std::vector<Single>& A) {
  Out.push_back(u'[');
  for (size_t i = 0; i < A.size(); ++i) {
    if (i) Out.push_back(u';');
    WriteNumber(Out, A[i]);
  }
  Out.push_back(u']');
}

}  // namespace

void WriteNumber(String& Out, double V) {
  if (std::isfinite(V) && std::fabs(V) < 1e15) {
    AppendFloatToStrDigits(Out, V, 2);
    return;
  }
  // Infinities, NaN and magnitudes from 1e15 up take the shortest exact form, which fits in 32
  // characters. TReader::Number refuses them, so a line with such a value can be logged but not
  // run.
  char Buf[32];
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
  WriteAscii(Out, std::string_view(Buf, static_cast<size_t>(R.ptr - Buf)));
}

// Eight digits with the alpha first, so 0x80ff0000 becomes "#80ff0000"; the alpha is written even
// when it is ff.
void WriteColor(String& Out, Cardinal C) {
  Out.push_back(u'#');
  WriteHex(Out, C, 8);
}

void WriteQuoted(String& Out, StringView S) {
  Out.push_back(u'"');
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    switch (c) {
      case u'"':
        Out += u"\\\"";
        continue;
      case u'\\':
        Out += u"\\\\";
        continue;
      case u'\b':
        Out += u"\\b";
        continue;
      case u'\f':
        Out += u"\\f";
        continue;
      case u'\n':
        Out += u"\\n";
        continue;
      case u'\r':
        Out += u"\\r";
        continue;
      case u'\t':
        Out += u"\\t";
        continue;
      default:
        break;
    }
    bool Escape = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate followed by a low one is copied as a pair, and ++i steps over the second
      // half so that the loop does not meet it as a lone one.
      if (i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
        Out.push_back(c);
        Out.push_back(S[++i]);
        continue;
      }
      Escape = true;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      Escape = true;
    }
    if (Escape) {
      Out += u"\\u";
      WriteHex(Out, c, 4);
    } else {
      Out.push_back(c);
    }
  }
  Out.push_back(u'"');
}

void WriteRectF(String& Out, const TRectF& R) {
  WriteNumber(Out, R.Left);
  Out.push_back(u',');
  WriteNumber(Out, R.Top);
  Out.push_back(u',');
  WriteNumber(Out, R.Right);
  Out.push_back(u',');
  WriteNumber(Out, R.Bottom);
}

void WriteRect(String& Out, const TRect& R) {
  WriteAscii(Out, std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
                      std::to_string(R.Bottom));
}

// Colour and width are positional, in the order in which TArgs::Pen reads them; the names passed
// to F must match the ones it tests.
void WritePen(String& Out, const THtPen* P) {
  if (!P) {
    Out += u"nil";
    return;
  }
  Out += u"pen(";
  WriteColor(Out, P->Color());
  Out.push_back(u',');
  WriteNumber(Out, P->Width());
  TFields F(Out);
  F.Bool(u"AlignInset", P->AlignInset());
  F.Enum(u"Style", P->Style(), hpsSolid);
  F.Enum(u"LineJoin", P->LineJoin(), ljMiter);
  F.Enum(u"LineCap", P->LineCap(), lcFlat);
  F.Num(u"DashOffset", P->DashOffset());
  F.Enum(u"Mode", P->Mode, ldmCopy);
  if (!P->DashValues().empty()) F.Put(u"Dashes", Formatted([P](String& S) { WriteSingleArray(S, P->DashValues()); }));
  Out.push_back(u')');
}

void WriteMatrix(String& Out, const THtMatrixData& M) {
  Out += u"matrix(";
  for (int i = 0; i < 6; ++i) {
    if (i) Out.push_back(u',');
    WriteNumber(Out, M.Data[i]);
  }
  Out.push_back(u')');
}

void WriteBrush(String& Out, const THtBrush* B) {
  if (!B) {
    Out += u"nil";
    return;
  }
  Out += u"brush(";
  WriteColor(Out, B->Color());
  TFields F(Out);
  F.Enum(u"Kind", B->Kind, hbSolid);
  F.Num(u"OffsetX", B->OffsetX);
  F.Num(u"OffsetY", B->OffsetY);
  F.Num(u"CX", B->CX);
  F.Num(u"CY", B->CY);
  F.Num(u"FX", B->FX);
  F.Num(u"FY", B->FY);
  F.Num(u"Radius", B->Radius);
  // The identity is recognised by its written text, after the rounding to two decimals, and left
  // out like other defaults.
  String M = Formatted([B](String& S) { WriteMatrix(S, B->Matrix); });
  if (M != u"matrix(1,0,0,1,0,0)") F.Put(u"Matrix", M);
  F.Num(u"Angle", B->Angle);
  F.RectF(u"GradientRect", B->GradientRect);
  F.RectF(u"FillRect", B->FillRect);
  if (!B->GradientColors.empty()) {
    String Colors = u"[";
    for (size_t i = 0; i < B->GradientColors.size(); ++i) {
      if (i) Colors.push_back(u';');
      WriteColor(Colors, B->GradientColors[i]);
    }
    Colors.push_back(u']');
    F.Put(u"GradientColors", Colors);
  }
  if (!B->GradientPositions.empty())
    F.Put(u"GradientPositions", Formatted([B](String& S) { WriteSingleArray(S, B->GradientPositions); }));
  if (B->Image) F.Put(u"Image", Formatted([B](String& S) { WriteImage(S, B->Image); }));
  Out.push_back(u')');
}

void WriteFont(String& Out, const THtFont* Font) {
  if (!Font) {
    Out += u"nil";
    return;
  }
  Out += u"font(";
  WriteQuoted(Out, Font->Family());
  Out.push_back(u',');
  WriteNumber(Out, Font->Height());
  Out.push_back(u',');
  // The style set is written as its raw bits in decimal; TArgs::Font accepts 0 to 255 for it.
  WriteAscii(Out, std::to_string(Font->Style().Raw()));
  TFields F(Out);
  F.Num(u"Scale", Font->Scale(), 1);
  Out.push_back(u')');
}

void WriteTextStyle(String& Out, const THtTextStyle& S) {
  Out += u"style(";
  // Start marks the end of "style(", so that the comma Put writes before the first field can be
  // found and removed below. With no field written the sizes are equal and nothing is erased,
  // which gives "style()".
  const size_t Start = Out.size();
  TFields F(Out);
  F.Num(u"WordSpacing", S.WordSpacing);
  F.Num(u"LetterSpacing", S.LetterSpacing);
  F.Num(u"Opacity", S.Opacity, 1);
  F.Str(u"FontFeatures", S.FontFeatures);
  F.Enum(u"Overflow", S.Overflow, toClip);
  F.Bool(u"Shadow", S.Shadow);
  F.Bool(u"RTL", S.RTL);
  F.Color(u"Color", S.Color);
  F.Color(u"ShadowColor", S.ShadowColor);
  F.Color(u"DecorationColor", S.DecorationColor);
  F.Enum(u"DecorationStyle", S.DecorationStyle, tsSolid);
  F.Num(u"ShadowX", S.ShadowX);
  F.Num(u"ShadowY", S.ShadowY);
  F.Num(u"ShadowBlur", S.ShadowBlur);
  F.Enum(u"WritingMode", S.WritingMode, wmHorizontalTB);
  if (Out.size() > Start) Out.erase(Start, 1);  // no comma before the first field
  Out.push_back(u')');
}

void WritePath(String& Out, const THtPath* P) {
  if (!P) {
    Out += u"nil";
    return;
  }
  Out += u"path(";
  WriteQuoted(Out, P->AsString());
  TFields F(Out);
  F.Bool(u"FillModeWinding", P->FillModeWinding());
  F.Bool(u"ForClip", P->FForClip);
  Out.push_back(u')');
}

// A bitmap is described by its size alone, without its pixels. Another object is named by its
// class, and such a handle cannot be read back, since TArgs::Handle takes nil or a bitmap.
void WriteHandle(String& Out, const TObject* O) {
  if (!O) {
    Out += u"nil";
  } else if (Is<THtBitmap>(O)) {
    const auto* B = static_cast<const THtBitmap*>(O);
    Out += u"bitmap(";
    WriteAscii(Out, std::to_string(B->Width()) + "," + std::to_string(B->Height()));
    Out.push_back(u')');
  } else {
    Out += u"object(";
    WriteQuoted(Out, O->ClassName());
    Out.push_back(u')');
  }
}

void WriteScene(String& Out, const THtCanvasScene& S) {
  Out += u"scene(";
  WriteRect(Out, S.ViewPort);
  TFields F(Out);
  if (S.Canvas) F.Put(u"Canvas", Formatted([&S](String& T) { WriteHandle(T, S.Canvas); }));
  if (S.Window) F.Put(u"Window", AsciiToString(std::to_string(S.Window)));
  F.Rect(u"ClipRect", S.ClipRect, S.ViewPort);
  if (!S.Rects().empty()) {
    String Rects = u"[";
    for (size_t i = 0; i < S.Rects().size(); ++i) {
      if (i) Rects.push_back(u';');
      WriteRect(Rects, S.Rects()[i]);
    }
    Rects.push_back(u']');
    F.Put(u"UpdateRects", Rects);
  }
  F.Num(u"OffsetX", S.OffsetX);
  F.Num(u"OffsetY", S.OffsetY);
  F.Num(u"Scale", S.Scale, 1);
  F.Num(u"ScrollX", S.ScrollX);
  F.Num(u"ScrollY", S.ScrollY);
  if (S.Bitmap) F.Put(u"Bitmap", Formatted([&S](String& T) { WriteHandle(T, S.Bitmap); }));
  F.Bool(u"EditorMode", S.EditorMode);
  Out.push_back(u')');
}

// Size, flags and URL are written, not the picture. The reader also knows a File field that loads
// one, but it is not written here and has to be added to a script by hand.
void WriteImage(String& Out, const THtImage* I) {
  if (!I) {
    Out += u"nil";
    return;
  }
  Out += u"image(";
  WriteAscii(Out, std::to_string(I->Width) + "," + std::to_string(I->Height));
  TFields F(Out);
  F.Bool(u"Loaded", I->Loaded);
  F.Bool(u"Shared", I->Shared);
  F.Bool(u"HasMeta", I->HasMeta);
  F.Bool(u"MetaRef", I->MetaRef);
  F.Bool(u"Animated", I->Animated);
  F.Int(u"TotalDelay", I->TotalDelay);
  F.Int(u"LoadState", I->LoadState);
  F.Int(u"Kind", I->Kind);
  F.Str(u"URL", I->URL);
  Out.push_back(u')');
}

void WriteShadow(String& Out, const THtShadowProps& P) {
  Out += u"shadow(";
  WriteRectF(Out, P.R);
  TFields F(Out);
  F.Num(u"MaxBorderRadius", P.MaxBorderRadius);
  F.Bool(u"OneBorderRadius", P.OneBorderRadius);
  F.Num(u"HOffset", P.HOffset);
  F.Num(u"VOffset", P.VOffset);
  F.Num(u"Blur", P.Blur);
  F.Color(u"Color", P.Color);
  F.Color(u"BackgroundColor", P.BackgroundColor);
  F.Int(u"Opacity", P.Opacity);
  F.Bool(u"Inset", P.Inset);
  F.Bool(u"HasBackground", P.HasBackground);
  Out.push_back(u')');
}

THtLogLine& THtLogLine::Int(Int64 V) {
  Sep();
  WriteAscii(FText, std::to_string(V));
  return *this;
}

THtLogLine& THtLogLine::PointF(const TPointF& P) {
  Sep();
  WriteNumber(FText, P.X);
  FText.push_back(u',');
  WriteNumber(FText, P.Y);
  return *this;
}

THtLogLine& THtLogLine::Singles(const std::vector<Single>& A) {
  Sep();
  WriteSingleArray(FText, A);
  return *this;
}

// Records just whether there was a background. TArgs::Background accepts nil alone, so a FillImage
// line with "background()" cannot be run.
THtLogLine& THtLogLine::Background(const TElementBackground* B) {
  Sep();
  FText += B ? u"background()" : u"nil";
  return *this;
}

// ---- Reading ------------------------------------------------------------------------------------------------------

namespace {

// Lies below the 32-bit limit of 2147483647, so a whole number that passes this check also fits an
// Integer.
constexpr double kNumberLimit = 1e9;

bool IsIdentStart(Char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(Char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
int HexValue(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Not derived from Exception, so a handler for Exception does not catch it. RunLine and Run have
// their own handlers for it and pass it on as EConvertError.
struct TReadError {
  String Message;
};

// A cursor over one line.
class TReader {
 public:
  // Keeps a view and not a copy, so the text must outlive the reader.
  explicit TReader(StringView AText) : S(AText) {}

  // P counts from 0 and the reported column from 1, so P at 4 reads "at column 5". Run strips
  // leading blanks before the reader sees the line, so the columns there count from the first
  // other character.
  [[noreturn]] void Fail(StringView What) const {
    String Message(What);
    Message += u" at column " + AsciiToString(std::to_string(P + 1));
    throw TReadError{Message};
  }
  void Blanks() {
    while (P < S.size() && (S[P] == ' ' || S[P] == '\t')) ++P;
  }
  bool End() {
    Blanks();
    return P >= S.size();
  }
  Char Peek() {
    Blanks();
    return P < S.size() ? S[P] : Char(0);
  }
  // On a mismatch nothing but blanks is consumed, so callers can try one character after another.
  bool Accept(Char c) {
    if (Peek() != c) return false;
    ++P;
    return true;
  }
  void Expect(Char c) {
    if (!Accept(c)) Fail(String(u"expected \"") + c + u"\"");
  }
  String Ident() {
    Blanks();
    const size_t Start = P;
    if (P < S.size() && IsIdentStart(S[P]))
      while (P < S.size() && IsIdentChar(S[P])) ++P;
    if (P == Start) Fail(u"expected a name");
    return String(S.substr(Start, P - Start));
  }
  // The word w, not followed by more name characters.
  bool AcceptWord(StringView W) {
    Blanks();
    // substr clips at the end of the text, so a shorter rest simply differs from W. The next line
    // rejects a longer name: "nilly" is not taken for "nil".
    if (S.substr(P, W.size()) != W) return false;
    if (P + W.size() < S.size() && IsIdentChar(S[P + W.size()])) return false;
    P += W.size();
    return true;
  }
  void ExpectObject(StringView Name) {
    if (!AcceptWord(Name)) Fail(String(u"expected ") + String(Name) + u"(...)");
    Expect(u'(');
  }
  bool AtNumber() {
    const Char c = Peek();
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
  }
  double Number() {
    Blanks();
    // Gathers the characters that can be part of a number, up to 64, and leaves the judgement to
    // std::from_chars, so the result does not depend on the locale.
    std::string Ascii;
    while (P < S.size() && Ascii.size() < 64) {
      const Char c = S[P];
      if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) break;
      Ascii.push_back(static_cast<char>(c));
      ++P;
    }
    // std::from_chars takes no leading plus sign, so it is removed first.
    if (!Ascii.empty() && Ascii[0] == '+') Ascii.erase(0, 1);
    double V = 0;
    const auto R = std::from_chars(Ascii.data(), Ascii.data() + Ascii.size(), V);
    // The whole run must be used up, so "1-2" is an error and not the number 1. For a malformed
    // number P has already moved on, so the column reported lies behind it.
    if (Ascii.empty() || R.ec != std::errc() || R.ptr != Ascii.data() + Ascii.size()) Fail(u"expected a number");
    if (!std::isfinite(V) || std::fabs(V) > kNumberLimit) Fail(u"number out of range");
    return V;
  }
  Single Float() { return static_cast<Single>(Number()); }
  Int64 Int(Int64 Lo, Int64 Hi) {
    const double V = Number();
    // Whole numbers in other notations pass, such as "1e3" for 1000, while 2.5 is refused. The
    // range is checked on the double before the cast, which is undefined for a value that does not
    // fit.
    if (V != std::floor(V) || V < static_cast<double>(Lo) || V > static_cast<double>(Hi))
      Fail(u"expected an integer from " + AsciiToString(std::to_string(Lo)) + u" to " +
           AsciiToString(std::to_string(Hi)));
    return static_cast<Int64>(V);
  }
  Integer Integer32() { return static_cast<Integer>(Int(-1000000000, 1000000000)); }
  Boolean Bool() {
    if (Accept(u'0')) return false;
    if (Accept(u'1')) return true;
    Fail(u"expected 0 or 1");
  }
  Cardinal Color() {
    Expect(u'#');
    Cardinal V = 0;
    size_t Digits = 0;
    // Reads up to nine digits, one more than allowed, so that a number that is too long is seen as
    // such and refused below instead of leaving a stray digit behind.
    while (P < S.size() && HexValue(S[P]) >= 0 && Digits < 9) {
      V = (V << 4) | static_cast<Cardinal>(HexValue(S[P++]));
      ++Digits;
    }
    // Six digits mean an opaque colour: "#ff0000" gives 0xffff0000.
    if (Digits == 6) return V | 0xFF000000u;
    if (Digits != 8) Fail(u"expected a colour #aarrggbb");
    return V;
  }
  // Undoes WriteQuoted and also accepts an escaped slash. A backslash before a character not
  // listed here is an error, not a literal backslash.
  String Quoted() {
    Expect(u'"');
    String Out;
    while (true) {
      if (P >= S.size()) Fail(u"unterminated string");
      const Char c = S[P++];
      if (c == '"') return Out;
      if (c != '\\') {
        Out.push_back(c);
        continue;
      }
      if (P >= S.size()) Fail(u"unterminated string");
      const Char e = S[P++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          Out.push_back(e);
          break;
        case 'b':
          Out.push_back(u'\b');
          break;
        case 'f':
          Out.push_back(u'\f');
          break;
        case 'n':
          Out.push_back(u'\n');
          break;
        case 'r':
          Out.push_back(u'\r');
          break;
        case 't':
          Out.push_back(u'\t');
          break;
        case 'u': {
          unsigned V = 0;
          for (int k = 0; k < 4; ++k) {
            const int h = P < S.size() ? HexValue(S[P]) : -1;
            if (h < 0) Fail(u"bad \\u escape");
            V = V * 16 + static_cast<unsigned>(h);
            ++P;
          }
          Out.push_back(static_cast<Char>(V));
          break;
        }
        default:
          Fail(u"bad escape");
      }
    }
  }
  TRectF RectF() {
    TRectF R;
    R.Left = Float();
    Expect(u',');
    R.Top = Float();
    Expect(u',');
    R.Right = Float();
    Expect(u',');
    R.Bottom = Float();
    return R;
  }
  TRect Rect() {
    TRect R;
    R.Left = Integer32();
    Expect(u',');
    R.Top = Integer32();
    Expect(u',');
    R.Right = Integer32();
    Expect(u',');
    R.Bottom = Integer32();
    return R;
  }
  TPointF PointF() {
    TPointF Pt;
    Pt.X = Float();
    Expect(u',');
    Pt.Y = Float();
    return Pt;
  }
  template <class E>
  E Enum() {
    // The name must match exactly, case included. The index found is cast to the value, so this
    // works for enums that count up from 0 without gaps.
    const String Name = Ident();
    const TEnumInfo* Info = EnumTypeInfo<E>();
    for (Integer i = 0; i < Info->Count; ++i)
      if (Info->Name(i) == Name) return static_cast<E>(i);
    Fail(u"unknown " + String(Info->TypeName) + u" value " + Name);
  }
  bool Nil() { return AcceptWord(u"nil"); }
  // "[a;b]" read element by element; "nil" is an empty array.
  template <class F>
  void Array(F&& Element) {
    // Both "nil" and "[]" return without calling Element. After a semicolon an element has to
    // follow, so "[1;]" is an error.
    if (Nil()) return;
    Expect(u'[');
    if (Accept(u']')) return;
    do Element();
    while (Accept(u';'));
    Expect(u']');
  }
  std::vector<Single> Singles() {
    std::vector<Single> A;
    Array([&] { A.push_back(Float()); });
    return A;
  }
  // After an object's positional values (Positional true) or right after "(": the named fields up to ")".
  template <class F>
  void Fields(bool Positional, StringView Object, F&& Field) {
    // Any tells whether something stands before the next field and a comma is due: after the width
    // of a pen one is needed at once, while "style(RTL=1)" starts without.
    bool Any = Positional;
    while (!Accept(u')')) {
      if (Any) Expect(u',');
      const String Name = Ident();
      Expect(u'=');
      // Field must read the value itself and return true; false means that it does not know the
      // name and has read nothing.
      if (!Field(Name)) Fail(u"unknown field " + Name + u" of " + String(Object));
      Any = true;
    }
  }

  StringView S;
  // Index of the next character, at most S.size(), which the substr calls on S rely on.
  // TArgs::Path sets it back to move the column of an error.
  size_t P = 0;
};

// Readers of the values that need the script's canvas and keep what they make.
class TArgs {
 public:
  TArgs(THtCanvasScript& AScript, TReader& AReader) : Script(AScript), R(AReader) {}

  // Pens, brushes, paths, bitmaps and images are made through the canvas's class, so that a
  // back-end gets objects of its own kinds.
  THtCanvasClass Cls() { return Script.Canvas().ClassType(); }

  THtPen* Pen() {
    if (R.Nil()) return nullptr;
    R.ExpectObject(u"pen");
    const Cardinal Color = R.Color();
    R.Expect(u',');
    const Single Width = R.Float();
    // The pen goes to Script.Keep before its fields are read, so P stays usable after this method
    // and the canvas can be given the plain pointer.
    THtPen* P = Script.Keep(Cls()->PenClass()->Create(Color, Width));
    R.Fields(true, u"pen", [&](const String& Name) {
      if (Name == u"AlignInset")
        P->SetAlignInset(R.Bool());
      else if (Name == u"Style")
        P->SetStyle(R.Enum<THtPenStyle>());
      else if (Name == u"LineJoin")
        P->SetLineJoin(R.Enum<THtLineJoin>());
      else if (Name == u"LineCap")
        P->SetLineCap(R.Enum<THtLineCap>());
      else if (Name == u"DashOffset")
        P->SetDashOffset(R.Float());
      else if (Name == u"Mode")
        P->Mode = R.Enum<THtLineDrawMode>();
      else if (Name == u"Dashes") {
        // An empty list is stored as a null pointer, not as an empty array.
        std::vector<Single> D = R.Singles();
        P->Dashes = D.empty() ? nullptr : std::make_shared<TSingleArray>(std::move(D));
      } else
        return false;
      return true;
    });
    return P;
  }

  THtMatrixData Matrix() {
    R.ExpectObject(u"matrix");
    // All six entries are required and no named fields follow, so the closing bracket is read here
    // and not by Fields.
    Single V[6];
    for (int i = 0; i < 6; ++i) {
      if (i) R.Expect(u',');
      V[i] = R.Float();
    }
    R.Expect(u')');
    THtMatrixData M;
    M.Init(V[0], V[1], V[2], V[3], V[4], V[5]);
    return M;
  }

  THtBrush* Brush() {
    if (R.Nil()) return nullptr;
    R.ExpectObject(u"brush");
    const Cardinal Color = R.Color();
    THtBrush Values(Color);  // collects the fields; the brush is then made by the constructor of its kind
    R.Fields(true, u"brush", [&](const String& Name) {
      if (Name == u"Kind")
        Values.Kind = R.Enum<THtBrushKind>();
      else if (Name == u"OffsetX")
        Values.OffsetX = R.Float();
      else if (Name == u"OffsetY")
        Values.OffsetY = R.Float();
      else if (Name == u"CX")
        Values.CX = R.Float();
      else if (Name == u"CY")
        Values.CY = R.Float();
      else if (Name == u"FX")
        Values.FX = R.Float();
      else if (Name == u"FY")
        Values.FY = R.Float();
      else if (Name == u"Radius")
        Values.Radius = R.Float();
      else if (Name == u"Matrix")
        Values.Matrix = Matrix();
      else if (Name == u"Angle")
        Values.Angle = R.Float();
      else if (Name == u"GradientRect")
        Values.GradientRect = R.RectF();
      else if (Name == u"FillRect")
        Values.FillRect = R.RectF();
      else if (Name == u"GradientColors")
        R.Array([&] { Values.GradientColors.push_back(R.Color()); });
      else if (Name == u"GradientPositions")
        Values.GradientPositions = R.Singles();
      else if (Name == u"Image")
        Values.Image = Image();
      else
        return false;
      return true;
    });
    // The kind may come after other fields, so the choice of constructor waits until they are all
    // read. A kind other than gradient and radial goes through Create and gets its Kind below.
    std::unique_ptr<THtBrush> B;
    if (Values.Kind == hbGradient)
      B = Cls()->BrushClass()->CreateGradient(Values.GradientRect, 0, 0, Values.Angle, Values.FillRect);
    else if (Values.Kind == hbRadial)
      B = Cls()->BrushClass()->CreateRadialGradient(Values.OffsetX, Values.OffsetY, Values.CX, Values.CY, Values.FX,
                                                    Values.FY, Values.Radius, Values.Matrix);
    else
      B = Cls()->BrushClass()->Create(Color);
    // The factory methods take just part of the values; CreateGradient, for one, gets neither the
    // colour nor the offsets. So the collected values are copied whatever the kind, after
    // construction so that they replace what the factory set.
    B->SetColor(Color);
    B->Kind = Values.Kind;
    B->OffsetX = Values.OffsetX;
    B->OffsetY = Values.OffsetY;
    B->CX = Values.CX;
    B->CY = Values.CY;
    B->FX = Values.FX;
    B->FY = Values.FY;
    B->Radius = Values.Radius;
    B->Matrix = Values.Matrix;
    B->Angle = Values.Angle;
    B->GradientRect = Values.GradientRect;
    B->FillRect = Values.FillRect;
    // Through the setter, so that a back-end's native gradient gets the stops too.
    if (!Values.GradientColors.empty() || !Values.GradientPositions.empty())
      B->SetGradientColors(Values.GradientPositions, Values.GradientColors);
    B->Image = Values.Image;
    return Script.Keep(std::move(B));
  }

  THtFont* Font() {
    if (R.Nil()) return nullptr;
    R.ExpectObject(u"font");
    const String Family = R.Quoted();
    R.Expect(u',');
    const Single Height = R.Float();
    R.Expect(u',');
    const auto Style = THtFontStyles::FromRaw(static_cast<uint8_t>(R.Int(0, 255)));
    Single Scale = 1;
    R.Fields(true, u"font", [&](const String& Name) {
      if (Name != u"Scale") return false;
      Scale = R.Float();
      return true;
    });
    // The font comes from a collection and is not passed to Script.Keep. GetFont is not told the
    // scale, so it is set even when it is 1; a font handed out a second time could otherwise still
    // have that of an earlier line.
    THtFont* F = Script.Fonts().GetFont(Family, Height, Style);
    F->SetScale(Scale);
    return F;
  }

  THtTextStyle Style() {
    R.ExpectObject(u"style");
    // Fields not named keep what THtTextStyle starts with, so the defaults in WriteTextStyle have
    // to equal those.
    THtTextStyle S;
    R.Fields(false, u"style", [&](const String& Name) {
      if (Name == u"WordSpacing")
        S.WordSpacing = R.Float();
      else if (Name == u"LetterSpacing")
        S.LetterSpacing = R.Float();
      else if (Name == u"Opacity")
        S.Opacity = R.Float();
      else if (Name == u"FontFeatures")
        S.FontFeatures = R.Quoted();
      else if (Name == u"Overflow")
        S.Overflow = R.Enum<TCSSTextOverflow>();
      else if (Name == u"Shadow")
        S.Shadow = R.Bool();
      else if (Name == u"RTL")
        S.RTL = R.Bool();
      else if (Name == u"Color")
        S.Color = R.Color();
      else if (Name == u"ShadowColor")
        S.ShadowColor = R.Color();
      else if (Name == u"DecorationColor")
        S.DecorationColor = R.Color();
      else if (Name == u"DecorationStyle")
        S.DecorationStyle = R.Enum<TCSSTextDecorationStyle>();
      else if (Name == u"ShadowX")
        S.ShadowX = R.Float();
      else if (Name == u"ShadowY")
        S.ShadowY = R.Float();
      else if (Name == u"ShadowBlur")
        S.ShadowBlur = R.Float();
      else if (Name == u"WritingMode")
        S.WritingMode = R.Enum<TCSSWritingMode>();
      else
        return false;
      return true;
    });
    return S;
  }

  THtPath* Path() {
    if (R.Nil()) return nullptr;
    R.ExpectObject(u"path");
    // Remembered so that an error in the path data can be reported where the string starts, after
    // the cursor has moved past the whole object.
    const size_t DataAt = R.P;
    const String Data = R.Quoted();
    Boolean Winding = false, ForClip = false;
    R.Fields(true, u"path", [&](const String& Name) {
      if (Name == u"FillModeWinding")
        Winding = R.Bool();
      else if (Name == u"ForClip")
        ForClip = R.Bool();
      else
        return false;
      return true;
    });
    // ForClip is a constructor argument, so the fields have to be read before the path is made.
    std::unique_ptr<THtPath> Made = Cls()->PathClass()->Create(ForClip);
    try {
      Made->Parse(Data);
    } catch (const Exception& E) {
      // Fail takes the column from P, so P is set back first. The exception of Parse becomes a
      // TReadError with the same message.
      R.P = DataAt;
      R.Fail(E.Message());
    }
    Made->SetFillModeWinding(Winding);
    return Script.Keep(std::move(Made));
  }

  THtBitmap* Bitmap() {
    R.ExpectObject(u"bitmap");
    const auto W = static_cast<Integer>(R.Int(0, 1 << 20));
    R.Expect(u',');
    const auto H = static_cast<Integer>(R.Int(0, 1 << 20));
    R.Expect(u')');
    // A bitmap a script names is not one the drawing made: the test bitmaps' log does not show it.
    THtCanvasLog& Log = *TestCanvasLog();
    // exchange returns the former state, which is put back on both ways out; a log that was off
    // before stays off.
    const Boolean WasLogging = Log.Enabled.exchange(false);
    std::unique_ptr<THtBitmap> B;
    try {
      B = Cls()->BitmapClass()->Create(W, H, true);
    } catch (...) {
      Log.Enabled = WasLogging;
      throw;
    }
    Log.Enabled = WasLogging;
    return Script.Keep(std::move(B));
  }

  // A platform object handle of a scene: nil or a bitmap.
  TObject* Handle() {
    if (R.Nil()) return nullptr;
    return Bitmap();
  }

  THtImage* Image() {
    if (R.Nil()) return nullptr;
    R.ExpectObject(u"image");
    THtImage* I = Script.Keep(Cls()->ImageClass()->CreateImage());
    bool Positional = false;
    // The size is optional, so an image may be given by its File field alone. Positional then
    // tells Fields whether a comma is due, and tells LoadImageFile whether a given size must be
    // kept.
    if (R.AtNumber()) {
      I->Width = R.Integer32();
      R.Expect(u',');
      I->Height = R.Integer32();
      Positional = true;
    }
    R.Fields(Positional, u"image", [&](const String& Name) {
      if (Name == u"Loaded")
        I->Loaded = R.Bool();
      else if (Name == u"Shared")
        I->Shared = R.Bool();
      else if (Name == u"HasMeta")
        I->HasMeta = R.Bool();
      else if (Name == u"MetaRef")
        I->MetaRef = R.Bool();
      else if (Name == u"Animated")
        I->Animated = R.Bool();
      else if (Name == u"TotalDelay")
        I->TotalDelay = R.Integer32();
      else if (Name == u"LoadState")
        I->LoadState = static_cast<Byte>(R.Int(0, 255));
      else if (Name == u"Kind")
        I->Kind = static_cast<Byte>(R.Int(0, 255));
      else if (Name == u"URL")
        I->URL = R.Quoted();
      else if (Name == u"File")
        LoadImageFile(*I, R.Quoted(), Positional);
      else
        return false;
      return true;
    });
    return I;
  }

  THtShadowProps Shadow() {
    R.ExpectObject(u"shadow");
    THtShadowProps S;
    S.R = R.RectF();
    R.Fields(true, u"shadow", [&](const String& Name) {
      if (Name == u"MaxBorderRadius")
        S.MaxBorderRadius = R.Float();
      else if (Name == u"OneBorderRadius")
        S.OneBorderRadius = R.Bool();
      else if (Name == u"HOffset")
        S.HOffset = R.Float();
      else if (Name == u"VOffset")
        S.VOffset = R.Float();
      else if (Name == u"Blur")
        S.Blur = R.Float();
      else if (Name == u"Color")
        S.Color = R.Color();
      else if (Name == u"BackgroundColor")
        S.BackgroundColor = R.Color();
      else if (Name == u"Opacity")
        S.Opacity = static_cast<Byte>(R.Int(0, 255));
      else if (Name == u"Inset")
        S.Inset = R.Bool();
      else if (Name == u"HasBackground")
        S.HasBackground = R.Bool();
      else
        return false;
      return true;
    });
    return S;
  }

  THtCanvasScene Scene() {
    R.ExpectObject(u"scene");
    THtCanvasScene S;
    // Init runs first so that the fields replace what it has set from the viewport.
    S.Init(R.Rect(), nullptr);
    R.Fields(true, u"scene", [&](const String& Name) {
      if (Name == u"Canvas")
        S.Canvas = Handle();
      else if (Name == u"Window")
        S.Window = static_cast<uintptr_t>(R.Int(0, 1000000000));
      else if (Name == u"ClipRect")
        S.ClipRect = R.Rect();
      else if (Name == u"UpdateRects") {
        auto Rects = std::make_shared<TRectArray>();
        R.Array([&] { Rects->push_back(R.Rect()); });
        S.UpdateRects = Rects->empty() ? nullptr : Rects;
      } else if (Name == u"OffsetX")
        S.OffsetX = R.Float();
      else if (Name == u"OffsetY")
        S.OffsetY = R.Float();
      else if (Name == u"Scale")
        S.Scale = R.Float();
      else if (Name == u"ScrollX")
        S.ScrollX = R.Float();
      else if (Name == u"ScrollY")
        S.ScrollY = R.Float();
      else if (Name == u"Bitmap")
        S.Bitmap = Handle();
      else if (Name == u"EditorMode")
        S.EditorMode = R.Bool();
      else
        return false;
      return true;
    });
    return S;
  }

  const TElementBackground* Background() {
    // There is no notation for the contents, so nil is the one value accepted. Fail does not
    // return, which is why no return follows.
    if (R.Nil()) return nullptr;
    R.Fail(u"element backgrounds cannot be read back");
  }

  // THtPath or a rectangle, for IntersectClip.
  bool AtPath() {
    // Looks ahead and consumes nothing but blanks. A nil counts as a path, so a null clip goes to
    // the path overload of IntersectClip.
    R.Blanks();
    return R.S.substr(R.P, 5) == u"path(" || R.S.substr(R.P, 3) == u"nil";
  }

  THtCanvasScript& Script;
  TReader& R;

 private:
  void LoadImageFile(THtImage& I, const String& FileName, bool KeepSize) {
    // Checked before the file is opened; AllowFiles has to be set on the script by whoever runs
    // it.
    if (!Script.AllowFiles) R.Fail(u"this script may not read files");
    // Bounded, so that a device file cannot make the script read forever.
    constexpr std::streamsize kLimit = 64 << 20;
    std::ifstream In(Utf16ToUtf8(FileName), std::ios::binary);
    if (!In) R.Fail(u"cannot open " + FileName);
    THtBytes Bytes;
    char Buf[65536];
    // The last read usually comes up short and fails, yet gcount still tells how much arrived. A
    // file of 100000 bytes gives 65536, then 34464 from a failed read, then 0, which ends the
    // loop.
    while (In.read(Buf, sizeof Buf) || In.gcount() > 0) {
      Bytes.insert(Bytes.end(), Buf, Buf + In.gcount());
      if (static_cast<std::streamsize>(Bytes.size()) > kLimit) R.Fail(u"image file too large: " + FileName);
    }
    // Loading may set the size of the picture itself, so a size given in the line is saved here
    // and put back afterwards.
    const Integer W = I.Width, H = I.Height;
    I.LoadFromBytes(Bytes, false);
    if (KeepSize) {
      I.Width = W;
      I.Height = H;
    }
  }
};

using TOpFn = void (*)(TArgs&);

// Run is a plain function pointer, so the lambdas in the table cannot capture and get the script
// and the reader through TArgs.
struct TOp {
  StringView Name;
  TOpFn Run;
};

// Every operation reads all its arguments and checks the end of the line before it calls the canvas, so that a
// line that cannot be read does nothing.
#define HT_OP(Name, ...)                 \
  TOp {                                  \
    u"" #Name, [](TArgs& A) {            \
      [[maybe_unused]] TReader& R = A.R; \
      THtCanvas& C = A.Script.Canvas();  \
      __VA_ARGS__                        \
    }                                    \
  }
#define HT_DONE \
  if (!R.End()) R.Fail(u"unexpected text");

// Arguments are read into locals and not inside the call, because C++ does not fix the order in
// which call arguments are evaluated, while declarators in one declaration run from left to right.
// The reading order is the notation of the line and follows the parameters of the method:
// DrawWavyLine has its pen last, DrawTextShadow its style before its font. A new canvas operation
// needs an entry here to be run from a script.
const TOp kOps[] = {
    HT_OP(BeginScene, {
      const THtCanvasScene S = A.Scene();
      HT_DONE C.BeginScene(S);
    }),
    HT_OP(BeforeEndScene, { HT_DONE C.BeforeEndScene(); }),
    HT_OP(EndScene, { HT_DONE C.EndScene(); }),
    HT_OP(SaveState, { HT_DONE C.SaveState(); }),
    HT_OP(RestoreState, { HT_DONE C.RestoreState(); }),
    HT_OP(IntersectClip, {
      if (A.AtPath()) {
        THtPath* P = A.Path();
        HT_DONE C.IntersectClip(P);
      } else {
        const TRectF Rc = R.RectF();
        HT_DONE C.IntersectClip(Rc);
      }
    }),
    HT_OP(SetClip, {
      const TRectF Rc = R.RectF();
      HT_DONE C.SetClip(Rc);
    }),
    HT_OP(SetSmoothingMode, {
      const Boolean B = R.Bool();
      HT_DONE C.SetSmoothingMode(B);
    }),
    HT_OP(SetCompositingMode, {
      const Boolean B = R.Bool();
      HT_DONE C.SetCompositingMode(B);
    }),
    HT_OP(DrawPath, {
      THtPen* P = A.Pen();
      THtPath* Pa = A.Path();
      HT_DONE C.DrawPath(P, Pa);
    }),
    HT_OP(FillPath, {
      THtBrush* B = A.Brush();
      THtPath* Pa = A.Path();
      HT_DONE C.FillPath(B, Pa);
    }),
    HT_OP(DrawLine, {
      THtPen* P = A.Pen();
      const Single x1 = R.Float(), y1 = R.Float(), x2 = R.Float(), y2 = R.Float();
      HT_DONE C.DrawLine(P, x1, y1, x2, y2);
    }),
    HT_OP(DrawArc, {
      THtPen* P = A.Pen();
      const Single X = R.Float(), Y = R.Float(), W = R.Float(), H = R.Float(), S = R.Float(), Sw = R.Float();
      HT_DONE C.DrawArc(P, X, Y, W, H, S, Sw);
    }),
    HT_OP(FillEllipse, {
      THtBrush* B = A.Brush();
      const Single X = R.Float(), Y = R.Float(), W = R.Float(), H = R.Float();
      HT_DONE C.FillEllipse(B, X, Y, W, H);
    }),
    HT_OP(DrawEllipse, {
      THtPen* P = A.Pen();
      const Single X = R.Float(), Y = R.Float(), W = R.Float(), H = R.Float();
      HT_DONE C.DrawEllipse(P, X, Y, W, H);
    }),
    HT_OP(FillRectangle, {
      THtBrush* B = A.Brush();
      const Single X = R.Float(), Y = R.Float(), W = R.Float(), H = R.Float();
      HT_DONE C.FillRectangle(B, X, Y, W, H);
    }),
    HT_OP(DrawRectangle, {
      THtPen* P = A.Pen();
      const Single X = R.Float(), Y = R.Float(), W = R.Float(), H = R.Float();
      HT_DONE C.DrawRectangle(P, X, Y, W, H);
    }),
    HT_OP(RoundRect, {
      THtPen* P = A.Pen();
      const TRectF Rc = R.RectF();
      const Single Rx = R.Float(), Ry = R.Float();
      HT_DONE C.RoundRect(P, Rc, Rx, Ry);
    }),
    HT_OP(FillRoundRect, {
      THtBrush* B = A.Brush();
      const TRectF Rc = R.RectF();
      const Single Rx = R.Float(), Ry = R.Float();
      HT_DONE C.FillRoundRect(B, Rc, Rx, Ry);
    }),
    HT_OP(DrawCheck, {
      const TRect Rc = R.Rect();
      const Integer Dpi = R.Integer32();
      const Boolean Ch = R.Bool(), Ac = R.Bool(), Ho = R.Bool(), Di = R.Bool();
      HT_DONE C.DrawCheck(Rc, Dpi, Ch, Ac, Ho, Di);
    }),
    HT_OP(DrawRadio, {
      const TRect Rc = R.Rect();
      const Integer Dpi = R.Integer32();
      const Boolean Ch = R.Bool(), Ac = R.Bool(), Ho = R.Bool(), Di = R.Bool();
      HT_DONE C.DrawRadio(Rc, Dpi, Ch, Ac, Ho, Di);
    }),
    HT_OP(DrawButton, {
      const TRect Rc = R.Rect();
      const Integer Dpi = R.Integer32();
      const Boolean Ch = R.Bool(), Ac = R.Bool(), Ho = R.Bool(), Di = R.Bool();
      HT_DONE C.DrawButton(Rc, Dpi, Ch, Ac, Ho, Di);
    }),
    HT_OP(DrawWavyLine, {
      const Single x1 = R.Float(), y1 = R.Float(), x2 = R.Float(), y2 = R.Float();
      THtPen* P = A.Pen();
      HT_DONE C.DrawWavyLine(x1, y1, x2, y2, P);
    }),
    HT_OP(DrawString, {
      const String S = R.Quoted();
      const TRectF Rc = R.RectF();
      THtFont* F = A.Font();
      const THtTextStyle St = A.Style();
      const Integer First = R.Integer32(), Len = R.Integer32();
      HT_DONE C.DrawString(S, Rc, F, St, First, Len);
    }),
    HT_OP(DrawStringEx, {
      const String S = R.Quoted();
      const TRectF Rc = R.RectF();
      THtFont* F = A.Font();
      const THtTextStyle St = A.Style();
      const std::vector<Single> Spacing = R.Singles();
      THtBrush* Fill = A.Brush();
      THtPen* Stroke = A.Pen();
      const Integer First = R.Integer32(), Len = R.Integer32();
      HT_DONE C.DrawStringEx(S, Rc, F, St, Spacing, Fill, Stroke, First, Len);
    }),
    HT_OP(DrawLink, {
      const TRectF Rc = R.RectF();
      const String Href = R.Quoted();
      const Boolean Anchor = R.Bool();
      HT_DONE C.DrawLink(Rc, Href, Anchor);
    }),
    HT_OP(BeginLink, {
      const String Href = R.Quoted();
      const String Title = R.Quoted();
      HT_DONE C.BeginLink(Href, Title);
    }),
    HT_OP(EndLink, { HT_DONE C.EndLink(); }),
    HT_OP(ScaleTransform, {
      const Single X = R.Float(), Y = R.Float();
      HT_DONE C.ScaleTransform(X, Y);
    }),
    HT_OP(TranslateTransform, {
      const Single X = R.Float(), Y = R.Float();
      HT_DONE C.TranslateTransform(X, Y);
    }),
    HT_OP(RotateTransform, {
      const Single An = R.Float();
      HT_DONE C.RotateTransform(An);
    }),
    HT_OP(MatrixTransform, {
      const THtMatrixData M = A.Matrix();
      const Boolean Add = R.Bool();
      HT_DONE C.MatrixTransform(M, Add);
    }),
    HT_OP(DrawShadow, {
      THtPath* P = A.Path();
      const THtShadowProps Props = A.Shadow();
      HT_DONE C.DrawShadow(P, Props);
    }),
    HT_OP(DrawTextShadow, {
      const String S = R.Quoted();
      const TRectF Rc = R.RectF();
      const THtTextStyle St = A.Style();
      THtFont* F = A.Font();
      const Single Hx = R.Float(), Vy = R.Float(), Blur = R.Float();
      const Cardinal Color = R.Color();
      HT_DONE C.DrawTextShadow(S, Rc, St, F, Hx, Vy, Blur, Color);
    }),
    HT_OP(BlurRect, {
      const TRectF Rc = R.RectF();
      THtPath* P = A.Path();
      const Single Radius = R.Float();
      HT_DONE C.BlurRect(Rc, P, Radius);
    }),
    HT_OP(DrawImage, {
      THtImage* I = A.Image();
      const TRectF Rc = R.RectF();
      const Single Opacity = R.Float();
      HT_DONE C.DrawImage(I, Rc, Opacity);
    }),
    HT_OP(FillImage, {
      const TRectF Rc = R.RectF();
      THtImage* I = A.Image();
      const Single Dx = R.Float(), Dy = R.Float();
      const TElementBackground* Bg = A.Background();
      const Single Opacity = R.Float(), Radius = R.Float();
      HT_DONE C.FillImage(Rc, I, Dx, Dy, Bg, Opacity, Radius);
    }),
    HT_OP(FillTiledImage, {
      THtImage* I = A.Image();
      const Single Tw = R.Float(), Th = R.Float();
      const TRectF Rc = R.RectF();
      const TPointF Origin = R.PointF();
      const Boolean Rx = R.Bool(), Ry = R.Bool();
      const Single Opacity = R.Float(), Radius = R.Float();
      HT_DONE C.FillTiledImage(I, Tw, Th, Rc, Origin, Rx, Ry, Opacity, Radius);
    }),
    HT_OP(DrawBitmap, {
      THtBitmap* B = R.Nil() ? nullptr : A.Bitmap();
      const TRectF Dest = R.RectF();
      const TRect Src = R.Rect();
      const Single Opacity = R.Float();
      HT_DONE C.DrawBitmap(B, Dest, Src, Opacity);
    }),
    HT_OP(Clear, {
      const Cardinal Color = R.Color();
      HT_DONE C.Clear(Color);
    }),
    HT_OP(BeginPaging, {
      const Single W = R.Float(), H = R.Float();
      const Integer Dpi = static_cast<Integer>(R.Int(1, 100000));
      HT_DONE C.BeginPaging(W, H, Dpi);
    }),
    HT_OP(EndPaging, { HT_DONE C.EndPaging(); }),
    HT_OP(NewPage, {
      const TCSSOrientation O = R.Enum<TCSSOrientation>();
      HT_DONE C.NewPage(O);
    }),
};

#undef HT_OP
#undef HT_DONE

// Compares names exactly, case included, and returns null for an unknown one. The pointer goes
// into the static table and stays valid.
const TOp* FindOp(StringView Name) {
  for (const TOp& Op : kOps)
    if (Op.Name == Name) return &Op;
  return nullptr;
}

}  // namespace

THtCanvasScript::THtCanvasScript(THtCanvas& ACanvas) : FCanvas(ACanvas) {}
THtCanvasScript::~THtCanvasScript() = default;

// Asks the canvas first, then its class, and makes a collection of its own only when neither has
// one. That one is kept in FOwnFonts, so later lines get their fonts from the same place.
THtFontCollection& THtCanvasScript::Fonts() {
  if (THtFontCollection* F = FCanvas.FontCollection()) return *F;
  if (THtFontCollection* F = FCanvas.ClassType()->SharedFontCollection()) return *F;
  if (!FOwnFonts) FOwnFonts = FCanvas.ClassType()->CreateFontCollection();
  return *FOwnFonts;
}

namespace {
// Reports read errors as TReadError and leaves it to the callers to turn them into EConvertError,
// because Run adds the line number and RunLine does not.
void RunScriptLine(THtCanvasScript& Script, StringView Line) {
  TReader R(Line);
  if (R.End()) return;
  const String Name = R.Ident();
  const TOp* Op = FindOp(Name);
  if (!Op) throw TReadError{u"unknown operation " + Name};
  TArgs A(Script, R);
  Op->Run(A);
}
}  // namespace

// Takes one operation and knows nothing of the comments and other lines that Run skips, so a line
// starting with # is an error here. Exceptions of the canvas itself pass through unchanged.
void THtCanvasScript::RunLine(StringView Line) {
  try {
    RunScriptLine(*this, Line);
  } catch (const TReadError& E) {
    throw EConvertError(E.Message);
  }
}

void THtCanvasScript::Run(StringView Text) {
  Integer LineNo = 0;
  size_t Start = 0;
  // The last line needs no line break. With "a", a line break and "b", size 3, the lines start at
  // 0 and 2, then Start becomes 4 and the loop ends. After a final line break one empty line is
  // seen, which is skipped.
  while (Start <= Text.size()) {
    size_t End = Text.find(u'\n', Start);
    if (End == StringView::npos) End = Text.size();
    StringView Line = Text.substr(Start, End - Start);
    // Drops the return of a Windows line end, which the reader would report as unexpected text.
    if (!Line.empty() && Line.back() == u'\r') Line.remove_suffix(1);
    ++LineNo;
    Start = End + 1;
    size_t First = 0;
    while (First < Line.size() && (Line[First] == ' ' || Line[First] == '\t')) ++First;
    const StringView Body = Line.substr(First);
    // Comments and four kinds of lines that kOps does not know are skipped. The blank is part of
    // the test for those four, so "page 1" is skipped while "page" alone is reported as an unknown
    // operation.
    if (Body.empty() || Body[0] == u'#' || Body.substr(0, 7) == u"paging " || Body.substr(0, 5) == u"page " ||
        Body.substr(0, 13) == u"CreateBitmap " || Body.substr(0, 8) == u"SetSize ")
      continue;
    // The first failing line ends the run, and the operations before it have already reached the
    // canvas.
    try {
      RunScriptLine(*this, Body);
    } catch (const TReadError& E) {
      throw EConvertError(u"line " + AsciiToString(std::to_string(LineNo)) + u": " + E.Message);
    } catch (const Exception& E) {
      // An error raised by the canvas gets the line number too, at the cost of its own exception
      // type, as it becomes an EConvertError.
      throw EConvertError(u"line " + AsciiToString(std::to_string(LineNo)) + u": " + E.Message());
    }
  }
}

}  // namespace ht
