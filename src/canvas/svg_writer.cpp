/*
 * Builds SVG text by appending to the string buffer the class inherits, in two layers: path
 * commands with their numbers, and whole elements with their attributes. The path methods go
 * through Com, which remembers the running command in FLastCommand and drops a letter that path
 * data allows to be left out. Other text breaks that memory, so the methods that write attributes
 * or raw text set FLastCommand back to 0. BeginPath, the path commands and EndPath have to be
 * called in that order, while the other element methods write a closed element in one call.
 */
#include "canvas/svg_writer.h"

#include "base/color_values.h"
#include "base/text_routines.h"
#include "canvas/path.h"
#include "markup/html_output.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// The stroke-dasharray value of a pen style; empty for solid and clear pens.
StringView DashValue(THtPenStyle AStyle) {
  // SVG repeats a list with an odd count of entries, so "8" draws 8 units on and 8 off. The
  // lengths are fixed and do not grow with the pen width.
  switch (AStyle) {
    case hpsDash:
      return u"8";
    case hpsDot:
      return u"1";
    case hpsDashDot:
      return u"8,1,1,1";
    case hpsDashDotDot:
      return u"8,1,1,1,1,1";
    default:
      return StringView();
  }
}

// Entries are rounded to whole numbers, so {2.2, 3} becomes "2,3" and an entry of 0.3 becomes 0.
// The callers use this for a non-empty array and fall back on DashValue otherwise.
String DashList(const TSingleArray& DashArray) {
  String S;
  for (size_t i = 0; i < DashArray.size(); ++i) {
    if (i > 0) S += u',';
    S += IntToStr(Round(DashArray[i]));
  }
  return S;
}

}  // namespace

HT_DEFINE_CLASS(THtSVGWriter)

THtSVGWriter& THtSVGWriter::Com(Char ACommand) {
  // After Move(1, 2) the running command is L, so LineTo(3, 4) writes a blank and its numbers,
  // while a second Move still writes its M. The blank keeps two numbers from running together;
  // after FS the text already ends in one and nothing is added.
  if (ACommand == FLastCommand) {
    const Char Last = LastChar();
    if (Last >= u'0' && Last <= u'9') AddChar(u' ');
  } else {
    AddChar(ACommand);
  }
  FLastCommand = ACommand == u'M' ? u'L' : ACommand;
  return *this;
}

THtSVGWriter& THtSVGWriter::Move(Single X, Single Y) {
  Com(u'M').Num(X, 2).AddChar(u' ');
  return Num(Y, 2);
}

THtSVGWriter& THtSVGWriter::MoveRel(Single dx, Single dy) { return Com(u'm').FS(dx).FS(dy); }

THtSVGWriter& THtSVGWriter::LineTo(Single X, Single Y) {
  Com(u'L').Num(X, 2).AddChar(u' ');
  return Num(Y, 2);
}

THtSVGWriter& THtSVGWriter::LineRel(Single dx, Single dy) {
  if (dy == 0) return Com(u'h').FS(dx);
  if (dx != 0) return Com(u'l').FS(dx).FS(dy);
  return Com(u'v').FS(dy);
}

THtSVGWriter& THtSVGWriter::h(Single Value) { return Com(u'H').FS(Value); }
THtSVGWriter& THtSVGWriter::HRel(Single Delta) { return Com(u'h').FS(Delta); }
THtSVGWriter& THtSVGWriter::V(Single Value) { return Com(u'V').FS(Value); }
THtSVGWriter& THtSVGWriter::VRel(Single Delta) { return Com(u'v').FS(Delta); }

THtSVGWriter& THtSVGWriter::Arc(Single Rx, Single Ry, Single Angle, Integer large, Integer sweep, Single X,
                                Single Y) {
  // The two flags must be 0 or 1 in path data, so they are added as integers and not through FS
  // with its decimals.
  Com(u'A').FS(Rx).FS(Ry).FS(Angle);
  Add(static_cast<Int64>(large)).AddChar(u' ');
  Add(static_cast<Int64>(sweep)).AddChar(u' ');
  return FS(X).FS(Y);
}

THtSVGWriter& THtSVGWriter::Z() { return Com(u'z'); }

THtSVGWriter& THtSVGWriter::F(Single Value) { return Num(Value, 3); }

