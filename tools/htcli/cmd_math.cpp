// Formulas from the shell: "math" reads a MathML file into a formula document, lays it out on the test canvas (or
// with --canvas gp on the GDI+ canvas with its fonts), runs caret moves and edits given as operations, and prints
// the formula's XML, its caret and focus, and the box, metrics and font of every element in formula coordinates.
// --log adds the calls of one paint on the test canvas; --png writes the formula painted by the GDI+ canvas on white
// (laid out with its fonts), with 4 pixels around it. --color, --editor-mode and --focus set what painting uses.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/gp_canvas.h"
#include "canvas/fonts.h"
#include "canvas/testing/test_canvas.h"
#include "htcli.h"
#include "mathml/math_document.h"
#include "mathml/mathml_startup.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace htcli {

// "#" and the id, else the path of element-child indexes from the root ("r", "r.0.1").
std::string MathElementLabel(const ht::TMathElement* e) {
  // A null element prints as "-", which is how the report shows that nothing has the focus.
  if (!e) return "-";
  const ht::String& id = e->GetAttribute(u"id");
  // An id takes precedence over the path. When two elements share an id they get the same label,
  // and Find returns the first of them in document order.
  if (!id.empty()) return "#" + ht::Utf16ToUtf8(id);
  std::vector<int> path;
  // The climb from the element to the root counts the element siblings before each node, so the
  // indexes are collected innermost first. The second child of the root's first child gives 1,
  // then 0, and the reversed loop below writes "r.0.1".
  for (const ht::TMathElement* p = e; p->Parent(); p = p->Parent()) {
    int index = 0;
    for (const ht::TMathElement* s = p->PreviousElement(); s; s = s->PreviousElement()) ++index;
    path.push_back(index);
  }
  std::string out = "r";
  for (auto it = path.rbegin(); it != path.rend(); ++it) out += "." + std::to_string(*it);
  return out;
}

namespace {

constexpr const char* kMathUsage =
    "math FILE.mml [--size PX] [--canvas test|gp] [--color #AARRGGBB] [--editor-mode] [--focus LABEL] [--log] "
    "[--png OUT.png] [OP]...  OPs: start end next prev caret:LABEL:POS to-start:LABEL "
    "to-end:LABEL to-ph:LABEL abs? abs:N walk walk-back insert:TEXT insert-math:TEXT del bs delete:LABEL "
    "placeholder:LABEL hit:X,Y rect?";

// The margin around a formula's picture, and the largest side of the picture.
constexpr int kPictureMargin = 4;
constexpr double kMaxPictureSide = 32767;

// Walks print at most this many positions (a formula has far fewer; this only bounds a fault).
constexpr int kMaxWalk = 1000000;

// Keeps the MathML layer started for as long as the object lives. Copying is deleted so that each
// startup is matched by exactly one shutdown.
struct MathLayerUse {
  MathLayerUse() { ht::MathmlStartup(); }
  ~MathLayerUse() { ht::MathmlShutdown(); }
  MathLayerUse(const MathLayerUse&) = delete;
  MathLayerUse& operator=(const MathLayerUse&) = delete;
};

// At most three decimals, "." as the point (never the locale's), no trailing zeros, never a negative zero.
std::string Num(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  std::string s(buf, r.ptr);
  // Zeros are stripped only when there is a point, so the zeros of a whole number are never
  // touched and the loop stops at the point at the latest. "12.500" becomes "12.5", "3.000"
  // becomes "3." and then "3", and -0.0001 goes from "-0.000" to "-0", which the last line turns
  // into "0".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s == "-0" ? "0" : s;
}

std::string Utf8(const ht::String& s) { return ht::Utf16ToUtf8(s); }

std::string Label(const ht::TMathElement* e) { return MathElementLabel(e); }

// The inverse of MathElementLabel: "#id" is searched in document order from the root, and "r" with
// indexes is walked down child by child. A label that matches nothing throws an ht::Exception and
// not a UsageError, because MathCommand treats the two differently while it runs operations.
ht::TMathElement* Find(ht::TMathDocument& doc, const std::string& label) {
  if (!label.empty() && label[0] == '#') {
    const ht::String id = FromUtf8(label.substr(1));
    for (ht::TMathElement* e = &doc; e; e = e->NextInOrder())
      if (e->GetAttribute(u"id") == id) return e;
  } else if (label == "r" || label.rfind("r.", 0) == 0) {
    ht::TMathElement* e = &doc;
    size_t at = 1;
    // Here "at" stands on the dot before the next index, or at the end of the label. For "r.0.12"
    // it starts at 1 and reads "0", moves to 3 and reads "12", then reaches 6, the length, and
    // stops. A plain "r" skips the loop and is the document itself.
    while (e && at < label.size()) {
      const size_t dot = label.find('.', at + 1);
      const std::string part = label.substr(at + 1, dot == std::string::npos ? std::string::npos : dot - at - 1);
      // Only one to nine digits are accepted, so std::stoi cannot fail or overflow: 999999999
      // still fits an int. An empty part, as in "r..1", is refused too.
      if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos || part.size() > 9) {
        e = nullptr;
        break;
      }
      e = e->GetElement(std::stoi(part));
      at = dot == std::string::npos ? label.size() : dot;
    }
    if (e) return e;
  }
  throw ht::Exception(u"no element " + FromUtf8(label));
}

