// Box shadows, outlines, list markers and the text of CSS content values.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/text_routines.h"
#include "canvas/canvas.h"
#include "canvas/fonts.h"
#include "canvas/path.h"
#include "canvas/pen.h"
#include "canvas/text_runs.h"
#include "css/css_computed_style.h"
#include "css/css_style_lookup.h"
#include "document/document.h"
#include "layout/decorations.h"
#include "layout/element.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "layout/list_numbers.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace ht {

// ---- Box shadow -----------------------------------------------------------------------------------------------------

void TElement::DrawBoxShadow(const THtDrawInfo& DI) {
  TElementStyle* s = Style();
  if (s) DrawBoxShadow(DI, s->BoxShadow());
}

// Works in a fixed order: choose the box, trim it to the page, limit the radius to what is left of
// it, then hand everything to the canvas in one THtShadowProps. The overload above calls it with
// the shadow of the element's own style.
void TElement::DrawBoxShadow(const THtDrawInfo& DI, const TElementShadow& Shadow) {
  THtDocument* doc = Document;
  TElementStyle* s = Style();
  if (!doc || !doc->Surface || !s || s->NoShadow() || Shadow.IsEmpty()) return;
  THtCanvas* g = doc->Surface.get();

  TRectF box = MovedRect(BorderRect(), DI.CX, DI.CY);
  if (SameText(Tag(), u"body")) box = MovedRect(doc->BorderRect(), DI.CX, DI.CY);
  // Without double buffering, an element that is its own container takes the whole viewport as its
  // box, moved to the origin: a viewport from 100 to 900 across gives a box from 0 to 800, and DI
  // plays no part.
  if (!doc->DoubleBuffered && Container == this) {
    const TRectF* vp = doc->ViewportRect();
    box = TRectF{0, 0, static_cast<Single>(Round(vp->Right - vp->Left)), static_cast<Single>(Round(vp->Bottom - vp->Top))};
  }
  // w and h are measured before the page trim below, so they can be larger than the box that is
  // finally painted.
  const Single w = box.Right - box.Left, h = box.Bottom - box.Top;
  if (w < 2 || h < 2) return;
  const TElementPosition pos = s->Position();
  // On paged output a box in normal flow starts no higher than the top of the page: with a box top
  // of 25 and a TopDelta of 40 it starts at 40. Positioned and floated boxes keep their own top.
  if (doc->Paged && pos != epAbsolute && pos != epFixed && pos != epRunning && !FloatsAside(s))
    box.Top = std::max(box.Top, static_cast<Single>(Round(doc->TopDelta())));

  // rx and ry serve only to ask whether one radius fits all corners; the radius that is painted
  // comes from MaxBorderRadius below.
  Single rx = 0, ry = 0;
  s->MaxBorderRadiusXY(rx, ry);
  const Boolean oneRadius = s->BorderOneRadius(ClampedInteger(Round(rx)), ClampedInteger(Round(ry)));
  Single radius = static_cast<Single>(s->MaxBorderRadius());
  // The radius may not pass half of either side of the trimmed box, in whole pixels: a box 31 high
  // limits a radius of 20 to 15.
  radius = std::min(radius, static_cast<Single>(Trunc((box.Bottom - box.Top) / 2)));
  radius = std::min(radius, static_cast<Single>(Trunc((box.Right - box.Left) / 2)));
  TMeasure x = Shadow.X, y = Shadow.Y, blur = Shadow.Blur;
  const Single opacity = s->CalculatedOpacity;
  // The shadow's opacity and the element's are multiplied: 0.5 and 0.5 give 63.75, rounded to 64.
  // The finite test below is needed because std::clamp lets a NaN through, and a NaN has no
  // defined conversion to Byte.
  const double alpha = std::nearbyint(static_cast<double>(Shadow.Opacity) * opacity * 255);
  THtShadowProps props;
  MakeShadowProps(props, box, radius, oneRadius, x.ToPixels(), y.ToPixels(), blur.ToPixels(), Shadow.Color,
                  static_cast<Byte>(std::clamp(std::isfinite(alpha) ? alpha : 0.0, 0.0, 255.0)), Shadow.Inset);
  const Cardinal bg = s->BackgroundColor();
  props.BackgroundColor = ScaleColorAlpha(bg, opacity);
  // HasBackground holds only for a fully opaque background: alpha 0xFF and an element opacity
  // within 0.0001 of 1. A background of alpha 0x80 leaves it false, though its scaled colour is
  // still passed on.
  props.HasBackground = s->BackgroundPresent() && (bg >> 24) == 0xFF && std::fabs(opacity - 1) <= 0.0001f;
  // A common radius lets the canvas use its rounded-rectangle shadow and its cache.
  if (oneRadius) {
    g->DrawShadow(nullptr, props);
  } else {
    // The path belongs to this scope and is only lent to DrawShadow for the call.
    std::unique_ptr<THtPath> p = CreateBorderPath(box, false);
    g->DrawShadow(p.get(), props);
  }
}

