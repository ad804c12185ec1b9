// THtSVGWriter: a text builder that writes SVG path commands (leaving out a repeated command letter, as path data
// allows) and whole SVG elements with fill, stroke and dash attributes. Colours are ARGB; 0 means none.
#pragma once

#include "base/fast_string.h"
#include "canvas/pen.h"

namespace ht {

class THtPath;

class THtSVGWriter : public TFastString {
  HT_DECLARE_CLASS(THtSVGWriter, TFastString)

 public:
  explicit THtSVGWriter(Integer ADelta = 4096) : TFastString(ADelta) {}

  // The letter; a repeat of the last command writes only a blank, and that only after a digit. After "M" the
  // running command is "L", so absolute lines after a move need no letter.
  THtSVGWriter& Com(Char ACommand);
  THtSVGWriter& Move(Single X, Single Y);        // two decimals
  THtSVGWriter& MoveRel(Single dx, Single dy);   // four decimals, blank after each
  THtSVGWriter& LineTo(Single X, Single Y);      // two decimals
  // "h" when dy is exactly 0, "l" when dx is not, else "v"; four decimals.
  THtSVGWriter& LineRel(Single dx, Single dy);
  THtSVGWriter& h(Single Value);
  THtSVGWriter& HRel(Single Delta);
  THtSVGWriter& V(Single Value);
  THtSVGWriter& VRel(Single Delta);
  THtSVGWriter& Arc(Single Rx, Single Ry, Single Angle, Integer large, Integer sweep, Single X, Single Y);
  THtSVGWriter& Z();
  THtSVGWriter& F(Single Value);   // three decimals
  THtSVGWriter& FS(Single Value);  // four decimals and a blank
  // Raw text; the next command letter is always written.
  THtSVGWriter& s(const String& Value);
  THtSVGWriter& Color(Cardinal AColor);
  THtSVGWriter& Stroke(Cardinal AColor, Single AWidth);
  THtSVGWriter& Stroke(const THtPen& APen);
  static String StrokeStyle(Cardinal AColor, Single AWidth, THtPenStyle AStyle, const TSingleArray& DashArray);
  static String StrokeStyleCSS(Cardinal AColor, Single AWidth, THtPenStyle AStyle, const TSingleArray& DashArray);
  // Opens a path element up to the start of its d attribute; EndPath closes both.
  THtSVGWriter& BeginPath(Cardinal Fill, Cardinal Stroke, Single StrokeWidth, const String& Style,
                          Boolean CrispEdges, const String& Attr);
  THtSVGWriter& EndPath();
  THtSVGWriter& Path(const String& APath, Cardinal Fill, Cardinal Stroke, Single StrokeWidth);
  THtSVGWriter& StrokePath(const THtPath& Path, const THtPen& Pen);
  THtSVGWriter& Line(Single x1, Single y1, Single x2, Single y2, Cardinal Stroke, Single StrokeWidth);
  THtSVGWriter& Circle(Single CX, Single CY, Single R, Cardinal Fill, Cardinal Stroke, Single StrokeWidth);
  THtSVGWriter& Ellipse(Single CX, Single CY, Single RX, Single RY, Cardinal Fill, Cardinal Stroke,
                        Single StrokeWidth);
  THtSVGWriter& Rect(Single X, Single Y, Single W, Single H, Cardinal Fill, Cardinal Stroke, Single StrokeWidth,
                     const String& Style, Single RX, Single RY);
  THtSVGWriter& Text(Single X, Single Y, const String& Anchor, const String& Value, const String& Style,
                     const String& Transform, const String& Attrs);

  Boolean Empty() const { return TotalLength() == 0; }
  Char LastCommand() const { return FLastCommand; }

 private:
  THtSVGWriter& Num(Double Value, Integer Digits) {
    Add(Value, Digits);
    return *this;
  }
  // A blank, the name, "=" and the value in double quotes.
  THtSVGWriter& Attr(StringView Name, StringView Value);
  THtSVGWriter& NumAttr(StringView Name, Single Value);  // three decimals
  THtSVGWriter& FillStroke(Cardinal Fill, Cardinal Stroke, Single StrokeWidth);
  THtSVGWriter& DashAttr(THtPenStyle AStyle);

  Char FLastCommand = 0;
};

}  // namespace ht