ht::Integer WholeNumber(const std::string& s) {
  const double v = ParseNumber(s);
  // The range test is written as a negation so that a NaN fails it, and it comes first so that the
  // cast sees only values that fit. 2.5 is cast to 2, differs from it and is refused.
  if (!(v >= -2147483647.0 && v <= 2147483647.0) || v != static_cast<double>(static_cast<ht::Integer>(v)))
    throw ht::Exception(u"not a whole number: " + FromUtf8(s));
  return static_cast<ht::Integer>(v);
}

std::string Rest(const std::string& op, size_t prefix) { return op.substr(prefix); }

// Writes the caret as the element's label, the position inside the element and the position in the
// whole formula, for example "pos r.0 1 3".
std::string PosLine(const char* head, const ht::TMathDocument& doc) {
  return std::string(head) + " " + Label(doc.Caret.Element) + " " + std::to_string(doc.Caret.CharPos) + " " +
         std::to_string(doc.AbsoluteCaretPosition()) + "\n";
}

// One operation; its output (if any) is appended to out.
void RunOp(ht::TMathDocument& doc, const std::string& op, std::string& out) {
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  const auto starts = [&](const char* p) { return op.rfind(p, 0) == 0; };
  if (op == "start") {
    doc.CaretStart();
  } else if (op == "end") {
    doc.CaretEnd();
  } else if (op == "next" || op == "prev") {
    if (!(op == "next" ? doc.CaretNext() : doc.CaretPrevious())) out += "no-move\n";
  } else if (starts("caret:")) {
    const std::string rest = Rest(op, 6);
    // The last colon splits the text, because an id may hold colons itself: "caret:#a:b:2" means
    // position 2 in "#a:b".
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos) throw UsageError("caret:LABEL:POS expected: " + op);
    // The label and the position are both resolved before the document is touched, so a failure in
    // either leaves the caret where it was.
    ht::TMathElement* e = Find(doc, rest.substr(0, colon));
    const ht::Integer pos = WholeNumber(rest.substr(colon + 1));
    doc.SetCurrent(e);
    doc.Caret.CharPos = pos;
  } else if (starts("to-start:")) {
    doc.CarettoStartOf(Find(doc, Rest(op, 9)));
  } else if (starts("to-end:")) {
    doc.CarettoEndOf(Find(doc, Rest(op, 7)));
  } else if (starts("to-ph:")) {
    out += doc.CarettoFirstPlaceholder(Find(doc, Rest(op, 6))) ? "ph yes\n" : "ph no\n";
  } else if (op == "abs?") {
    out += "abs " + std::to_string(doc.AbsoluteCaretPosition()) + "\n";
  } else if (starts("abs:")) {
    doc.SetAbsoluteCaretPosition(WholeNumber(Rest(op, 4)));
  } else if (op == "walk" || op == "walk-back") {
    const bool forward = op == "walk";
    if (forward)
      doc.CaretStart();
    else
      doc.CaretEnd();
    // Without a caret element there is no position to print, so the walk gives no output.
    if (!doc.Caret.Element) return;
    out += PosLine("pos", doc);
    // The starting position is printed above, so a walk of n successful moves prints n + 1 lines.
    // The caret stays where the walk ended, and later operations continue from there.
    for (int i = 0; i < kMaxWalk && (forward ? doc.CaretNext() : doc.CaretPrevious()); ++i) out += PosLine("pos", doc);
  } else if (starts("insert:")) {
    doc.AddString(FromUtf8(Rest(op, 7)));
  } else if (starts("insert-math:")) {
    // Without a caret element there is no place to insert, and the operation does nothing and
    // prints nothing.
    if (doc.Caret.Element) doc.Caret.Element->InsertMath(FromUtf8(Rest(op, 12)), doc.Caret.CharPos);
  } else if (op == "del") {
    doc.DeleteCurrentChar();
  } else if (op == "bs") {
    doc.DeletePreviousChar();
  } else if (starts("delete:")) {
    doc.DeleteElement(Find(doc, Rest(op, 7)));
  } else if (starts("placeholder:")) {
    doc.ReplaceWithPlaceholder(Find(doc, Rest(op, 12)));
  } else if (starts("hit:")) {
    const std::string rest = Rest(op, 4);
    const size_t comma = rest.find(',');
    if (comma == std::string::npos) throw UsageError("hit:X,Y expected: " + op);
    const double x = ParseNumber(rest.substr(0, comma)), y = ParseNumber(rest.substr(comma + 1));
    ht::TMathElement* target = nullptr;
    ht::Integer pos = 0;
    doc.HitTest(static_cast<ht::Single>(x), static_cast<ht::Single>(y), target, pos);
    // A miss leaves the caret as it was. A hit moves it, so that a following "rect?" or "insert:"
    // works at the point that was hit.
    if (!target) {
      out += "hit -\n";
      return;
    }
    out += "hit " + Label(target) + " " + std::to_string(pos) + "\n";
    doc.SetCurrent(target);
    doc.Caret.CharPos = pos;
  } else if (op == "rect?") {
    if (!doc.Caret.Element) {
      out += "rect -\n";
      return;
    }
    const ht::TRectF r = doc.Caret.Element->CharRect(doc.Caret.CharPos);
    out += "rect " + Num(r.Left) + " " + Num(r.Top) + " " + Num(r.Right) + " " + Num(r.Bottom) + "\n";
  } else {
    // An unknown operation is a usage error, which ends the whole command instead of becoming an
    // "error:" line in the output.
    throw UsageError("unknown operation '" + op + "'; usage: htcli " + kMathUsage);
  }
}