// ---- Outline ----------------------------------------------------------------------------------------------------------

void TElement::DrawOutline(const THtDrawInfo& DI) {
  THtDocument* doc = Document;
  TElementStyle* s = Style();
  if (!doc || !doc->Surface || !s) return;
  THtCanvas* g = doc->Surface.get();
  THtPen* pen = g->GetPen(s->OutlineColor(), PaintedWidth(s->OutlineWidthPx()));
  pen->SetAlignInset(true);
  pen->SetLineJoin(ljMiter);
  // The offset stays 0 unless the property is declared, and a declared value that cannot be read
  // is set back to 0, whatever the failed call left in the variable.
  Single offset = 0;
  if (style_lookup::DeclaresIn(s->PropertySet, cspOutlineOffset) && !s->GetNumberProp(cspOutlineOffset, offset, false, true))
    offset = 0;
  TRectF r = MovedRect(BorderRect(), DI.CX, DI.CY);
  // A positive offset grows the rectangle on all four sides: 3 turns 10..50 into 7..53. A negative
  // one shrinks it.
  r.Left -= offset;
  r.Top -= offset;
  r.Right += offset;
  r.Bottom += offset;
  if (style_lookup::DeclaresIn(s->PropertySet, cspOutline) || style_lookup::DeclaresIn(s->PropertySet, cspOutlineStyle))
    SetLineStylePen(pen, s->OutlineStyle());
  Single rx = 0, ry = 0;
  // The corners are rounded only when the shorthand or the top-left radius is declared. The radii
  // are used as they are, without adding the offset.
  if (style_lookup::DeclaresIn(s->PropertySet, cspBorderRadius) || style_lookup::DeclaresIn(s->PropertySet, cspBorderTopLeftradius)) {
    TMeasure mx, my;
    s->BorderRadius(mx, my);
    rx = mx.ToPixels();
    ry = my.ToPixels();
  }
  if (rx > 0 || ry > 0)
    g->RoundRect(pen, r, rx, ry);
  else
    g->DrawRectangle(pen, r);
  // Takes back the dotted or dashed style set above, so the pen does not carry it past this call.
  pen->SetStyle(hpsSolid);
}

// ---- List marker -------------------------------------------------------------------------------------------------

namespace {

// The text node that follows the item in line order and lies inside it, with its first run; nil otherwise.
TElement* MarkerTextNeighbour(TElement* Item) {
  // NextLineElement walks on past the end of the item, so for an empty item it can return text of
  // the next one; the parent test rejects that. DrawListMarker reads the neighbour's FirstRun()
  // without a null test and relies on the check here.
  TElement* next = Item->NextLineElement();
  if (next && next->IsTextNode() && next->HasAsParent(Item) && next->FirstRun()) return next;
  return nullptr;
}

}  // namespace

