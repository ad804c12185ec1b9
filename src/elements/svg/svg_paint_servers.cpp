#include "elements/svg/svg_paint_servers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/graphics_routines.h"
#include "canvas/brush.h"
#include "canvas/canvas.h"
#include "css/css_parser.h"
#include "css/css_transform.h"
#include "document/document.h"
#include "elements/svg/svg_base_element.h"
#include "elements/svg/svg_image.h"
#include "elements/svg/svg_root_element.h"
#include "elements/svg/svg_style.h"

namespace ht {

namespace {

// A transform argument as a plain number (a percentage as a fraction).
Single Number(const TMeasure& M) {
  const Single v = M.MUnit() == muPercent ? M.Value() / 100 : M.Value();
  return std::isfinite(v) ? v : 0;
}

Single Finite(Single V) { return std::isfinite(V) ? V : 0; }

// The reader's current value as a gradient coordinate: a percentage as a fraction, anything else its number.
Single Coordinate(const TMeasure& M) { return Number(M); }

// The reader's current value as a length: a percentage of Ref, anything else in pixels.
Single Length(TMeasure& M, Single Ref) {
  if (M.MUnit() == muPercent) return Finite(M.Value() * Ref / 100);
  return Finite(M.ToPixels());
}

}  // namespace

THtMatrixData ParseSVGTransform(TSVGBaseElement* E, const String& Text) {
  THtMatrixData m;
  if (Text.empty()) return m;
  TCSSParser parser(Text, true);
  TCSSTokens all;
  parser.ReadTokens(all);
  // Blanks, and the commas between functions, only separate.
  TCSSTokens tokens;
  Integer depth = 0;
  for (const TCSSToken& t : all) {
    if (t.CType == ctSpace) continue;
    if (t.CType == ctClosePar) --depth;
    if (t.CType == ctComma && depth <= 0) continue;
    if (t.CType == ctOpenPar || t.CType == ctFunction) ++depth;
    tokens.push_back(t);
  }
  if (tokens.empty()) return m;
  TTransform t;
  t.Style = E ? E->BaseStyle() : nullptr;
  TCSSTokenSequence seq;
  seq.Init(&tokens);
  t.Parse(seq);
  for (auto it = t.Items.rbegin(); it != t.Items.rend(); ++it) {
    std::vector<TMeasure>& v = it->Values;
    if (v.empty()) continue;
    const auto px = [&](size_t I) { return I < v.size() ? Finite(v[I].ToPixels()) : 0.0f; };
    switch (it->Kind) {
      case ttTranslate:
      case ttTranslate3d:
        m.Translate(px(0), px(1));
        break;
      case ttTranslateX:
        m.Translate(px(0), 0);
        break;
      case ttTranslateY:
        m.Translate(0, px(0));
        break;
      case ttRotate: {
        const Single a = Number(v[0]);
        if (SVGZero(a)) break;
        if (v.size() >= 3) {
          // rotate(a, cx, cy) turns about (cx, cy).
          const Single cx = Number(v[1]), cy = Number(v[2]);
          m.Translate(-cx, -cy);
          m.Rotate(a);
          m.Translate(cx, cy);
        } else {
          m.Rotate(a);
        }
        break;
      }
      case ttScale: {
        const Single sx = Number(v[0]), sy = v.size() > 1 ? Number(v[1]) : sx;
        if (!(sx == 1 && sy == 1)) m.Scale(sx, sy);
        break;
      }
      case ttScaleX:
        if (Number(v[0]) != 1) m.Scale(Number(v[0]), 1);
        break;
      case ttScaleY:
        if (Number(v[0]) != 1) m.Scale(1, Number(v[0]));
        break;
      case ttMatrix:
        if (v.size() >= 6)
          m.Init(Number(v[0]), Number(v[1]), Number(v[2]), Number(v[3]), Number(v[4]), Number(v[5]));
        break;
      default:  // skew, rotateX and translateZ change nothing
        break;
    }
  }
  m.UpdateFlags();
  return m;
}

std::unique_ptr<THtBrush> BuildPaintServerBrush(TSVGBaseElement* E, const TRectF& FillRect, Single F) {
  // 1. Only inside an svg element.
  TSVGElement* svg = E ? E->SVGContainer() : nullptr;
  TSVGElementStyle* style = E ? E->SVGStyle() : nullptr;
  if (!svg || !style || !E->Document || !E->Document->Surface) return nullptr;
  // 2. The server: the element of the fill's id.
  const String& url = style->FillUrl;
  if (url.size() < 2 || url[0] != u'#') return nullptr;
  TSVGBaseElement* server = svg->FindById(url.substr(1));
  if (!server) return nullptr;
  THtBrushClass brushes = E->Document->Surface->ClassType()->BrushClass();
  const TRectF box = E->OuterRect;
  const Single W = box.Right - box.Left, H = box.Bottom - box.Top;
  // 3. A pattern is its first image, drawn once at the box.
  for (Integer i = 0; i < server->Count(); ++i)
    if (auto* image = dynamic_cast<TSVGImageElement*>(server->GetNode(i)); image && image->Tag() == u"image") {
      std::unique_ptr<THtBrush> brush = brushes->Create(0);
      brush->Kind = hbImage;
      if (!image->HI) image->LoadImage();
      brush->Image = image->HI;
      brush->FillRect = FillRect;
      return brush;
    }
  // 4. Gradient geometry, all through one reader: an absent attribute leaves the reader as it was.
  TMeasure reader;
  reader.Init(style);
  const auto read = [&](const char16_t* Name) {
    if (!server->HasAttribute(Name)) return false;
    reader.Parse(server->GetAttribute(Name));
    return true;
  };
  Single cx = 0, cy = 0, fx = 0, fy = 0, r = 0;
  if (read(u"cx")) cx = Length(reader, W);
  if (read(u"cy")) cy = Length(reader, H);
  fx = read(u"fx") ? Length(reader, W) : cx;
  fy = read(u"fy") ? Length(reader, H) : cy;
  if (read(u"r")) r = Length(reader, std::max(W, H));
  THtMatrixData matrix;
  if (server->HasAttribute(u"gradienttransform"))
    matrix = ParseSVGTransform(E, server->GetAttribute(u"gradienttransform"));
  const Boolean userSpace = SameText(server->GetAttribute(u"gradientunits"), u"userSpaceOnUse");
  std::unique_ptr<THtBrush> brush;
  Single length = 0;  // what a stop offset given as a length is measured against
  if (server->Tag() == u"radialgradient") {
    // 5. Radial: the box moves the centre and the focus unless the numbers are user-space ones.
    if (!userSpace) {
      cx += box.Left;
      fx += box.Left;
      cy += box.Top;
      fy += box.Top;
    }
    brush = brushes->CreateRadialGradient(0, 0, cx, cy, fx, fy, r, matrix);
    length = r;
  } else {
    // 6. Linear: the gradient line, its angle (0 up, 90 right) and its rectangle.
    read(u"x1");
    const Single x1 = Coordinate(reader);
    read(u"x2");
    const Single x2 = Coordinate(reader);
    read(u"y1");
    const Single y1 = Coordinate(reader);
    read(u"y2");
    const Single y2 = Coordinate(reader);
    Single angle;
    if (SVGSame(y1, y2))
      angle = x2 > x1 ? 90 : 270;
    else
      angle = Finite(static_cast<Single>(std::atan2(double(x2) - x1, double(y1) - y2) * 180 / std::numbers::pi));
    TRectF rect = box;
    if (!(x1 == x2 && y1 == y2)) {
      if (userSpace)
        rect = TRectF{x1, y1, x2, y2};
      else
        rect = TRectF{box.Left + W * x1, box.Top + H * y1, box.Left + W * x2, box.Top + H * y2};
    }
    brush = brushes->CreateGradient(rect, 0, 0, angle, FillRect);
    brush->Matrix = matrix;
    length = std::max(std::fabs(x2 - x1), std::fabs(y2 - y1));
  }
  // 7. Stops: the referenced gradient's when the server names one, else its own.
  THtNode* holder = server;
  // The xlink:href when there is one, else the plain href; only a fragment names an element of the drawing.
  String ref = server->GetAttribute(u"xlink:href");
  if (ref.empty()) ref = server->GetAttribute(u"href");
  if (ref.size() > 1 && ref[0] == u'#')
    if (TSVGBaseElement* target = svg->FindById(ref.substr(1))) holder = target;
  std::vector<THtNode*> stops;
  for (Integer i = 0; i < holder->Count(); ++i)
    if (THtNode* n = holder->GetNode(i); n->Tag() == u"stop") stops.push_back(n);
  const size_t count = stops.size();
  std::vector<Single> positions(count, 0);
  TCardinalArray colors(count, 0);
  // The stops' alpha: their own opacity, the shape's fill-opacity and what scales a colour fill.
  const Single own = std::clamp(style->Opacity(), 0.0f, 1.0f);
  const Single fill = style->FFillOpacity >= 0 && !style->Transitions ? style->FFillOpacity : style->FillOpacity();
  for (size_t i = 0; i < count; ++i) {
    // A stop without an offset leaves colour 0 at position 0.
    if (!stops[i]->HasAttribute(u"offset")) continue;
    auto* stop = dynamic_cast<TSVGBaseElement*>(stops[i]);
    auto* ss = stop ? stop->SVGStyle() : nullptr;
    if (!ss) continue;
    const Single alpha = std::clamp(Finite(ss->StopOpacity) * fill * own * F, 0.0f, 1.0f);
    colors[i] = ScaleColorAlpha(ss->StopColor, alpha);
    TMeasure& offset = ss->StopOffset;
    if (offset.MUnit() == muPercent) {
      positions[i] = std::clamp(Finite(offset.Value() / 100), 0.0f, 1.0f);
    } else if (offset.MUnit() == muNone) {
      positions[i] = std::clamp(Finite(offset.Value()), 0.0f, 1.0f);
    } else {
      // A length counts from the far end, against the gradient's length (none: the stop sits at 1).
      const Single d = length > 0 ? std::min(Finite(offset.ToPixels()) / length, 1.0f) : 0;
      positions[count - 1 - i] = std::clamp(1 - d, 0.0f, 1.0f);
    }
  }
  brush->SetGradientColors(positions, colors);
  return brush;
}

}  // namespace ht