std::string StyleLetters(ht::THtFontStyles s) {
  std::string out;
  if (s.Contains(ht::hfsBold)) out += "b";
  if (s.Contains(ht::hfsItalic)) out += "i";
  return out.empty() ? "-" : out;
}

void AppendElements(const ht::TMathDocument& doc, std::string& out) {
  for (const ht::TMathElement* e = &doc; e; e = e->NextInOrder()) {
    // This is a copy, so converting it below does not change the layout. The rectangle is relative
    // to the parent, which is why the parent does the conversion, and the root, having none, is
    // printed as it stands.
    ht::TRectF r = e->OuterRect;
    if (const ht::TMathElement* parent = e->Parent()) parent->ToDocumentRect(r);
    out += "el " + Label(e) + " " + Utf8(e->Tag()) + " " + Utf8(e->ClassName());
    out += " x=" + Num(r.Left) + " y=" + Num(r.Top) + " w=" + Num(r.Right - r.Left) + " h=" + Num(r.Bottom - r.Top);
    out += " a=" + Num(e->Ascent) + " c=" + Num(e->Center) + " ml=" + Num(e->MarginLeft) + " mr=" + Num(e->MarginRight);
    out += std::string(" va=") + (e->VAlign == ht::vaBaseLine ? "b" : "m") + " sep=" + (e->Separate ? "1" : "0");
    if (e->Font)
      out += " font=\"" + Utf8(e->Font->FFamily) + "\" " + Num(e->Font->FHeight) + " " + StyleLetters(e->Font->FStyle);
    else
      out += " font=-";
    out += "\n";
  }
}

