/*
 * Keeps drawing calls as records and plays them back on a canvas, which may belong to another
 * back-end than the recorded objects. The constructors copy brushes, pens and paths, while fonts
 * and images are only referred to and must outlive their use. THtMetaList::Play runs the records
 * in order, which matters because state, matrix and clip records change the canvas for those that
 * follow. Where classes matter, a record's Draw compares its objects' classes with the canvas's
 * and uses them directly or converts them for that draw. Some draws change stored objects for a
 * moment, so one list must not be played by two threads at once.
 */
#include "canvas/recording/meta_records.h"

#include <algorithm>
#include <limits>

#include "css/css_background.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(THtMetaList)
HT_DEFINE_CLASS(THtMetaCanvasRec)
HT_DEFINE_CLASS(THtMetaTextRec)
HT_DEFINE_CLASS(THtMetaTextExRec)
HT_DEFINE_CLASS(THtMetaPathRec)
HT_DEFINE_CLASS(THtMetaLineRec)
HT_DEFINE_CLASS(THtMetaImageRec)
HT_DEFINE_CLASS(THtMetaFillImageRec)
HT_DEFINE_CLASS(THtMetaMatrixRec)
HT_DEFINE_CLASS(THtMetaStateRec)
HT_DEFINE_CLASS(THtMetaSmoothingRec)
HT_DEFINE_CLASS(THtMetaClipRec)
HT_DEFINE_CLASS(THtMetaEllipseRec)
HT_DEFINE_CLASS(THtMetaRectRec)
HT_DEFINE_CLASS(THtMetaLinkRec)
HT_DEFINE_CLASS(THtMetaShadowRec)

// ---- The list -----------------------------------------------------------------------------------------------------

THtMetaList::THtMetaList(Boolean AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}

THtMetaList::~THtMetaList() { Clear(); }

// An owning list is responsible for ARec from the moment of the call, even when the vector cannot
// grow. The unique_ptr overload has already released its pointer by then, so without the delete in
// the handler the record would leak. A list that does not own leaves the record to its real owner.
THtMetaCanvasRec* THtMetaList::Add(THtMetaCanvasRec* ARec) {
  try {
    FRecs.push_back(ARec);
  } catch (...) {
    if (FOwnsObjects) delete ARec;
    throw;
  }
  return ARec;
}

// The check accepts 0 to Count - 1: with three records, 2 is the last valid index, and -1 or 3
// raises. The index is tested as a signed number, before the cast would turn a negative one into a
// huge size.
THtMetaCanvasRec* THtMetaList::GetRec(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return FRecs[static_cast<size_t>(Index)];
}

// Kept font collections are not dropped here, so a cleared list still holds them until it is
// destroyed. In a list that does not own its records only the pointers go.
void THtMetaList::Clear() {
  if (FOwnsObjects)
    for (THtMetaCanvasRec* Rec : FRecs) delete Rec;
  FRecs.clear();
}

// The event sees each record just before it is drawn and gets the list's Page number. Neither the
// event nor a Draw may add to or clear this list, since that would invalidate the running loop. An
// exception from either ends the replay at that record, with any canvas state set so far left in
// place.
void THtMetaList::Play(THtCanvas* ACanvas, Single AOpacity) {
  if (!ACanvas) return;
  for (THtMetaCanvasRec* Rec : FRecs) {
    if (FOnDrawRec) FOnDrawRec(Rec, ACanvas, AOpacity, Page);
    Rec->Draw(ACanvas, AOpacity);
  }
}

void THtMetaList::KeepFonts(std::unique_ptr<THtFontCollection> Fonts) {
  if (Fonts) FKeptFonts.push_back(std::move(Fonts));
}

// The base record's Unify does nothing, so the call matters for the image records and is harmless
// for the others.
void THtMetaList::Unify() {
  for (THtMetaCanvasRec* Rec : FRecs) Rec->Unify();
}

