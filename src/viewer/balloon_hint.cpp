/*
 * Measures an HTML description, sizes the hint window to it and paints the hint into a pixel
 * buffer handed to that window. SetHintSize and PaintHint both go through UpdateDocument, so
 * either can come first, but the bounds fit the text only if the description stays the same
 * between them. BalloonHintRegion makes the mask that bounds the gradient, the frame and the
 * picture, and the same mask becomes the window's shape. Sizing, mask and painting each take the
 * stem's height from kBalloonStem and have to agree on it.
 */
#include "viewer/balloon_hint.h"

#include <algorithm>
#include <cmath>

#include "base/graphics_routines.h"
#include "canvas/canvas.h"
#include "document/document.h"
#include "layout/element.h"
#include "platform/gfx/draw_target.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/string_list.h"
#include "platform/ui/image_list.h"

namespace ht {

HT_DEFINE_CLASS(THtBalloonHint)

namespace {

// The largest side of a window the desktop makes.
constexpr Integer kMaxHintSide = 32767;

// The hint's own rule (the CSS reader takes the stray colon after the class as nothing): a margin around the
// text, which never wraps.
constexpr const char16_t* kHintStyle = u".hint: {margin: 8 8; white-space: nowrap}";

// Swaps red and blue and sets full alpha: kBalloonGradientBottom is 0xEFE4E3 and becomes
// 0xFFE3E4EF. The top byte of C is dropped, so a system colour must be resolved first, as
// PaintHint does with clInfoBk.
uint32_t OpaqueFromWinColor(Integer C) {
  return 0xFF000000u | (static_cast<uint32_t>(C & 0xFF) << 16) | (static_cast<uint32_t>(C) & 0xFF00u) |
         ((static_cast<uint32_t>(C) >> 16) & 0xFFu);
}

// T must lie in 0 to 1: beyond that a channel could leave 0 to 255 and spill into its neighbour's
// bits. Halfway between 255 and 227 gives 241. The alpha of A and B is ignored.
uint32_t Mix(uint32_t A, uint32_t B, double T) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const double a = (A >> shift) & 0xFF, b = (B >> shift) & 0xFF;
    out |= static_cast<uint32_t>(std::lround(a + (b - a) * T)) << shift;
  }
  return out;
}

// Source-over of a straight-alpha pixel onto a premultiplied one.
uint32_t BlendStraight(uint32_t Dest, uint32_t Src) {
  const uint32_t a = Src >> 24;
  if (a == 0) return Dest;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Taking 255 as the alpha channel's source value makes the same formula give the combined
    // alpha. Adding 127 rounds to nearest: 200 at alpha 128 over 100 is (25600 + 12700 + 127) /
    // 255 = 150.
    const uint32_t s = shift == 24 ? 255 : (Src >> shift) & 0xFF;
    const uint32_t d = (Dest >> shift) & 0xFF;
    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

// The point is inside when no two edges see it on opposite sides, so the corners may be listed in
// either direction. A point on an edge gives zero there and counts as inside.
Boolean InTriangle(double X, double Y, const double (&V)[3][2]) {
  auto side = [](double px, double py, const double* a, const double* b) {
    return (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]);
  };
  const double d1 = side(X, Y, V[0], V[1]), d2 = side(X, Y, V[1], V[2]), d3 = side(X, Y, V[2], V[0]);
  const Boolean neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

}  // namespace

std::vector<Byte> BalloonHintRegion(Integer Width, Integer Height, Boolean Balloon, Boolean StemAtBottom) {
  const Integer w = std::max(Width, 0), h = std::max(Height, 0);
  std::vector<Byte> region(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  TRect body{0, 0, w, h};
  if (Balloon) {
    if (StemAtBottom)
      body.Bottom -= kBalloonStem;
    else
      body.Top += kBalloonStem;
  }
  // The rounded rectangle: corners of an ellipse 4 pixels across, tested at pixel centres.
  constexpr double r = 2.0;
  for (Integer y = body.Top; y < body.Bottom; ++y)
    for (Integer x = body.Left; x < body.Right; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // The nearest point of the body shrunk by r: zero distance for a pixel in the middle, the
      // corner's centre for one near a corner. The corner pixel lies 1.5 off both ways, 4.5 > 4,
      // and drops out; its neighbour gives 2.5 and stays.
      const double cx = std::clamp(px, body.Left + r, body.Right - r), cy = std::clamp(py, body.Top + r, body.Bottom - r);
      if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r) region[static_cast<size_t>(y) * w + x] = 1;
    }
  if (Balloon) {
    // At the bottom the band starts one row early, so stem and body share a row. In a 100 x 50
    // window the body has rows 0 to 39 and the triangle's square spans 45 to 55 across and 39 to
    // 49 down. At the top the square takes rows 0 to 9 and the body starts at row 10.
    const Integer bandTop = StemAtBottom ? h - (kBalloonStem + 1) : 0;
    const Integer bandHeight = StemAtBottom ? kBalloonStem + 1 : kBalloonStem;
    const double x0 = (w - kBalloonStem) / 2, y0 = bandTop + (bandHeight - kBalloonStem) / 2;
    const double x1 = x0 + kBalloonStem, y1 = y0 + kBalloonStem;
    double tri[3][2];
    if (StemAtBottom) {
      const double v[3][2] = {{x0, y0}, {x1, y0}, {x0, y1}};
      std::copy(&v[0][0], &v[0][0] + 6, &tri[0][0]);
    } else {
      const double v[3][2] = {{x0, y0}, {x1, y1}, {x0, y1}};
      std::copy(&v[0][0], &v[0][0] + 6, &tri[0][0]);
    }
    // The limits keep the stem within the buffer when the window is smaller than the stem's
    // square.
    for (Integer y = std::max<Integer>(0, static_cast<Integer>(y0)); y < std::min<Integer>(h, static_cast<Integer>(y1)); ++y)
      for (Integer x = std::max<Integer>(0, static_cast<Integer>(x0)); x < std::min<Integer>(w, static_cast<Integer>(x1)); ++x)
        if (InTriangle(x + 0.5, y + 0.5, tri)) region[static_cast<size_t>(y) * w + x] = 1;
  }
  return region;
}