void TElement::DrawListMarker(const THtDrawInfo& DI) {
  THtDocument* doc = Document;
  TElementStyle* s = Style();
  if (!doc || !doc->Surface || !s) return;
  THtCanvas* g = doc->Surface.get();
  const TListStyleType type = s->ListStyleType();
  if (type == lstNone) return;
  // An outside marker stands 10 units further out than an inside one.
  const Single off = s->ListStylePosition() == lspInside ? 0.0f : 10.0f;
  const Boolean rtl = s->CalculatedDirection == cdRTL;

  const TRectF inner = InnerRect();
  const Single start = rtl ? PaddingRight() : PaddingLeft();
  // The box reaches left over the padding and the marker's offset so that the view test covers the
  // marker too. With an inner left of 100, a padding of 40 and an offset of 10 it starts at 50;
  // after the test the offset is taken back, which leaves 60.
  TRectF box{DI.CX + inner.Left - off - start, DI.CY + inner.Top, DI.CX + inner.Right, DI.CY + inner.Bottom};
  // Culled before any text is measured.
  if (!RectInView(box)) return;
  box.Left += off;

  THtBrush* brush = g->GetBrush(s->TextColor());
  THtPen* pen = g->GetPen(brush->GetColor(), 1);
  THtFont* font = s->GetFont();
  if (!font) return;
  const Single fh = font->Height();

  TFlow* flow = SelfFlow.get();
  const Boolean hasLines = flow && flow->LineCount() > 0;
  TElement* neighbour = hasLines ? MarkerTextNeighbour(this) : nullptr;
  Single x = 0, y = 0, lh = 0;
  if (hasLines) {
    const THtLineInfo* line0 = flow->GetLine(0);
    lh = line0->Height;
    // The height the first line has beyond the font, in whole pixels: a line of 20 and a font of
    // 16 give 4. A line lower than the font gives 0.
    const Single v = static_cast<Single>(Trunc(std::max(fh, lh) - fh));
    if (neighbour) {
      THtLineBlock* run = neighbour->FirstRun();
      // The top moves to 0.7 of the ascent below the top of the first run, and y becomes 0 because
      // that height is already the centre of the glyph.
      box.Top = neighbour->SurfaceTop() + run->Top + 0.7f * run->Ascent;
      y = 0;
    } else {
      y = v + font->Ascent - font->Ascent / 3;
    }
    // A small font centres the glyph on the line instead.
    if (fh < 8) y = (lh - 5) * 0.5f + 1;
    // Right to left, the marker goes 20 past the right edge. Left to right, it goes before the
    // line's start: an offset of 40, off 10 and a font height of 16 give 40 - 5 - 8 = 27.
    x = rtl ? static_cast<Single>(Round(box.Right - box.Left)) + 20
            : static_cast<Single>(line0->LeftOffset) - off / 2 - static_cast<Single>(Round(fh / 2));
  } else {
    // Without lines the marker sits at half the box height, rounded up: a height of 15 gives 8.
    y = static_cast<Single>(Ceil((box.Bottom - box.Top) / 2));
    x = -10;
  }

  // The shapes are 5 by 5, so taking 2.5 off centres them vertically on box.Top + y.
  const Single gx = box.Left + x, gy = box.Top + y - 2.5f;
  switch (type) {
    case lstCircle:
      g->DrawEllipse(pen, gx, gy, 5, 5);
      return;
    case lstDisk:
      g->FillEllipse(brush, gx, gy, 5, 5);
      return;
    case lstSquare:
      g->FillRectangle(brush, gx, gy, 5, 5);
      return;
    case lstDecimal:
    case lstLowerAlpha:
    case lstUpperAlpha:
    case lstLowerLatin:
    case lstUpperLatin:
    case lstLowerRoman:
    case lstUpperRoman:
      break;
    default:
      return;
  }

  // Gives back the half font height taken off for the shapes: 27 becomes 35 for a font height of
  // 16. In an item without lines, -10 becomes -2.
  if (!rtl) x += static_cast<Single>(Round(fh / 2));
  String text;
  if (style_lookup::DeclaresIn(s->PropertySet, cspContent)) text = BuildContent(this);
  // The item number is used when no content is declared and also when the declared content comes
  // out empty. Item 3 reads "3." left to right and ".3" right to left.
  if (text.empty()) {
    const String number = FormatCounter(type, ListItemNumber(this));
    text = rtl ? u"." + number : number + u".";
  }
  THtTextStyle ts;
  ts.Reset();
  ts.Color = s->TextColor();
  ts.WritingMode = s->WritingMode();
  // Starts from a box of no width at the marker position and widens it leftwards by the text
  // width: at 95 with a width of 18 it runs from 77 to 95. The y worked out above is for shapes
  // only; each branch below sets the top for the text.
  box.Left = box.Right = box.Left + x;
  const Single tw = g->ClassType()->MeasureString(text, font, ts, 1, 1, -1);
  // The text ends at the marker position.
  box.Left -= tw;
  if (!hasLines) {
    // Puts the baseline at 0.8 of the line height: a line height of 20 and an ascent of 12 give a
    // top of 4 and a baseline at 16.
    box.Top = box.Top + 0.8f * font->LineHeight - font->Ascent;
  } else if (neighbour) {
    // Baselines aligned with the item's first text.
    THtLineBlock* run = neighbour->FirstRun();
    TElementStyle* ns = neighbour->Style();
    THtFont* nf = ns ? ns->GetFont() : nullptr;
    // If the run's top is at 100, its font's ascent 15 and the marker's 12, the marker's top is
    // 103 and both baselines are at 115.
    box.Top = neighbour->SurfaceTop() + run->Top + (nf ? nf->Ascent : font->Ascent) - font->Ascent;
  } else {
    box.Top = box.Top + 0.8f * lh - font->Ascent;
  }
  g->DrawString(text, box, font, ts, 1, -1);
}