// A brush as a record keeps it: without the picture of an image brush, which belongs to the recorded document (a
// drawing's pattern) and may be gone before the recording is played; playing makes no image brush anyway.
namespace {

// Brush must not be null; the constructors test for that before calling.
std::unique_ptr<THtBrush> RecordedBrush(const THtBrush* Brush) {
  std::unique_ptr<THtBrush> copy = Brush->Clone();
  copy->Image = nullptr;
  return copy;
}

}  // namespace

// ---- Conversions --------------------------------------------------------------------------------------------------

THtBrush* MakeCanvasBrush(const THtBrush& Brush, THtCanvas& Canvas, Single AOpacity) {
  const THtBrushClass Cls = Canvas.ClassType()->BrushClass();
  std::unique_ptr<THtBrush> B;
  if (Brush.Kind == hbGradient)
    B = Cls->CreateGradient(Brush.GradientRect, 0, 0, Brush.Angle, Brush.FillRect);
  else if (Brush.Kind == hbRadial)
    B = Cls->CreateRadialGradient(Brush.OffsetX, Brush.OffsetY, Brush.CX, Brush.CY, Brush.FX, Brush.FY, Brush.Radius,
                                  Brush.Matrix);
  else
    return Canvas.GetBrush(ScaleColorAlpha(Brush.Color(), AOpacity));
  // Shared by both gradient kinds: they are created without the recorded stops, and positions and
  // colours are set together here. Solid and image brushes have already returned above.
  B->SetGradientColors(Brush.GradientPositions, Brush.GradientColors);
  return B.release();
}

THtPen* MakeCanvasPen(const THtPen& Pen, THtCanvas& Canvas) {
  THtPen* P = Canvas.GetPen(Pen.Color(), Pen.Width());
  P->SetStyle(Pen.Style());
  P->SetLineJoin(Pen.LineJoin());
  P->SetLineCap(Pen.LineCap());
  P->SetDashOffset(Pen.DashOffset());
  P->Dashes = Pen.Dashes;
  return P;
}

namespace {

// A converted brush, freed after the draw unless it is the canvas's shared solid brush.
class TConvertedBrush {
 public:
  TConvertedBrush(const THtBrush& Brush, THtCanvas& Canvas, Single AOpacity)
      : B(MakeCanvasBrush(Brush, Canvas, AOpacity)) {}
  ~TConvertedBrush() {
    // The kind decides ownership: MakeCanvasBrush makes a new object only for the gradient kinds,
    // while a solid result is the canvas's own brush and deleting it would break later draws.
    if (B->Kind != hbSolid) delete B;
  }
  // A copy would delete the same gradient brush a second time.
  TConvertedBrush(const TConvertedBrush&) = delete;
  TConvertedBrush& operator=(const TConvertedBrush&) = delete;
  THtBrush* B;
};

// Scales a recorded pen's or brush's colour for one draw and sets it back, also when the draw raises.
template <class T>
class TScaledColor {
 public:
  // At opacity 1 Obj stays null, and neither the constructor nor the destructor touches the
  // object. Otherwise the colour must be put back because the record can be played again: two
  // plays at 0.5 would else leave the second working from an already halved alpha, 0.25 in all.
  TScaledColor(T* AObj, Single AOpacity) : Obj(AOpacity != 1.0f ? AObj : nullptr) {
    if (!Obj) return;
    Saved = Obj->GetColor();
    Obj->SetColor(ScaleColorAlpha(Saved, AOpacity));
  }
  ~TScaledColor() {
    if (Obj) Obj->SetColor(Saved);
  }
  TScaledColor(const TScaledColor&) = delete;
  TScaledColor& operator=(const TScaledColor&) = delete;