// "#AARRGGBB" (or "#RRGGBB", opaque) as an ARGB colour.
ht::Cardinal ParseColor(const std::string& s) {
  // The length is tested before the first character is read, so an empty string is refused without
  // being indexed.
  const bool ok = (s.size() == 9 || s.size() == 7) && s[0] == '#' &&
                  s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
  if (!ok) throw UsageError("not a colour #AARRGGBB: " + s + "; usage: htcli " + kMathUsage);
  ht::Cardinal v = 0;
  std::from_chars(s.data() + 1, s.data() + s.size(), v, 16);
  // Six digits leave the alpha byte zero, so it is filled in here: "#FF0000" gives 0xFFFF0000,
  // while "#80FF0000" is kept as 0x80FF0000.
  return s.size() == 7 ? (v | 0xFF000000u) : v;
}

// One paint into (0, 0, width, height) on the test canvas; its calls in the canvas notation, a line each.
std::string PaintLog(ht::TMathDocument& doc) {
  // The log is shared with the canvas, so its text can be read here once the paint has returned.
  auto log = std::make_shared<ht::THtCanvasLog>();
  std::unique_ptr<ht::THtCanvas> canvas = ht::THtTestCanvas::ClassRef()->CreateCanvas();
  static_cast<ht::THtTestCanvas*>(canvas.get())->SetLog(log);
  doc.Paint(canvas.get(), ht::TRectF{0, 0, doc.OuterRect.Right - doc.OuterRect.Left,
                                     doc.OuterRect.Bottom - doc.OuterRect.Top});
  return Utf8(log->Text());
}

// The formula painted by the GDI+ canvas on opaque white, into a picture of its size rounded up with a margin.
void WritePicture(ht::TMathDocument& doc, const std::string& out) {
  // The margin counts on both sides: a width of 30.2 is rounded up to 31 and gives a picture 39
  // pixels wide.
  const double w = std::ceil(static_cast<double>(doc.OuterRect.Right - doc.OuterRect.Left)) + 2 * kPictureMargin;
  const double h = std::ceil(static_cast<double>(doc.OuterRect.Bottom - doc.OuterRect.Top)) + 2 * kPictureMargin;
  // The test is negated so that a NaN is refused as well, and it has to come before the casts to
  // int below.
  if (!(w <= kMaxPictureSide && h <= kMaxPictureSide))
    throw std::runtime_error("the formula is too large for a picture: " + Num(w) + " x " + Num(h) + " pixels");
  const int pw = std::max(1, static_cast<int>(w)), ph = std::max(1, static_cast<int>(h));
  WritePictureGP(pw, ph, true, [&](ht::THtCanvas& canvas) {
    doc.Paint(&canvas, ht::TRectF{0, 0, static_cast<ht::Single>(pw), static_cast<ht::Single>(ph)});
  }, out);
}