THtSVGWriter& THtSVGWriter::FS(Single Value) {
  Num(Value, 4).AddChar(u' ');
  return *this;
}

THtSVGWriter& THtSVGWriter::s(const String& Value) {
  Add(Value);
  FLastCommand = 0;
  return *this;
}

THtSVGWriter& THtSVGWriter::Color(Cardinal AColor) { return s(ARGBToHtmlColor(AColor)); }

THtSVGWriter& THtSVGWriter::Attr(StringView Name, StringView Value) {
  AddChar(u' ').Add(Name).Add(u"=\"").Add(Value).AddChar(u'"');
  FLastCommand = 0;
  return *this;
}

THtSVGWriter& THtSVGWriter::NumAttr(StringView Name, Single Value) {
  AddChar(u' ').Add(Name).Add(u"=\"");
  F(Value).AddChar(u'"');
  FLastCommand = 0;
  return *this;
}

THtSVGWriter& THtSVGWriter::Stroke(Cardinal AColor, Single AWidth) {
  // Unlike FillStroke, this writes both attributes even for colour 0 or width 0, and gives the
  // width three decimals rather than two.
  Attr(u"stroke", ARGBToHtmlColor(AColor));
  return NumAttr(u"stroke-width", AWidth);
}

THtSVGWriter& THtSVGWriter::DashAttr(THtPenStyle AStyle) {
  const StringView D = DashValue(AStyle);
  if (!D.empty()) Attr(u"stroke-dasharray", D);
  return *this;
}

THtSVGWriter& THtSVGWriter::Stroke(const THtPen& APen) {
  Stroke(APen.Color(), APen.Width());
  return DashAttr(APen.Style());
}

String THtSVGWriter::StrokeStyle(Cardinal AColor, Single AWidth, THtPenStyle AStyle,
                                 const TSingleArray& DashArray) {
  String S = u"stroke=\"" + ARGBToHtmlColor(AColor) + u"\" stroke-width=\"" + FloatToStrDigits(AWidth, 2) + u"\"";
  // A custom DashArray wins over the pen style, which counts only when the array is empty. The
  // result has no leading blank, so the caller has to put one before it.
  const String D = DashArray.empty() ? String(DashValue(AStyle)) : DashList(DashArray);
  if (!D.empty()) S += u" stroke-dasharray=\"" + D + u"\"";
  return S;
}

String THtSVGWriter::StrokeStyleCSS(Cardinal AColor, Single AWidth, THtPenStyle AStyle,
                                    const TSingleArray& DashArray) {
  String S = u"stroke:" + ARGBToHtmlColor(AColor) + u"; stroke-width:" + FloatToStrDigits(AWidth, 2) + u";";
  const String D = DashArray.empty() ? String(DashValue(AStyle)) : DashList(DashArray);
  if (!D.empty()) S += u" stroke-dasharray:" + D + u";";
  return S;
}

THtSVGWriter& THtSVGWriter::FillStroke(Cardinal Fill, Cardinal Stroke, Single StrokeWidth) {
  if (Fill != 0) Attr(u"fill", ARGBToHtmlColor(Fill));
  if (Stroke != 0) Attr(u"stroke", ARGBToHtmlColor(Stroke));
  if (StrokeWidth != 0) Attr(u"stroke-width", FloatToStrDigits(StrokeWidth, 2));
  return *this;
}

THtSVGWriter& THtSVGWriter::BeginPath(Cardinal Fill, Cardinal Stroke, Single StrokeWidth, const String& Style,
                                      Boolean CrispEdges, const String& Attr_) {
  Add(u"<path ");
  // SVG fills a path black when it has no fill, so "none" is written for colour 0. It is left out
  // when Attr_ brings its own fill, because an element may not carry the same attribute twice.
  if (Fill != 0)
    Attr(u"fill", ARGBToHtmlColor(Fill));
  else if (Attr_.find(u"fill=") == String::npos)
    Attr(u"fill", u"none");
  if (Stroke != 0) Attr(u"stroke", ARGBToHtmlColor(Stroke));
  if (StrokeWidth != 0) Attr(u"stroke-width", FloatToStrDigits(StrokeWidth, 2));
  if (!Style.empty()) Attr(u"style", Style);
  if (CrispEdges) Attr(u"shape-rendering", u"crispEdges");
  AddChar(u' ').Add(Attr_).Add(u" d=\"");
  // Path data must begin with a command letter, and clearing the command makes the first Com write
  // it even if an earlier path ended with the same one.
  FLastCommand = 0;
  return *this;
}