 private:
  T* Obj;
  Cardinal Saved = 0;
};

// The recorded path as the canvas's path class: the point-list companion itself when the class is the point-list
// path, else a new path read from its path data (held by Hold). Null when the path has no companion.
THtPath* ConvertedPath(const THtPath& P, THtCanvas& Canvas, std::unique_ptr<THtPath>& Hold) {
  const THtCustomPath* Custom = P.CustomPath();
  if (!Custom) return nullptr;
  const THtPathClass Cls = Canvas.ClassType()->PathClass();
  // The cast is there because the drawing calls take a non-const path. The companion still belongs
  // to P, so Hold stays empty and the caller must not free the result.
  if (Cls == THtCustomPath::ClassRef()) return const_cast<THtCustomPath*>(Custom);
  // Hold owns the new path, so the caller's Hold has to live until the draw is over. The path is
  // read again at every draw; nothing is cached in the record.
  Hold = Cls->Create(P.FForClip);
  Hold->Parse(Custom->AsString());
  Hold->FFillModeWindings = P.FFillModeWindings;
  return Hold.get();
}

// Caps the length at the largest Integer, since a plain cast of a bigger size could give a
// negative count.
Integer TextLength(const String& s) {
  return static_cast<Integer>(std::min<size_t>(s.size(), std::numeric_limits<Integer>::max()));
}

}  // namespace

// ---- The base record ----------------------------------------------------------------------------------------------

void THtMetaCanvasRec::Draw(THtCanvas*, Single) { throw EAbstractError(String(u"Abstract Error")); }

// ---- Text ---------------------------------------------------------------------------------------------------------

THtMetaTextRec::THtMetaTextRec(StringView s, const TRectF& AR, THtFont* AFont, const THtTextStyle& ATextStyle)
    : Text(s),
      Font(AFont),
      FontStyle(AFont ? AFont->Style() : THtFontStyles()),
      R(AR),
      UnderlineColor(ATextStyle.DecorationColor),
      Opacity(ATextStyle.Opacity),
      TextStyle(ATextStyle) {
  // Each character is replaced by exactly one other, so the length and the character positions
  // stay as they were: "a", CR, LF, "b" becomes "a", two spaces, "b", still four characters.
  for (Char& c : Text)
    if (c == 0x00A0 || c == u'\r' || c == u'\n') c = u' ';
}

// Null has two meanings here: the record had no font, or the canvas offers no collection to take
// one from. Callers tell them apart by testing Font as well. The canvas's own collection is asked
// first, then the shared one of its class.
THtFont* THtMetaTextRec::TargetFont(THtCanvas& Canvas) const {
  if (!Font || Font->ClassType() == Canvas.ClassType()->FontClass()) return Font;
  THtFontCollection* Fonts = Canvas.FontCollection();
  if (!Fonts) Fonts = Canvas.ClassType()->SharedFontCollection();
  if (!Fonts) return nullptr;
  THtFont* F = Fonts->GetFont(Font->RealName, Font->Height(), Font->Style());
  // Style and scale are copied from the recorded font, which both Draw methods reset just before
  // calling this.
  F->SetStyle(Font->Style());
  F->SetScale(Font->Scale());
  return F;
}

void THtMetaTextRec::Draw(THtCanvas* Canvas, Single AOpacity) {
  if (!Canvas->DocumentRectInView(R)) return;
  // The font object belongs to a collection and may have been restyled or rescaled since the
  // recording, so the recorded style and scale 1 are set again before each draw.
  if (Font) {
    Font->SetStyle(FontStyle);
    Font->SetScale(1.0f);
  }
  // Computed from the untouched Opacity field, not from the previous TextStyle value, so replays
  // do not add up: text recorded at 0.5 and played at 0.5 is drawn at 0.25 every time.
  TextStyle.Opacity = Opacity * AOpacity;
  THtFont* F = TargetFont(*Canvas);
  // A font was recorded but the canvas has no counterpart, so the text is skipped. Text recorded
  // without a font still goes on to the canvas.
  if (Font && !F) return;
  // Character positions count from 1, so 1 with the full length means the whole text.
  Canvas->DrawString(Text, R, F, TextStyle, 1, TextLength(Text));
}