// ---- Content text -------------------------------------------------------------------------------------------------

namespace {

// The text inside the parentheses of a function at the front of S and what follows the ")"; a missing ")" makes
// the rest of S the argument text and leaves nothing after it.
void SplitCall(const String& S, Integer NameLength, String& Args, String& Rest) {
  // Pos and Copy count from 1, Pos gives 0 when nothing is found, and NameLength includes the "(".
  // For "attr(title) x" with length 5, the ")" is at 11, so Args is the 5 characters from 6,
  // "title", and Rest is " x".
  const Integer close = Pos(u')', S);
  if (close == 0) {
    Args = Copy(S, NameLength + 1, static_cast<Integer>(S.size()));
    Rest.clear();
    return;
  }
  Args = Copy(S, NameLength + 1, close - NameLength - 1);
  Rest = Copy(S, close + 1, static_cast<Integer>(S.size()));
}

// An argument as written: blanks around it and one pair of quotes taken off.
String ArgumentText(const String& A) {
  String t = Trim(A);
  // The size test keeps a single quote character from counting as both the opening and the closing
  // one. Blanks inside the quotes stay, so a separator written as ", " keeps its space.
  if (t.size() >= 2 && (t.front() == u'"' || t.front() == u'\'') && t.back() == t.front()) t = t.substr(1, t.size() - 2);
  return t;
}

// The longest text the values of counters() are joined into. Nesting is bounded, but the separator comes from the
// message's CSS and repeats once per level: a few kilobytes hold any real numbering.
constexpr size_t kMaxCountersText = 4096;

// The counter named Name held by N itself; nil without one.
const TCSSCounter* OwnCounterOf(TStyledHTMLNode* N, const String& Name) {
  if (!N->Counters()) return nullptr;
  for (const TCSSCounter& c : *N->Counters())
    if (c.Name == Name) return &c;
  return nullptr;
}

}  // namespace

