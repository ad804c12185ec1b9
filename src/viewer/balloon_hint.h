// THtBalloonHint: a balloon hint whose description is HTML, laid out and painted by a small document of its own on
// the default canvas class. The document is built from the description on first use and again only when the
// description changes; painting draws the balloon's rounded body and stem with a gradient and a frame, the image
// list's picture in a column on the left, and the document over it.
//
// Main thread only. Sizing and painting need no display when the hint window is an off-screen one.
#pragma once

#include <memory>

#include "document/html_global.h"
#include "platform/ui/dialogs/hint_window.h"

namespace ht {

class THtDocument;
class TStringList;

// The colours of the balloon when no style gives others (platform colour values, red in the low byte).
inline constexpr Integer kBalloonFrameColor = 7763574;
inline constexpr Integer kBalloonGradientTop = 16777215;
inline constexpr Integer kBalloonGradientBottom = 15721699;
inline constexpr Integer kBalloonTextColor = 5723991;
// The height of the stem band and the corner of the body.
inline constexpr Integer kBalloonStem = 10;

class THtBalloonHint : public TBalloonHint {
  HT_DECLARE_CLASS(THtBalloonHint, TBalloonHint)
 public:
  explicit THtBalloonHint(TComponent* AOwner = nullptr);
  ~THtBalloonHint() override;

  // Extra CSS after the hint's own rule.
  TStringList& Styles() { return *FStyles; }
  TGetUrlEvent OnGetURL;
  TGetImageEvent OnGetImage;
  // The stem stays at the top edge even when the hint pops above its point.
  Boolean AlwaysBottom = false;

  // Builds the document for the description when there is none or the description changed; sets its DPI.
  void UpdateDocument();
  void PaintHint(TCustomHintWindow* HintWindow) override;
  void SetHintSize(TCustomHintWindow* HintWindow) override;

  String LastDescription;
  TCustomHintWindow* fHintWindow = nullptr;
  std::unique_ptr<THtDocument> Doc;
  Integer CurrentDPI = 96;

 private:
  std::unique_ptr<TStringList> FStyles;
};

// The balloon's region in a Width x Height window, one byte a pixel (0 outside): the rounded body (corner 4) less
// the stem band on the stem's side and, for the balloon style, the stem's triangle in a 10 x 10 square centred on
// the band (at the bottom when StemAtBottom). Needs no display.
std::vector<Byte> BalloonHintRegion(Integer Width, Integer Height, Boolean Balloon, Boolean StemAtBottom);

}  // namespace ht