THtMetaTextExRec::THtMetaTextExRec(StringView s, const TRectF& AR, THtFont* AFont, const THtTextStyle& ATextStyle,
                                   const std::vector<Single>& ASpacing, THtBrush* AFill, THtPen* AStroke)
    : THtMetaTextRec(s, AR, AFont, ATextStyle), HasFill(AFill != nullptr), HasStroke(AStroke != nullptr),
      Spacing(ASpacing) {
  // A solid fill is kept as a colour alone and drawn with the canvas's shared brush. HasFill with
  // a null Fill therefore means "solid, see FillColor"; HasStroke and Stroke work the same way.
  if (AFill) {
    if (AFill->Kind == hbSolid)
      FillColor = AFill->Color();
    else
      Fill = RecordedBrush(AFill);
  }
  if (AStroke) {
    // Only an undashed solid pen can be reduced to colour and width; other pens are cloned to keep
    // their style and dash array.
    if (AStroke->Style() != hpsSolid || !AStroke->DashValues().empty()) {
      Stroke = AStroke->Clone();
    } else {
      StrokeColor = AStroke->Color();
      StrokeWidth = AStroke->Width();
    }
  }
}

THtMetaTextExRec::~THtMetaTextExRec() = default;

void THtMetaTextExRec::Draw(THtCanvas* Canvas, Single AOpacity) {
  if (!Canvas->DocumentRectInView(R)) return;
  if (Font) {
    Font->SetStyle(FontStyle);
    Font->SetScale(1.0f);
  }
  TextStyle.Opacity = Opacity * AOpacity;
  // The font's class stands for the whole record: when it matches, or there is no font, the stored
  // fill and stroke are handed over as they are, otherwise they are converted.
  const bool Direct = !Font || Font->ClassType() == Canvas->ClassType()->FontClass();
  THtFont* F = TargetFont(*Canvas);
  if (Font && !F) return;
  if (Direct) {
    THtBrush* B = (HasFill && !Fill) ? Canvas->GetBrush(FillColor) : Fill.get();
    THtPen* P = (HasStroke && !Stroke) ? Canvas->GetPen(StrokeColor, StrokeWidth) : Stroke.get();
    Canvas->DrawStringEx(Text, R, F, TextStyle, Spacing, B, P, 1, TextLength(Text));
    return;
  }
  THtBrush* B = nullptr;
  // Declared outside the branch so that a converted gradient brush is still alive when
  // DrawStringEx runs below; it is freed on return.
  std::unique_ptr<TConvertedBrush> Converted;
  if (Fill) {
    Converted = std::make_unique<TConvertedBrush>(*Fill, *Canvas, AOpacity);
    B = Converted->B;
  } else if (HasFill) {
    B = Canvas->GetBrush(FillColor);
  }
  THtPen* P = nullptr;
  if (Stroke)
    P = MakeCanvasPen(*Stroke, *Canvas);
  else if (HasStroke)
    P = Canvas->GetPen(StrokeColor, StrokeWidth);
  Canvas->DrawStringEx(Text, R, F, TextStyle, Spacing, B, P, 1, TextLength(Text));
  // P is the canvas's shared pen, so a recorded dash style is taken off again once the text is
  // drawn.
  if (P) P->SetStyle(hpsSolid);
}

// ---- Paths and lines ----------------------------------------------------------------------------------------------

THtMetaPathRec::THtMetaPathRec(const THtPath* APath, const THtBrush* ABrush, const THtPen* APen, Boolean AFill)
    : Path(APath ? APath->Clone() : nullptr),
      Brush(ABrush ? RecordedBrush(ABrush) : nullptr),
      Pen(APen ? APen->Clone() : nullptr),
      Fill(AFill) {
  // Worked out once from the copied path, so that each replay can skip a path outside the view
  // without measuring it again.
  if (Path) Path->GetBounds(Bounds, nullptr);
}

THtMetaPathRec::~THtMetaPathRec() = default;

