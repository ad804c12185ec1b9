// Box and text shadows drawn the portable way: through an off-screen bitmap of the canvas class, a second canvas of
// the class drawing into it, and the class's BlurRect. Back-ends with native shadows override DrawShadow.
#include <algorithm>
#include <cmath>
#include <limits>

#include "canvas/canvas.h"
#include "platform/rtl/numbers.h"

namespace ht {

void MakeShadowProps(THtShadowProps& Props, const TRectF& R, Single MaxBorderRadius, Boolean OneBorderRadius,
                     Single HOffset, Single VOffset, Single Blur, Cardinal Color, Byte Opacity, Boolean Inset) {
  Props.R = R;
  Props.MaxBorderRadius = MaxBorderRadius;
  Props.OneBorderRadius = OneBorderRadius;
  Props.HOffset = HOffset;
  Props.VOffset = VOffset;
  Props.Blur = Blur;
  Props.Color = Color;
  Props.Opacity = Opacity;
  Props.Inset = Inset;
}

TRectF RectFromSize(Single Left, Single Top, Single Width, Single Height) {
  return TRectF{Left, Top, Left + Width, Top + Height};
}

namespace {

// A side in whole pixels, or -1 when it is not a finite number of reasonable size.
double WholePixels(double V) {
  if (!std::isfinite(V) || std::fabs(V) > 1e12) return -1;
  return static_cast<double>(Round(V));
}

// The box shape in the shadow colour (or the erasing colour) on the shadow canvas.
void FillShadowShape(THtCanvas& C, THtBrush* Brush, THtPath* Path, const TRectF& R, Single Radius) {
  if (Path)
    C.FillPath(Brush, Path);
  else if (Radius > 0)
    C.FillRoundRect(Brush, R, Radius, Radius);
  else
    C.FillRectangle(Brush, R);
}

// A canvas of the class that draws into B, in a scene over the whole bitmap; EndScene runs with the guard.
class TBitmapScene {
 public:
  TBitmapScene(const THtCanvas& Owner, THtBitmap& B) : FCanvas(Owner.ClassType()->CreateCanvas()) {
    THtCanvasScene Scene;
    Scene.Init(TRect{0, 0, B.Width(), B.Height()}, B.Canvas());
    Scene.Bitmap = &B;
    FCanvas->BeginScene(Scene);
  }
  ~TBitmapScene() {
    if (Ended) return;
    try {
      FCanvas->EndScene();
    } catch (...) {
      // The drawing failure that brought us here is the one to report.
    }
  }
  TBitmapScene(const TBitmapScene&) = delete;
  TBitmapScene& operator=(const TBitmapScene&) = delete;
  THtCanvas& operator*() { return *FCanvas; }
  THtCanvas* operator->() { return FCanvas.get(); }
  void End() {
    THtCanvas* C = FCanvas.get();
    C->EndScene();
    Ended = true;
  }
  bool Ended = false;