THtSVGWriter& THtSVGWriter::EndPath() {
  Add(u"\"/>");
  FLastCommand = 0;
  return *this;
}

THtSVGWriter& THtSVGWriter::Path(const String& APath, Cardinal Fill, Cardinal Stroke, Single StrokeWidth) {
  BeginPath(Fill, Stroke, StrokeWidth, String(), false, String());
  Add(EscapeHTML(APath));
  return EndPath();
}

THtSVGWriter& THtSVGWriter::StrokePath(const THtPath& Path, const THtPen& Pen) {
  Add(u"<path");
  Attr(u"fill", u"none");
  Attr(u"stroke", ARGBToHtmlColor(Pen.Color()));
  Attr(u"stroke-width", FloatToStrDigits(Pen.Width(), 2));
  DashAttr(Pen.Style());
  // d comes last and is closed by Attr itself, so the element ends with a plain "/>" and not with
  // EndPath, which would add a second quote.
  Attr(u"d", Path.AsString());
  Add(u"/>");
  return *this;
}

THtSVGWriter& THtSVGWriter::Line(Single x1, Single y1, Single x2, Single y2, Cardinal Stroke, Single StrokeWidth) {
  Add(u"<line");
  NumAttr(u"x1", x1).NumAttr(u"y1", y1).NumAttr(u"x2", x2).NumAttr(u"y2", y2);
  FillStroke(0, Stroke, StrokeWidth);
  Add(u"/>");
  return *this;
}

THtSVGWriter& THtSVGWriter::Circle(Single CX, Single CY, Single R, Cardinal Fill, Cardinal Stroke,
                                   Single StrokeWidth) {
  Add(u"<circle");
  NumAttr(u"r", R).NumAttr(u"cx", CX).NumAttr(u"cy", CY);
  FillStroke(Fill, Stroke, StrokeWidth);
  Add(u"/>");
  return *this;
}

THtSVGWriter& THtSVGWriter::Ellipse(Single CX, Single CY, Single RX, Single RY, Cardinal Fill, Cardinal Stroke,
                                    Single StrokeWidth) {
  Add(u"<ellipse");
  NumAttr(u"rx", RX).NumAttr(u"ry", RY).NumAttr(u"cx", CX).NumAttr(u"cy", CY);
  FillStroke(Fill, Stroke, StrokeWidth);
  Add(u"/>");
  return *this;
}

THtSVGWriter& THtSVGWriter::Rect(Single X, Single Y, Single W, Single H, Cardinal Fill, Cardinal Stroke,
                                 Single StrokeWidth, const String& Style, Single RX, Single RY) {
  Add(u"<rect");
  NumAttr(u"x", X).NumAttr(u"y", Y).NumAttr(u"width", W).NumAttr(u"height", H);
  // SVG takes a missing radius from the other one, so RX 5 with RY 0 gives corners of 5 by 5.
  if (RX != 0) NumAttr(u"rx", RX);
  if (RY != 0) NumAttr(u"ry", RY);
  FillStroke(Fill, Stroke, StrokeWidth);
  if (!Style.empty()) Attr(u"style", Style);
  Add(u"/>");
  return *this;
}

THtSVGWriter& THtSVGWriter::Text(Single X, Single Y, const String& Anchor, const String& Value, const String& Style,
                                 const String& Transform, const String& Attrs) {
  Add(u"<text x=\"");
  FS(X);
  Add(u"\" y=\"");
  FS(Y);
  AddChar(u'"');
  if (!Anchor.empty()) Attr(u"text-anchor", Anchor);
  if (!Style.empty()) Attr(u"style", Style);
  if (!Transform.empty()) Attr(u"transform", Transform);
  if (!Attrs.empty()) AddChar(u' ').Add(Attrs);
  // Value is escaped here; Anchor, Style, Transform and Attrs go in as they are and must already
  // be fit for markup.
  AddChar(u'>').Add(EscapeHTMLEntities(Value)).Add(u"</text>");
  FLastCommand = 0;
  return *this;
}

}  // namespace ht