void THtMetaPathRec::Draw(THtCanvas* Canvas, Single AOpacity) {
  if (!Path || !Canvas->DocumentRectInView(Bounds)) return;
  // A record without the pen or brush it needs draws nothing.
  if (Fill ? !Brush : !Pen) return;
  const THtCanvasMeta& Cls = *Canvas->ClassType();
  // If either class differs, the path and the brush both take the conversion route below.
  const bool Direct = Path->ClassType() == Cls.PathClass() && (!Brush || Brush->ClassType() == Cls.BrushClass());
  if (Direct) {
    if (!Fill) {
      TScaledColor<THtPen> Scaled(Pen.get(), AOpacity);
      Canvas->DrawPath(Pen.get(), Path.get());
      return;
    }
    if (AOpacity == 1.0f || (Brush->Kind != hbSolid && Brush->Kind != hbGradient)) {
      Canvas->FillPath(Brush.get(), Path.get());
      return;
    }
    if (Brush->Kind == hbSolid) {
      TScaledColor<THtBrush> Scaled(Brush.get(), AOpacity);
      Canvas->FillPath(Brush.get(), Path.get());
      return;
    }
    // A gradient: every stop's alpha scaled for the draw, the stored colours put back after it.
    const TCardinalArray Saved = Brush->GradientColors;
    TCardinalArray ScaledColors = Saved;
    for (Cardinal& C : ScaledColors) C = ScaleColorAlpha(C, AOpacity);
    // A copy, because SetGradientColors would otherwise be handed the very vector of the brush it
    // is changing.
    const std::vector<Single> Positions = Brush->GradientPositions;
    Brush->SetGradientColors(Positions, ScaledColors);
    // A destructor does the restoring so that it also happens when FillPath raises. PutBack only
    // refers to Saved, which must be declared before it: locals are destroyed in reverse order, so
    // Saved is still there when the colours go back.
    struct TPutBack {
      THtBrush& B;
      const TCardinalArray& Colors;
      ~TPutBack() { B.GradientColors = Colors; }
    } PutBack{*Brush, Saved};
    Canvas->FillPath(Brush.get(), Path.get());
    return;
  }
  std::unique_ptr<THtPath> Hold;
  THtPath* P = ConvertedPath(*Path, *Canvas, Hold);
  // Without a point-list companion there is no path data to convert from, and nothing is drawn.
  if (!P) return;
  if (Fill) {
    TConvertedBrush B(*Brush, *Canvas, AOpacity);
    Canvas->FillPath(B.B, P);
  } else {
    Canvas->DrawPath(MakeCanvasPen(*Pen, *Canvas), P);
  }
}

THtMetaLineRec::THtMetaLineRec(const THtPen* APen, Single ax1, Single ay1, Single ax2, Single ay2)
    : x1(ax1), y1(ay1), x2(ax2), y2(ay2) {
  if (APen) {
    // A base THtPen rather than a clone ties the record to no back-end. Draw always goes through
    // the canvas's GetPen and needs no class test.
    Pen = std::make_unique<THtPen>(APen->Color(), APen->Width());
    Pen->Assign(*APen);
  }
}

THtMetaLineRec::~THtMetaLineRec() = default;

void THtMetaLineRec::Draw(THtCanvas* Canvas, Single AOpacity) {
  if (!Pen) return;
  THtPen* P = Canvas->GetPen(ScaleColorAlpha(Pen->Color(), AOpacity), Pen->Width());
  P->SetStyle(Pen->Style());
  P->SetLineJoin(Pen->LineJoin());
  P->SetLineCap(Pen->LineCap());
  P->SetDashOffset(Pen->DashOffset());
  // The mode is carried over here by hand, as MakeCanvasPen does not copy it.
  P->Mode = Pen->Mode;
  P->Dashes = Pen->Dashes;
  Canvas->DrawLine(P, x1, y1, x2, y2);
}

// ---- Images -------------------------------------------------------------------------------------------------------