int MathCommand(const Args& args) {
  std::string file, png, focus;
  ht::Integer size = 26;
  bool gp = false, log = false, editorMode = false;
  ht::Cardinal color = 0xFF000000u;
  std::vector<std::string> ops;
  // Options may stand anywhere among the arguments. The first argument that is not an option is
  // the file, and the others are operations, kept in the order given.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--log") {
      log = true;
    } else if (args[i] == "--editor-mode") {
      editorMode = true;
    } else if (args[i] == "--png" || args[i] == "--color" || args[i] == "--focus") {
      if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value; usage: htcli " + kMathUsage);
      const std::string& value = args[++i];
      // The index has already moved on to the value, so the option's name is one place back.
      if (args[i - 1] == "--png")
        png = value;
      else if (args[i - 1] == "--focus")
        focus = value;
      else
        color = ParseColor(value);
    } else if (args[i] == "--size" || args[i] == "--canvas") {
      if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value; usage: htcli " + kMathUsage);
      const std::string value = args[++i];
      if (args[i - 1] == "--canvas") {
        if (value != "gp" && value != "test")
          throw UsageError("unknown canvas '" + value + "'; usage: htcli " + kMathUsage);
        gp = value == "gp";
      } else {
        const double v = ParseNumber(value);
        // As in WholeNumber, the range test shields the cast and refuses a NaN; 12.5 fails the
        // second test.
        if (!(v >= 1 && v <= 10000) || v != static_cast<double>(static_cast<int>(v)))
          throw UsageError("size out of range: " + value + "; usage: htcli " + kMathUsage);
        size = static_cast<ht::Integer>(v);
      }
    } else if (file.empty()) {
      file = args[i];
    } else {
      ops.push_back(args[i]);
    }
  }
  if (file.empty()) throw UsageError(std::string("usage: htcli ") + kMathUsage);
  const std::string bytes = ReadInput(file);
  // The picture is painted by the GDI+ canvas, so the formula is measured with its fonts.
  if (!png.empty()) gp = true;
  // Locals are destroyed in reverse order, so the document declared below goes first, then the
  // back-ends, then the MathML layer. Moving the document above these lines would let it outlive
  // what it uses.
  MathLayerUse layer;
  // Left empty for the test canvas, which then runs without starting the back-ends.
  std::optional<BackendsUse> backends;
  if (gp) backends.emplace();
  std::unique_ptr<ht::TMathDocument> doc = ht::TMathDocument::Create(FromUtf8(bytes));
  // The size has to be in place before Calc, which does the layout.
  doc->InitialFontSize = size;
  doc->Calc(gp ? static_cast<ht::THtCanvasClass>(ht::THtCanvasGP::ClassRef())
               : static_cast<ht::THtCanvasClass>(ht::THtTestCanvas::ClassRef()));
  std::string out;
  for (const std::string& op : ops) {
    try {
      RunOp(*doc, op, out);
    } catch (const UsageError&) {
      // This handler must stay ahead of the general one, since the first match wins: a mistyped
      // operation ends the command, while one that fails on this formula is noted below and the
      // next one still runs.
      throw;
    } catch (const std::exception& e) {
      out += std::string("error: ") + e.what() + "\n";
    }
  }
  doc->Color = color;
  doc->EditorMode = editorMode;
  // The label is looked up after the operations, so a path such as "r.1" is counted in the edited
  // formula. This call is outside the loop's handlers, so an unknown label ends the command before
  // the report is printed.
  if (!focus.empty()) doc->FocusedElement = Find(*doc, focus);
  out += "xml: " + EscapedLineBreaks(doc->Code()) + "\n";
  if (doc->Caret.Element)
    out += PosLine("caret:", *doc);
  else
    out += "caret: - 0 0\n";
  out += "focus: " + Label(doc->FocusedElement) + "\n";
  out += "formula " + Num(doc->OuterRect.Right - doc->OuterRect.Left) + " " +
         Num(doc->OuterRect.Bottom - doc->OuterRect.Top) + " a=" + Num(doc->Ascent) + " c=" + Num(doc->Center) + "\n";
  AppendElements(*doc, out);
  // The log comes from the test canvas even when the formula was laid out with the GDI+ fonts.
  if (log) out += PaintLog(*doc);
  // The report is written before the picture, so it is printed even when WritePicture throws
  // because the formula is too large.
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (!png.empty()) WritePicture(*doc, png);
  return 0;
}

HTCLI_COMMAND("math", kMathUsage, MathCommand);

}  // namespace
}  // namespace htcli