THtBalloonHint::THtBalloonHint(TComponent* AOwner) : TBalloonHint(AOwner) {
  FStyles = std::make_unique<TStringList>();
  CurrentDPI = 96;
}

THtBalloonHint::~THtBalloonHint() {
  // Hiding comes first, while the document exists and virtual calls still reach this class's
  // overrides.
  if (ShowingHint()) HideHint();
  fHintWindow = nullptr;
  Doc.reset();
  FStyles.reset();
}

void THtBalloonHint::UpdateDocument() {
  // Only the description is compared. Styles and the URL and image handlers are read while
  // building, so a change to them shows no effect until the next build.
  if (Doc && Description != LastDescription) Doc.reset();
  if (!Doc) {
    Doc = Construct<THtDocument>(nullptr, false);
    Doc->DefaultTextColor = 0xAA000000u;
    Doc->DefaultBackgroundColor = 0xFFFFFFu;
    Doc->DefaultFontSize = 12;
    // The hint's own rule is parsed first, so that extra rules of equal weight, coming later,
    // override it.
    Doc->ParseStyles(kHintStyle);
    const String extra = FStyles->Text();
    if (!extra.empty()) Doc->ParseStyles(extra);
    // The description goes in as markup, unescaped, so its tags take effect.
    Doc->Parse(u"<div class=\"hint\">" + Description + u"</div>", heDefault, 0);
    Doc->OnRepaint = [](TObject*) {};
    Doc->DoubleBuffered = false;
    if (OnGetURL) Doc->OnGetUrl = OnGetURL;
    if (OnGetImage) Doc->OnGetImage = OnGetImage;
    LastDescription = Description;
    Doc->SetTransparent(true);
  }
  // Outside the block above, so that a new CurrentDPI reaches a document that is kept.
  Doc->SetDPI(CurrentDPI);
  if (Doc->Surface) Doc->Surface->Scene.Scale = static_cast<Single>(Doc->DPI()) / 96.0f;
}

void THtBalloonHint::SetHintSize(TCustomHintWindow* HintWindow) {
  fHintWindow = HintWindow;
  const Integer extra = Style == bhsBalloon ? kBalloonStem : 0;
  Integer imageWidth = 0, imageHeight = 0;
  if (Images && ImageIndex != -1) {
    imageWidth = Images->Width() + 4;
    imageHeight = Images->Height() + 4;
  }
  UpdateDocument();
  const Double scale = Doc->Surface ? Doc->Surface->ScaleFactor() : CurrentDPI / 96.0;
  // Laying out in an empty rectangle gives the text's natural size. The second CalcSize below lays
  // it out again in the size derived from that.
  Doc->CalcSize(TRect{0, 0, 0, 0});
  // The text never wraps: a huge description is cut to the largest window the desktop makes, not a window (and a
  // picture painted for it) of any size.
  auto side = [scale](Double V, Integer Extra) {
    // The clamp comes before the conversion, as a huge Double does not fit an Integer. Extra can
    // push the result past the limit again, which the min calls below take back.
    return static_cast<Integer>(Round(std::clamp(V * scale, 0.0, static_cast<Double>(kMaxHintSide)))) + Extra;
  };
  const Integer w = side(std::max<Double>(Doc->DocumentWidth, Doc->ContentWidth), 5);
  const Integer h = side(std::max<Double>(Doc->DocumentHeight, Doc->ContentHeight), 2);
  Doc->CalcSize(TRect{0, 0, w, h});
  // With content of 100 x 20 at scale 1.5, w is 155 and h is 32, so a balloon without a picture
  // gets 159 x 46, the stem's 10 rows included.
  HintWindow->SetBounds(HintWindow->Left(), HintWindow->Top(), std::min(imageWidth + w + 4, kMaxHintSide),
                        std::min(std::max(h + 4, imageHeight) + extra, kMaxHintSide));
}