THtMetaImageRec::THtMetaImageRec(THtImage* AImage, const TRectF& ARSource, const TRectF& ARDest, Single AOpacity)
    : Image(AImage), RSource(ARSource), RDest(ARDest), Opacity(AOpacity) {}

// An image the record did not create stays with its owner, who must keep it until the record is
// gone, unified or no longer played.
THtMetaImageRec::~THtMetaImageRec() {
  if (FImageSelfCreated) delete Image;
}

// The bytes come from the live image or, once Unify has dropped it, from ImageData. TakeSize
// carries over the recorded image's width and height, which is possible only while that image is
// still held.
std::unique_ptr<THtImage> THtMetaImageRec::ConvertedImage(THtCanvas& Canvas, Boolean TakeSize) {
  const THtBytes Bytes = Image ? Image->GetBytes() : ImageData;
  if (Bytes.empty()) return nullptr;
  std::unique_ptr<THtImage> I = Canvas.ClassType()->ImageClass()->CreateFromBytes(Bytes);
  if (Image && TakeSize) {
    I->Width = Image->Width;
    I->Height = Image->Height;
  }
  return I;
}

void THtMetaImageRec::Draw(THtCanvas* Canvas, Single AOpacity) {
  if (!Canvas->DocumentRectInView(RDest)) return;
  // A recorded picture replays on any canvas (DrawImage's base body); only file bytes need the target's class.
  if (Image && (Image->ClassType() == Canvas->ClassType()->ImageClass() || Image->HasMeta)) {
    Canvas->DrawImage(Image, RDest, Opacity * AOpacity);
    return;
  }
  std::unique_ptr<THtImage> I = ConvertedImage(*Canvas, true);
  // The image is decoded for this draw and freed after it. Bytes that do not load as a picture
  // draw nothing.
  if (I && I->IsLoaded()) Canvas->DrawImage(I.get(), RDest, Opacity * AOpacity);
}

// The bytes must be fetched before the image is let go. Afterwards Draw decodes from ImageData.
// Clearing FImageSelfCreated keeps the destructor from deleting the image again, and a second call
// finds no image and leaves ImageData alone.
void THtMetaImageRec::Unify() {
  if (Image && Image->GetStream()) ImageData = Image->GetBytes();
  if (FImageSelfCreated) delete Image;
  Image = nullptr;
  FImageSelfCreated = false;
}

THtMetaFillImageRec::THtMetaFillImageRec(const TRectF& AR, THtImage* AImage, Single AOriginDeltaX,
                                         Single AOriginDeltaY, const TElementBackground* ABackground,
                                         Single AOpacity, Single ARadius)
    : THtMetaImageRec(AImage, TRectF(), AR, AOpacity),
      OriginDeltaX(AOriginDeltaX),
      OriginDeltaY(AOriginDeltaY),
      Radius(ARadius) {
  if (!ABackground) return;  // the call had none: the replay has none either
  Background = std::make_unique<TElementBackground>();
  Background->Assign(*ABackground);
  // Set lengths become plain pixels, so that the copy no longer depends on the style it came from.
  for (TMeasure* M : {&Background->SizeX, &Background->SizeY, &Background->PositionX, &Background->PositionY}) {
    // An automatic size or position has no length to freeze and stays automatic.
    if (!M->Flags.Contains(mfNotAuto)) continue;
    // Taken before the links below are cut, since a relative or calculated length may need them to
    // be resolved.
    const Single Px = M->ToPixels();
    M->SetPixels(Px);
    M->Style = nullptr;
    M->Parent = nullptr;
    M->Calc = nullptr;
  }
}

THtMetaFillImageRec::~THtMetaFillImageRec() = default;