// The page counters are replaced wherever they stand in the text; attr(), counter() and counters()
// are recognised only at its front. For the last two, the text after the ")" is kept behind the
// number.
String TElement::ResolveContent(const String& Value) {
  String result = Value;
  if (result == u"none") return result;
  if (StrStartsWith(result, u"attr(")) {
    String name, rest;
    SplitCall(result, 5, name, rest);
    // The attribute is read from the parent, not from this element. Without a parent, a name or
    // the attribute the result is empty.
    TElement* parent = Parent();
    name = Trim(name);
    result = parent && !name.empty() && parent->HasAttribute(name) ? parent->GetAttribute(name) : String();
  }
  if (result.find(u"counter(page") != String::npos) {
    result = FastReplace(result, u"counter(pagecount)", u"$$|$#");
    // Page counts from 0, so page 0 prints as 1, as it does without a document. The sum is made in
    // 64 bits and clamped, so the largest page number cannot overflow.
    const Int64 page = Int64{Document ? Document->Page : 0} + 1;
    result = FastReplace(result, u"counter(page)", IntToStr(ClampedInteger(page)));
  }
  if (StrStartsWith(result, u"counter(")) {
    String args, rest;
    SplitCall(result, 8, args, rest);
    const Integer comma = Pos(u',', args);
    const String name = Trim(comma ? Copy(args, 1, comma - 1) : args);
    // The style stays decimal when no second argument is given or its name is not known.
    TListStyleType type = lstDecimal;
    if (comma) {
      Integer v = 0;
      if (EnumValueByName(u"lst", ArgumentText(Copy(args, comma + 1, static_cast<Integer>(args.size()))),
                          EnumTypeInfo<TListStyleType>(), v))
        type = static_cast<TListStyleType>(v);
    }
    // If no node on the way up holds the counter, only the text after the call remains.
    result = rest;
    // Searches from this element outwards, and the nearest counter of that name wins. A node that
    // is its own parent ends the walk, which would otherwise never stop.
    for (THtNode* n = this; n; n = n->Parent() == n ? nullptr : n->Parent()) {
      TStyledHTMLNode* sn = AsStyledNode(n);
      if (!sn) continue;
      if (const TCSSCounter* c = OwnCounterOf(sn, name)) {
        result = FormatCounter(type, c->Value) + rest;
        break;
      }
    }
  } else if (StrStartsWith(result, u"counters(")) {
    String args, rest;
    SplitCall(result, 9, args, rest);
    const Integer comma = Pos(u',', args);
    const String name = Trim(comma ? Copy(args, 1, comma - 1) : args);
    const String separator = comma ? ArgumentText(Copy(args, comma + 1, static_cast<Integer>(args.size()))) : String();
    // Unlike counter(), this collects the matching values of all levels, innermost first, and
    // joins them in reverse: 2 found here and 1 further out, with the separator ".", give "1.2".
    std::vector<Integer> values;
    for (THtNode* n = this; n; n = n->Parent() == n ? nullptr : n->Parent())
      if (TStyledHTMLNode* sn = AsStyledNode(n))
        if (sn->Counters())
          for (const TCSSCounter& c : *sn->Counters())
            if (c.Name == name) values.push_back(c.Value);
    String joined;
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
      const String number = IntToStr(*it);
      // The separator counts from the second value on. With 4090 characters joined, a separator of
      // 5 and a number of 2 would make 4097, so the joining stops there.
      const size_t added = (it != values.rbegin() ? separator.size() : 0) + number.size();
      // The values stop where the text would grow past the limit, so a long separator in a deep tree stays short.
      if (joined.size() + added > kMaxCountersText) break;
      if (it != values.rbegin()) joined += separator;
      joined += number;
    }
    result = joined + rest;
  }
  return result;
}

}  // namespace ht