void THtBalloonHint::PaintHint(TCustomHintWindow* HintWindow) {
  fHintWindow = HintWindow;
  UpdateDocument();
  Doc->NeedRepaint = true;
  if (HintWindow->Left() < 0) HintWindow->SetLeft(0);
  const Integer W = std::max(HintWindow->Width(), 1), H = std::max(HintWindow->Height(), 1);
  gfx::TCanvas canvas(W, H);
  gfx::TGfxSurface& pixels = canvas.Surface();
  const TRect client{0, 0, W, H};
  std::vector<Byte> shape;
  const Boolean balloon = Style == bhsBalloon;
  // The old style is a plain framed rectangle without stem or picture. The shape stays empty and
  // is passed on that way.
  if (!HintWindow->NewStyle) {
    pixels.Fill(pixels.Bounds(), OpaqueFromWinColor(ResolveSysColor(clInfoBk)));
    for (Integer y = 0; y < H; ++y)
      for (Integer x = 0; x < W; ++x)
        if (x == 0 || y == 0 || x == W - 1 || y == H - 1) pixels.SetPixel(x, y, 0xFF000000u);
    Doc->Draw(&canvas, client);
  } else {
    const Boolean stemAtBottom = HintWindow->PopAbove && !AlwaysBottom;
    // Must leave out the same stem band as BalloonHintRegion, or picture and text would be placed
    // off the painted body.
    TRect body = client;
    if (balloon) {
      if (stemAtBottom)
        body.Bottom -= kBalloonStem;
      else
        body.Top += kBalloonStem;
    }
    // The classic window's transparent colour, which the shape keeps off the screen.
    pixels.Fill(pixels.Bounds(), OpaqueFromWinColor(clLime));
    shape = BalloonHintRegion(W, H, balloon, stemAtBottom);
    uint32_t top = OpaqueFromWinColor(kBalloonGradientTop), bottom = OpaqueFromWinColor(kBalloonGradientBottom);
    if (TElement* bodyElement = Doc->Body()) {
      // A body background that is not fully transparent replaces both gradient ends, giving a flat
      // fill. Its alpha is then dropped.
      const Cardinal bg = bodyElement->BackgroundColor();
      if ((bg >> 24) != 0) top = bottom = 0xFF000000u | (bg & 0xFFFFFFu);
    }
    for (Integer y = 0; y < H; ++y) {
      // The first row gets exactly the top colour and the last exactly the bottom one. A window
      // one row high would divide by zero without the test.
      const uint32_t c = Mix(top, bottom, H > 1 ? static_cast<double>(y) / (H - 1) : 0.0);
      for (Integer x = 0; x < W; ++x)
        if (shape[static_cast<size_t>(y) * W + x]) pixels.SetPixel(x, y, c);
    }
    // A one-pixel frame inside the region's edge.
    const uint32_t frame = OpaqueFromWinColor(kBalloonFrameColor);
    // Positions beyond the window count as outside, so shape pixels on the window's border get the
    // frame too.
    auto inside = [&](Integer x, Integer y) {
      return x >= 0 && y >= 0 && x < W && y < H && shape[static_cast<size_t>(y) * W + x] != 0;
    };
    for (Integer y = 0; y < H; ++y)
      for (Integer x = 0; x < W; ++x)
        if (inside(x, y) && (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1)))
          pixels.SetPixel(x, y, frame);
    if (Images && ImageIndex != -1) {
      const TPicture picture = Images->GetPicture(ImageIndex);
      // With pictures 16 wide the column is 24, so a 16 pixel picture starts at 4 and ends at 20.
      // That is where body.Left moves to, and it matches the 20 SetHintSize reserved.
      const Integer column = Images->Width() + 8;
      const Integer ox = body.Left + (column - picture.Width()) / 2;
      const Integer oy = body.Top + (body.Bottom - body.Top - picture.Height()) / 2;
      for (Integer y = 0; y < picture.Height(); ++y)
        for (Integer x = 0; x < picture.Width(); ++x)
          if (inside(ox + x, oy + y))
            pixels.SetPixel(ox + x, oy + y, BlendStraight(pixels.Pixel(ox + x, oy + y), picture.Pixel(x, y)));
      body.Left += Images->Width() + 4;
    }
    // Elements already have their styles computed, so the new default colour needs RecalcStyles
    // before drawing.
    Doc->DefaultTextColor = WinColorToARGB(kBalloonTextColor);
    Doc->RecalcStyles();
    const TRect inner{body.Left + 2, body.Top + 2, body.Right - 4, body.Bottom - 4};
    if (inner.Right > inner.Left && inner.Bottom > inner.Top) Doc->Draw(&canvas, inner);
  }
  // The canvas is this call's own: the document must not keep it.
  Doc->Scene.Canvas = nullptr;
  std::vector<uint32_t> out(static_cast<size_t>(W) * H);
  // Copied row by row, so that out is packed to W pixels a row.
  for (Integer y = 0; y < H; ++y) std::copy(pixels.Row(y), pixels.Row(y) + W, out.begin() + static_cast<size_t>(y) * W);
  HintWindow->SetPicture(W, H, std::move(out), std::move(shape));
}

}  // namespace ht