// Background may be null and is passed on as such. On the decoding route the image keeps its own
// size, as TakeSize is false, unlike in the plain image record.
void THtMetaFillImageRec::Draw(THtCanvas* Canvas, Single AOpacity) {
  if (Image && Image->ClassType() == Canvas->ClassType()->ImageClass()) {
    Canvas->FillImage(RDest, Image, OriginDeltaX, OriginDeltaY, Background.get(), Opacity * AOpacity, Radius);
    return;
  }
  // Another class, or a unified record holding only the bytes: decoded like the image record.
  std::unique_ptr<THtImage> I = ConvertedImage(*Canvas, false);
  if (I) Canvas->FillImage(RDest, I.get(), OriginDeltaX, OriginDeltaY, Background.get(), Opacity * AOpacity, Radius);
}

// ---- Matrix, state, clip ------------------------------------------------------------------------------------------

void THtMetaMatrixRec::Draw(THtCanvas* Canvas, Single) { Canvas->MatrixTransform(M, true); }

// Nothing here pairs the records: a restoring record relies on a saving one played earlier, so
// leaving one out of a list unbalances the canvas's state stack.
void THtMetaStateRec::Draw(THtCanvas* Canvas, Single) {
  if (Save)
    Canvas->SaveState();
  else
    Canvas->RestoreState();
}

void THtMetaSmoothingRec::Draw(THtCanvas* Canvas, Single) { Canvas->SetSmoothingMode(Smooth); }

THtMetaClipRec::THtMetaClipRec(const TRectF& AClip, const THtPath* APath)
    : Clip(AClip), Path(APath ? APath->Clone() : nullptr) {}

THtMetaClipRec::~THtMetaClipRec() = default;

// There is no view test, unlike in the text and path records: a clip left out would let the
// records after it draw outside their area. Clip counts only when there is no path.
void THtMetaClipRec::Draw(THtCanvas* Canvas, Single) {
  if (!Path) {
    Canvas->IntersectClip(Clip);
    return;
  }
  if (Path->ClassType() == Canvas->ClassType()->PathClass()) {
    Canvas->IntersectClip(Path.get());
    return;
  }
  std::unique_ptr<THtPath> Hold;
  if (THtPath* P = ConvertedPath(*Path, *Canvas, Hold)) Canvas->IntersectClip(P);
}

// ---- Ellipses and rectangles ----------------------------------------------------------------------------------------

THtMetaEllipseRec::THtMetaEllipseRec(Single ax, Single ay, Single aw, Single ah, const THtBrush* ABrush,
                                     const THtPen* APen)
    : X(ax),
      Y(ay),
      w(aw),
      h(ah),
      Brush(ABrush ? RecordedBrush(ABrush) : nullptr),
      Pen(APen ? APen->Clone() : nullptr) {}

THtMetaEllipseRec::~THtMetaEllipseRec() = default;

void THtMetaEllipseRec::Draw(THtCanvas* Canvas, Single AOpacity) {
  // One record either fills or strokes: when a brush is present the pen is not looked at.
  if (Brush) {
    if (Brush->ClassType() == Canvas->ClassType()->BrushClass()) {
      TScaledColor<THtBrush> Scaled(Brush.get(), AOpacity);
      Canvas->FillEllipse(Brush.get(), X, Y, w, h);
    } else {
      TConvertedBrush B(*Brush, *Canvas, AOpacity);
      Canvas->FillEllipse(B.B, X, Y, w, h);
    }
  } else if (Pen) {
    if (Pen->ClassType() == Canvas->ClassType()->PenClass()) {
      TScaledColor<THtPen> Scaled(Pen.get(), AOpacity);
      Canvas->DrawEllipse(Pen.get(), X, Y, w, h);
    } else {
      Canvas->DrawEllipse(MakeCanvasPen(*Pen, *Canvas), X, Y, w, h);
    }
  }
}

