// Backgrounds: the colour (or the selection tint of a fully selected table cell), the background image fetched
// through the document, and linear and radial gradients, each within the border box and its corner radii.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/url_routines.h"
#include "canvas/brush.h"
#include "canvas/canvas.h"
#include "canvas/images.h"
#include "canvas/path.h"
#include "canvas/pixels/raster_routines.h"
#include "css/css_background.h"
#include "css/css_computed_style.h"
#include "css/css_style_lookup.h"
#include "document/document.h"
#include "layout/decorations.h"
#include "layout/element.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/system_colors.h"

namespace ht {

namespace {

// The platform's highlight colour as a colour value (a system colour).
constexpr Integer clHighlight = static_cast<Integer>(0xFF000000u | static_cast<Cardinal>(COLOR_HIGHLIGHT));

// Switches smoothing on when it goes out of scope, also when a canvas call raises.
class TSmoothingOn {
 public:
  explicit TSmoothingOn(THtCanvas* G) : FG(G) {}
  ~TSmoothingOn() { FG->SetSmoothingMode(true); }
  TSmoothingOn(const TSmoothingOn&) = delete;
  TSmoothingOn& operator=(const TSmoothingOn&) = delete;

 private:
  THtCanvas* FG;
};

bool OutOfFlowForPaging(TBaseElementStyle* S) {
  const TElementPosition p = S->Position();
  return p == epAbsolute || p == epFixed || p == epRunning || FloatsAside(S);
}

// The body, the document and an element that is its own container paint over the whole visible area.
bool IsRootBackground(TElement* E) {
  THtDocument* doc = E->Document;
  return E == doc->BodyElement || static_cast<TStyledHTMLNode*>(E) == static_cast<TStyledHTMLNode*>(doc) ||
         E->Container == E;
}

// Positions and colours of the gradient's stops: each colour's alpha scaled by Opacity; positions by Position.
template <class PositionOf>
void GradientStops(const TGradientStops& Stops, Single Opacity, PositionOf&& Position, std::vector<Single>& P,
                   std::vector<Cardinal>& C) {
  P.clear();
  C.clear();
  for (const TGradientStop& stop : Stops) {
    TMeasure m = stop.Position;
    P.push_back(Position(m));
    C.push_back(ScaleColorAlpha(stop.Color, Opacity));
  }
}

void FillGradient(TElement* E, THtCanvas* G, TElementStyle* S, TRectF R, std::unique_ptr<THtPath>& P) {
  TElementBackground& bg = S->Background();
  Single w = R.Right - R.Left, h = R.Bottom - R.Top;
  if (!bg.SizeX.GetAuto()) {
    w = static_cast<Single>(bg.SizeX.ToIntPixels());
    R.Right = R.Left + w;
  }
  if (!bg.SizeY.GetAuto()) {
    h = static_cast<Single>(bg.SizeY.ToIntPixels());
    R.Bottom = R.Top + h;
  }
  const TGradient& grad = bg.Gradient;
  if (!style_lookup::DeclaresIn(S->PropertySet, cspBackgroundImage) || !grad.Stops || grad.Stops->empty() || !(h > 0)) return;
  const TRectF gr = RectFromSize(R.Left, R.Top, w, h);
  if (!P) P = E->CreateBorderPath(R, false);
  const Single opacity = S->CalculatedOpacity;
  std::vector<Single> positions;
  std::vector<Cardinal> colors;
  THtBrushClass brushes = G->ClassType()->BrushClass();
  if (grad.Radial) {
    // Stop positions are fractions of the width; a box narrower than half a pixel keeps them all at 0.
    GradientStops(*grad.Stops, opacity,
                  [&](TMeasure& m) {
                    m.Parent = &w;
                    return std::fabs(w) > 0.5f ? static_cast<Single>(m.ToIntPixels()) / w : 0.0f;
                  },
                  positions, colors);
    TMeasure mx = grad.CenterX, my = grad.CenterY;
    mx.Parent = &w;
    my.Parent = &h;
    const Single cx = static_cast<Single>(mx.ToIntPixels()), cy = static_cast<Single>(my.ToIntPixels());
    const Single rx = std::max(cx, w - cx), ry = std::max(cy, h - cy);
    // The farthest corner.
    const Single radius = std::sqrt(rx * rx + ry * ry);
    std::unique_ptr<THtBrush> brush = brushes->CreateRadialGradient(0, 0, R.Left + cx, R.Top + cy, R.Left + cx,
                                                                     R.Top + cy, radius, THtMatrixData());
    brush->SetGradientColors(positions, colors);
    brush->FillRect = R;
    G->FillPath(brush.get(), P.get());
    return;
  }
  if (grad.Direction == gsBottom) {
    GradientStops(*grad.Stops, opacity,
                  [&](TMeasure& m) {
                    if (m.MUnit() == muPercent && m.Value() == 100 && !m.GetAuto()) return 1.0f;
                    m.Parent = &h;
                    return static_cast<Single>(m.ToIntPixels()) / h;
                  },
                  positions, colors);
  } else {
    GradientStops(*grad.Stops, opacity,
                  [&](TMeasure& m) {
                    m.Parent = &w;
                    return std::fabs(w) > 0.5f ? static_cast<Single>(m.ToIntPixels()) / w : 0.0f;
                  },
                  positions, colors);
  }
  std::unique_ptr<THtBrush> brush = brushes->CreateGradient(gr, 0, 0, grad.Angle, gr);
  brush->SetGradientColors(positions, colors);
  G->FillPath(brush.get(), P.get());
}

}  // namespace

void TElement::FillBackground(const THtDrawInfo& DI) {
  THtDocument* doc = Document;
  TElementStyle* s = Style();
  if (!doc || !doc->Surface || !s) return;
  THtCanvas* g = doc->Surface.get();

  const Boolean present = s->BackgroundPresent();
  const Boolean cellSelected = s->Display() == dsTableCell && !doc->HideSelection && doc->Selection &&
                               doc->Selection->FullSelected(this);
  if (!(present || cellSelected) || !IsInView(DI.CX, DI.CY) || OpacityIsZero(s->Opacity())) return;

  const Boolean hasBlocks = LineBlocks && LineBlocks->Count() > 0;
  TRectF r = MovedRect(s->Display() != dsInline || !hasBlocks ? BorderRect() : Rects(0), DI.CX, DI.CY);
  const bool root = IsRootBackground(this);
  if (root) {
    // Cover the whole visible area whatever the scroll position and zoom.
    THtMatrixData m = *g->CurrentMatrix();
    if (m.Inverse()) r = m.TransformRect(RectToRectF(g->Scene.ViewPort));
  }
  if (doc->Paged && !OutOfFlowForPaging(s)) {
    if (root) {
      r = TRectF{MarginLeft, MarginTop, doc->CalcWidth() - MarginRight, doc->PageBottom()};
    } else {
      r.Top = std::max(r.Top, doc->MarginTop + doc->PaddingTop);
      r.Bottom = std::min(r.Bottom, doc->PageBottom());
    }
  }

  std::unique_ptr<THtPath> path;
  Cardinal c = s->BackgroundColor();
  if (cellSelected) {
    const Cardinal h = ColorToARGB(nullptr, clHighlight);
    c = (h & 0x00FFFFFFu) | ((h & 0x30000000u));
  }
  if (c != CSSNoneColor && (c >> 24) != 0) {
    THtBrush* brush = s->CreateBGColorBrush(c, s->CalculatedOpacity);
    if (brush) {
      if (!hasBlocks || (!IsTextNode() && IsWholeBoxDisplay(s->Display()))) {
        Single rx = 0, ry = 0;
        if (root && (brush->GetColor() >> 24) == 0xFF) {
          // One call instead of a fill: an opaque root background covers everything anyway.
          g->Clear(brush->GetColor());
        } else if (s->BorderOneRadius(0, 0)) {
          TSmoothingOn smoothing(g);
          g->SetSmoothingMode(false);
          g->FillRectangle(brush, r);
        } else if (s->MaxBorderRadiusXY(rx, ry),
                   s->BorderOneRadius(ClampedInteger(Round(rx)), ClampedInteger(Round(ry)))) {
          // Corners alike: their percentages are of the box across and down; corners too large shrink, their
          // shape kept, until two meet across or down the box.
          const Single across = std::max(r.Right - r.Left, 0.0f), down = std::max(r.Bottom - r.Top, 0.0f);
          s->MaxBorderRadiusXY(rx, ry, across, down);
          Single f = 1;
          if (2 * rx > across) f = std::min(f, across / (2 * rx));
          if (2 * ry > down) f = std::min(f, down / (2 * ry));
          g->SetSmoothingMode(true);
          g->FillRoundRect(brush, r, rx * f, ry * f);
        } else {
          path = CreateBorderPath(r, false);
          g->SetSmoothingMode(true);
          g->FillPath(brush, path.get());
        }
      } else {
        // Each line's part, inset by half the borders so that the border strokes cover the edges.
        TSmoothingOn smoothing(g);
        const Boolean border = s->BorderPresent();
        const Boolean noRadius = s->BorderOneRadius(0, 0);
        const Integer first = StartLine(), last = EndLine();
        for (Integer line = first; line <= last; ++line) {
          TRectF lr = MovedRect(Rects(line - first), DI.CX, DI.CY);
          if (border) {
            lr.Left += BorderLeft / 2;
            lr.Top += BorderTop / 2;
            lr.Right -= BorderRight / 2;
            lr.Bottom -= BorderBottom / 2;
          }
          if (noRadius) {
            g->SetSmoothingMode(false);
            g->FillRectangle(brush, lr);
          } else {
            std::unique_ptr<THtPath> p = CreateBorderPath(lr, false);
            g->FillPath(brush, p.get());
          }
        }
      }
    }
  }

  if (!present) return;
  if (style_lookup::DeclaresIn(s->PropertySet, cspBackgroundImage) && !s->Background().ImageURL.empty())
    FillBackgroundImage(r, s, false, s->CalculatedOpacity);
  FillGradient(this, g, s, r, path);
}

void TElement::FillBackgroundImage(const TRectF& R, TBaseElementStyle* AStyle, Boolean Previous, Single AOpacity) {
  THtDocument* doc = Document;
  if (!doc || !doc->ShowImages || !doc->Surface || !AStyle) return;
  THtCanvas* g = doc->Surface.get();
  TElementBackground& bg = AStyle->Background();
  bg.Repeat = AStyle->BackgroundRepeat();
  bg.Attachment = AStyle->BackgroundAttachment();

  if (bg.LoadedURL != bg.ImageURL) bg.Image = nullptr;
  if (!bg.Image && !bg.ImageURL.empty()) {
    String url = bg.ImageURL;
    if (url.find(u':') == String::npos && !bg.BaseURL.empty()) url = CombineURL(bg.BaseURL, url);
    bg.Image = doc->GetImage(url, this, g->ClassType()->GetFlags().Contains(hcfSupportsImageRef));
    // A failed fetch is not retried every frame: the reference is dropped until the style changes.
    if (!bg.Image) bg.ImageURL.clear();
    bg.LoadedURL = bg.ImageURL;
  }
  if (bg.Attachment == baFixed) doc->HasFixedAttachment = true;

  Single t = 1;
  if (AStyle->Transitions) {
    Single v = 1;
    if (AStyle->GetTransitionValue(cspBackgroundImage, v)) t = v;
  }
  if (AStyle == Style() && t != 1 && !Previous) FillBackgroundImage(R, AStyle, true, AOpacity);
  const Single own = AStyle->Opacity();
  THtImage* image = static_cast<THtImage*>(Previous ? bg.PrevImage : bg.Image);
  const Single opacity = Previous ? AOpacity * own * (1 - t) : AOpacity * own * t;
  // An image still loading belongs to the loader thread: it is drawn once it arrives.
  if (!image || image->LoadState == 1) return;

  TRectF b = R;
  const bool root = IsRootBackground(this);
  if (!root) {
    switch (AStyle->BackgroundOrigin()) {
      case boContentBox:
        b = InnerRect();
        break;
      case boBorderBox:
        b = BorderRect();
        break;
      default:
        b = PaddingRect();
        break;
    }
  }
  if (!IsTextNode() && AStyle->Display() == dsInline) b = MovedRect(Rects(0), MarginLeft, MarginTop);
  if (this == doc->BodyElement) {
    b.Right = b.Left + doc->CalcWidth();
    b.Bottom = b.Top + doc->CalcHeight();
  }

  // The measures resolve against this box for the call only, then against the element's inner size again.
  Single bw = b.Right - b.Left, bh = b.Bottom - b.Top;
  Single freeX = std::max(bw - static_cast<Single>(image->Width), 0.0f);
  Single freeY = std::max(bh - static_cast<Single>(image->Height), 0.0f);
  struct TRestore {
    TElementBackground& Bg;
    TElement* E;
    THtCanvas* G;
    ~TRestore() {
      Bg.SizeX.Parent = &E->InnerWidth;
      Bg.SizeY.Parent = &E->InnerHeight;
      Bg.PositionX.Parent = &E->InnerWidth;
      Bg.PositionY.Parent = &E->InnerHeight;
      G->RestoreState();
    }
  };
  bg.SizeX.Parent = &bw;
  bg.SizeY.Parent = &bh;
  bg.PositionX.Parent = &freeX;
  bg.PositionY.Parent = &freeY;
  g->SaveState();
  TRestore restore{bg, this, g};

  b = MovedRect(b, SurfaceLeft(), SurfaceTop());
  Single dx = 0, dy = 0;
  if (bg.Attachment == baFixed) {
    dx = static_cast<Single>(doc->DocOffsetX());
    dy = static_cast<Single>(doc->DocOffsetY());
  }
  const Cardinal color = AStyle->BackgroundColor();
  if (AStyle->BorderOneRadius(0, 0)) {
    g->IntersectClip(b);
    if (color != 0) g->FillRectangle(g->GetBrush(color), b);
    g->FillImage(b, image, dx, dy, &bg, opacity, 0);
  } else {
    std::unique_ptr<THtPath> p = CreateBorderPath(b, true);
    g->IntersectClip(p.get());
    if (color != 0) g->FillPath(g->GetBrush(color), p.get());
    g->FillImage(b, image, dx, dy, &bg, opacity, static_cast<Single>(AStyle->MaxBorderRadius()));
  }
  if (image->Animated && !doc->Paged) doc->Flags.Include(efHasAnimatedImages);
}

}  // namespace ht