 private:
  std::unique_ptr<THtCanvas> FCanvas;
};

// An inset shadow: the box's inside in the shadow colour, less the box moved by the offsets, blurred, and clipped
// to the box. Only the frame between the box and the moved box darkens: the box is no filled rectangle.
void DrawInsetShadow(THtCanvas& Canvas, THtPath* Path, const THtShadowProps& Props) {
  const TRectF& R = Props.R;
  const double W = static_cast<double>(R.Right) - R.Left, H = static_cast<double>(R.Bottom) - R.Top;
  if (!std::isfinite(W) || !std::isfinite(H) || W <= 0 || H <= 0) return;
  if (!std::isfinite(Props.HOffset) || !std::isfinite(Props.VOffset)) return;
  const Single Blur = std::isfinite(Props.Blur) && Props.Blur > 0 ? Props.Blur : 0;
  const double E = static_cast<double>(Round(static_cast<double>(Blur * 3)));
  const TRectF Hole{R.Left + Props.HOffset, R.Top + Props.VOffset, R.Right + Props.HOffset, R.Bottom + Props.VOffset};
  Canvas.SaveState();
  if (Path)
    Canvas.IntersectClip(Path);
  else
    Canvas.IntersectClip(R);
  const double SW = WholePixels(W + 2 * E), SH = WholePixels(H + 2 * E);
  if (E > 0 && SW > 0 && SH > 0 && SW * SH <= kMaxShadowPixels) {
    // Blurred: the colour around a hole on a bitmap a blur's reach larger than the box, so that the box's edges
    // stay dark.
    const TRectF SR{static_cast<Single>(R.Left - E), static_cast<Single>(R.Top - E), static_cast<Single>(R.Right + E),
                    static_cast<Single>(R.Bottom + E)};
    std::unique_ptr<THtBitmap> B =
        Canvas.ClassType()->BitmapClass()->Create(static_cast<Integer>(SW), static_cast<Integer>(SH), true);
    const TRect Whole{0, 0, B->Width(), B->Height()};
    B->FillRect(Whole, 0);
    {
      TBitmapScene C(Canvas, *B);
      C->SetSmoothingMode(false);
      C->FillRectangle(C->GetBrush(Props.Color & 0xFEFFFFFF), RectToRectF(Whole));
      C->TranslateTransform(-SR.Left, -SR.Top);
      C->SetCompositingMode(false);
      if (Props.MaxBorderRadius > 0) C->SetSmoothingMode(true);
      FillShadowShape(*C, C->GetBrush(0x00FFFFFF), nullptr, Hole, Props.MaxBorderRadius);
      C->SetCompositingMode(true);
      C->BlurRect(RectToRectF(Whole), nullptr, Blur / 2);
      C.End();
    }
    Canvas.DrawBitmap(B.get(), SR, Whole, static_cast<Single>(Props.Opacity) / 255);
  } else {
    // Sharp (or too large to blur): the strips of the box the moved box leaves uncovered.
    const Cardinal alpha = static_cast<Cardinal>(((Props.Color >> 24) * Props.Opacity) / 255);
    THtBrush* Brush = Canvas.GetBrush((Props.Color & 0x00FFFFFF) | (alpha << 24));
    Canvas.SetSmoothingMode(false);
    if (Hole.Top > R.Top) Canvas.FillRectangle(Brush, TRectF{R.Left, R.Top, R.Right, std::min(Hole.Top, R.Bottom)});
    if (Hole.Bottom < R.Bottom)
      Canvas.FillRectangle(Brush, TRectF{R.Left, std::max(Hole.Bottom, R.Top), R.Right, R.Bottom});
    const Single top = std::max(R.Top, Hole.Top), bottom = std::min(R.Bottom, Hole.Bottom);
    if (bottom > top) {
      if (Hole.Left > R.Left) Canvas.FillRectangle(Brush, TRectF{R.Left, top, std::min(Hole.Left, R.Right), bottom});
      if (Hole.Right < R.Right)
        Canvas.FillRectangle(Brush, TRectF{std::max(Hole.Right, R.Left), top, R.Right, bottom});
    }
    Canvas.SetSmoothingMode(true);
  }
  Canvas.RestoreState();
}

}  // namespace

// The shadow bitmap's size is held below kMaxShadowPixels whatever blur, radius and offset a style sheet gives: the
// blur is reduced until the bitmap fits, and a shadow whose radius and offset alone need more is not drawn.
void THtCanvas::DrawShadow(THtPath* Path, const THtShadowProps& Props) {
  if (Props.Inset) {
    DrawInsetShadow(*this, Path, Props);
    return;
  }
  const TRectF& R = Props.R;
  const double W = static_cast<double>(R.Right) - R.Left, H = static_cast<double>(R.Bottom) - R.Top;
  Single Blur = std::isfinite(Props.Blur) && Props.Blur > 0 ? Props.Blur : 0;
  double E = static_cast<double>(Round(static_cast<double>(Blur * 3)));
  if (!std::isfinite(W) || !std::isfinite(H)) return;
  const bool Small = W * H < 40000;

  if (Small) {
    double SW = WholePixels(W + 2 * E), SH = WholePixels(H + 2 * E);
    if (SW < 0 || SH < 0) return;
    if (SW * SH > kMaxShadowPixels) {
      // The largest extent that keeps (W + 2E)(H + 2E) within the limit.
      const double a = 4, b = 2 * (W + H), c = W * H - kMaxShadowPixels;
      const double Root = (-b + std::sqrt(std::max(0.0, b * b - 4 * a * c))) / (2 * a);
      E = std::max(0.0, std::floor(Root) - 1);
      Blur = static_cast<Single>(E / 3);
      SW = WholePixels(W + 2 * E);
      SH = WholePixels(H + 2 * E);
      if (SW < 0 || SH < 0 || SW * SH > kMaxShadowPixels) return;
    }
    const TRectF SR{static_cast<Single>(R.Left + Props.HOffset - E), static_cast<Single>(R.Top + Props.VOffset - E),
                    static_cast<Single>(R.Right + Props.HOffset + E),
                    static_cast<Single>(R.Bottom + Props.VOffset + E)};
    std::unique_ptr<THtBitmap> B =
        ClassType()->BitmapClass()->Create(static_cast<Integer>(SW), static_cast<Integer>(SH), true);
    const TRect Whole{0, 0, B->Width(), B->Height()};
    B->FillRect(Whole, 0);
    {
      TBitmapScene C(*this, *B);
      C->SaveState();
      C->TranslateTransform(Props.HOffset - SR.Left, Props.VOffset - SR.Top);
      THtBrush* Brush = C->GetBrush(Props.Color & 0xFEFFFFFF);
      C->SetSmoothingMode(false);
      FillShadowShape(*C, Brush, Path, R, Props.MaxBorderRadius);
      C->RestoreState();
      C->BlurRect(RectToRectF(Whole), nullptr, Blur / 2);
      if (!Props.HasBackground || (Props.BackgroundColor >> 24) < 255) {
        // The box's own area is erased, so that a transparent box does not show its shadow through itself.
        C->TranslateTransform(-SR.Left,
                              -SR.Top + Props.VOffset - Props.VOffset * static_cast<Single>(B->VerticalInverted));
        C->SetCompositingMode(false);
        Brush = C->GetBrush(0x00FFFFFF);
        if (Props.MaxBorderRadius > 0) C->SetSmoothingMode(true);
        FillShadowShape(*C, Brush, Path, R, Props.MaxBorderRadius);
      }
      C.End();
    }
    DrawBitmap(B.get(), SR, Whole, static_cast<Single>(Props.Opacity) / 255);
    return;
  }

  // Large boxes: nine slices of one cached square bitmap whose side does not grow with the box.
  const double M = std::max(std::fabs(static_cast<double>(Props.HOffset)), std::fabs(static_cast<double>(Props.VOffset)));
  const double Fixed =
      WholePixels(2 * static_cast<double>(std::max(Props.MaxBorderRadius, 0.0f))) + WholePixels(M) + 5;
  if (!std::isfinite(M) || Fixed < 5 || Fixed * Fixed > kMaxShadowPixels) return;
  double Side = 4 * E + Fixed;
  if (Side * Side > kMaxShadowPixels) {
    E = std::floor((std::floor(std::sqrt(static_cast<double>(kMaxShadowPixels))) - Fixed) / 4);
    Blur = static_cast<Single>(E / 3);
    Side = 4 * E + Fixed;
  }
  const auto S = static_cast<Integer>(Side);
  const auto Ei = static_cast<Single>(E);

  const bool Hit = FShadowCache && FShadowCache->Props.Color == Props.Color &&
                   FShadowCache->Props.MaxBorderRadius == Props.MaxBorderRadius &&
                   FShadowCache->Props.HOffset == Props.HOffset && FShadowCache->Props.VOffset == Props.VOffset &&
                   FShadowCache->Props.Blur == Props.Blur && FShadowCache->Props.HasBackground == Props.HasBackground;
  if (!FShadowCache) {
    auto Cache = std::make_unique<THtShadowCache>();
    Cache->B = ClassType()->BitmapClass()->Create(S, S, true);
    FShadowCache = std::move(Cache);
  }
  THtBitmap& B = *FShadowCache->B;
  if (!Hit) {
    FShadowCache->Props = Props;
    if (B.Width() != S) B.SetSize(S, S);
    B.FillRect(TRect{0, 0, S, S}, 0);
    TBitmapScene C(*this, B);
    THtBrush* Brush = C->GetBrush(Props.Color & 0xFEFFFFFF);
    C->SetSmoothingMode(false);
    const Single Sf = static_cast<Single>(S);
    FillShadowShape(*C, Brush, nullptr, TRectF{Ei, Ei, Sf - Ei, Sf - Ei}, Props.MaxBorderRadius);
    C->BlurRect(TRectF{0, 0, Sf, Sf}, nullptr, Blur / 2);
    if (!Props.HasBackground) {
      const Single Vi = Props.VOffset * static_cast<Single>(B.VerticalInverted);
      C->SetCompositingMode(false);
      Brush = C->GetBrush(0x00FFFFFF);
      if (Props.MaxBorderRadius > 0) C->SetSmoothingMode(true);
      FillShadowShape(*C, Brush, nullptr,
                      TRectF{Ei - Props.HOffset, Ei - Vi, Sf - Ei - Props.HOffset, Sf - Ei - Vi},
                      Props.MaxBorderRadius);
    }
    C.End();
  }

  const auto Ci = static_cast<Integer>(Round((static_cast<double>(S) - 10) / 2));
  const auto hx = static_cast<Integer>(Round(Props.HOffset));
  const auto vy = static_cast<Integer>(Round(Props.VOffset));
  const TRectF SR{static_cast<Single>(R.Left + Props.HOffset - E), static_cast<Single>(R.Top + Props.VOffset - E),
                  static_cast<Single>(R.Right + Props.HOffset + E), static_cast<Single>(R.Bottom + Props.VOffset + E)};
  double Cd = Ci, hxd = hx, vyd = vy;
  TRectF D;
  auto RoundSides = [](const TRectF& X) {
    return TRectF{static_cast<Single>(Round(X.Left)), static_cast<Single>(Round(X.Top)),
                  static_cast<Single>(Round(X.Right)), static_cast<Single>(Round(X.Bottom))};
  };
  const THtMatrixData& Cur = FCurrentMatrix;
  const bool Device = Cur.Flags == mfIdentity || Cur.Flags == mfTranslation || Cur.Flags == mfScale;
  if (Device) {
    Cd = static_cast<double>(Round(static_cast<double>(static_cast<Single>(Ci) * Cur.XScale())));
    hxd = static_cast<double>(Round(static_cast<double>(Props.HOffset * Cur.XScale())));
    vyd = static_cast<double>(Round(static_cast<double>(Props.VOffset * Cur.YScale())));
    D = RoundSides(Cur.TransformRect(SR));
    SaveState();
    THtMatrixData Identity;
    MatrixTransform(Identity, false);
  } else {
    D = RoundSides(SR);
  }
  const double DW = static_cast<double>(D.Right) - D.Left, DH = static_cast<double>(D.Bottom) - D.Top;
  // One slice: destination (left, top, width, height), source rectangle. Slices of no positive size are skipped
  // (an offset larger than the corner leaves no edge strip to stretch).
  auto Slice = [&](double L, double T, double Wd, double Hd, const TRect& Src) {
    if (!(Wd > 0) || !(Hd > 0) || Src.Right <= Src.Left || Src.Bottom <= Src.Top) return;
    const TRectF Dest{static_cast<Single>(L), static_cast<Single>(T), static_cast<Single>(L + Wd),
                      static_cast<Single>(T + Hd)};
    if (DocumentRectInView(Dest)) DrawBitmap(&B, Dest, Src, 1.0f);
  };
  Slice(D.Left, D.Top, Cd, Cd, TRect{0, 0, Ci, Ci});
  Slice(D.Right - Cd, D.Top, Cd, Cd, TRect{S - Ci, 0, S, Ci});
  Slice(D.Left, D.Bottom - Cd, Cd, Cd, TRect{0, S - Ci, Ci, S});
  Slice(D.Right - Cd, D.Bottom - Cd, Cd, Cd, TRect{S - Ci, S - Ci, S, S});
  Slice(D.Left + Cd, D.Top, DW - 2 * Cd, Cd - vyd, TRect{Ci, 0, Ci + 1, Ci - vy});
  Slice(D.Left + Cd, D.Bottom - Cd - vyd, DW - 2 * Cd, Cd + vyd, TRect{Ci, S - Ci - vy, Ci + 1, S});
  Slice(D.Left, D.Top + Cd, Cd - hxd, DH - 2 * Cd, TRect{0, Ci, Ci - hx, Ci + 1});
  Slice(D.Right - Cd - hxd, D.Top + Cd, Cd + hxd, DH - 2 * Cd, TRect{S - Ci - hx, Ci, S, Ci + 1});
  if (Device) RestoreState();
}

void THtCanvas::DrawTextShadow(StringView s, const TRectF& R, const THtTextStyle& TextStyle, THtFont* Font,
                               Single HOffset, Single VOffset, Single, Cardinal ShadowColor) {
  THtTextStyle Shadow = TextStyle;
  Shadow.Color = ShadowColor;
  const auto Length = static_cast<Integer>(std::min<size_t>(s.size(), std::numeric_limits<Integer>::max()));
  DrawString(s, TRectF{R.Left + HOffset, R.Top + VOffset, R.Right + HOffset, R.Bottom + VOffset}, Font, Shadow, 1,
             Length);
  DrawString(s, R, Font, TextStyle, 1, Length);
}

}  // namespace ht