THtMetaRectRec::THtMetaRectRec(Single AX, Single AY, Single AW, Single AH, const THtBrush* ABrush, const THtPen* APen)
    : X(AX), Y(AY), w(AW), h(AH) {
  // As in the extended text record, a solid brush is reduced to its colour, and Fill with a null
  // Brush stands for it. Fill and Stroke are separate flags, so one record can carry both.
  // Rounded, Rx and Ry keep their defaults unless set after construction.
  if (ABrush) {
    Fill = true;
    if (ABrush->Kind != hbSolid)
      Brush = RecordedBrush(ABrush);
    else
      BrushColor = ABrush->Color();
  }
  if (APen) {
    Stroke = true;
    if (APen->Style() != hpsSolid || !APen->DashValues().empty()) {
      Pen = APen->Clone();
    } else {
      PenColor = APen->Color();
      PenWidth = APen->Width();
    }
  }
}

THtMetaRectRec::~THtMetaRectRec() = default;

void THtMetaRectRec::Draw(THtCanvas* Canvas, Single AOpacity) {
  // The same area as left, top, right and bottom: X 10 with w 30 gives a right edge of 40. The
  // view test and the rounded calls need this form.
  const TRectF RF{X, Y, X + w, Y + h};
  if (!Canvas->DocumentRectInView(RF)) return;
  // Both helpers choose between the rounded and the plain call, so the branches below only have to
  // find the right brush or pen.
  auto FillWith = [&](THtBrush* B) {
    if (Rounded)
      Canvas->FillRoundRect(B, RF, Rx, Ry);
    else
      Canvas->FillRectangle(B, X, Y, w, h);
  };
  auto StrokeWith = [&](THtPen* P) {
    if (Rounded)
      Canvas->RoundRect(P, RF, Rx, Ry);
    else
      Canvas->DrawRectangle(P, X, Y, w, h);
  };
  if (Fill) {
    if (!Brush) {
      FillWith(Canvas->GetBrush(ScaleColorAlpha(BrushColor, AOpacity)));
    } else if (Brush->ClassType() == Canvas->ClassType()->BrushClass()) {
      TScaledColor<THtBrush> Scaled(Brush.get(), AOpacity);
      FillWith(Brush.get());
    } else {
      TConvertedBrush B(*Brush, *Canvas, AOpacity);
      FillWith(B.B);
    }
  }
  // Drawn after the fill, so that the outline lies on top of it.
  if (Stroke) {
    if (!Pen) {
      StrokeWith(Canvas->GetPen(ScaleColorAlpha(PenColor, AOpacity), PenWidth));
    } else if (Pen->ClassType() == Canvas->ClassType()->PenClass()) {
      TScaledColor<THtPen> Scaled(Pen.get(), AOpacity);
      StrokeWith(Pen.get());
    } else {
      THtPen* P = MakeCanvasPen(*Pen, *Canvas);
      StrokeWith(P);
      // The converted pen is the canvas's shared one; its style goes back to solid after use.
      P->SetStyle(hpsSolid);
    }
  }
}

// ---- Links and shadows ----------------------------------------------------------------------------------------------

void THtMetaLinkRec::Draw(THtCanvas* Canvas, Single) { Canvas->DrawLink(R, Href, IsAnchor); }

// The outline is kept as path data text instead of a cloned path, so the record does not depend on
// the class it was recorded with.
THtMetaShadowRec::THtMetaShadowRec(const THtPath* APath, const THtShadowProps& AProps) : Props(AProps) {
  if (APath && APath->CustomPath()) PathData = APath->CustomPath()->AsString();
}

void THtMetaShadowRec::Draw(THtCanvas* Canvas, Single) {
  // Empty data means that there was no path or no companion, and the canvas is then given a null
  // path along with the shadow settings.
  if (PathData.empty()) {
    Canvas->DrawShadow(nullptr, Props);
    return;
  }
  // The path is rebuilt in the canvas's class at every draw, even when the recorded one had the
  // same class. The argument false marks it as not meant for clipping.
  std::unique_ptr<THtPath> P = Canvas->ClassType()->PathClass()->Create(false);
  P->Parse(PathData);
  // Closes the building of the path after parsing, before the canvas gets it.
  P->EndPath();
  Canvas->DrawShadow(P.get(), Props);
}

}  // namespace ht
