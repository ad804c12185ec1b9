// The background of one element as its computed style holds it: the image reference or gradient, and the size,
// position, origin and attachment that painting reads.
#pragma once

#include <memory>
#include <vector>

#include "css/css_canvas_types.h"
#include "css/css_measure.h"
#include "css/css_properties.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/object.h"

namespace ht {

HT_ENUM(TGradientDirection, gsTop, gsLeft, gsRight, gsBottom, gsTopLeft, gsTopRight, gsBottomLeft, gsBottomRight)
HT_ENUM(TBackgroundSize, bsAuto, bsSize, bsCover, bsContain)

struct TGradientStop {
  TMeasure Position;  // auto when the stop gave no position
  Cardinal Color = 0;
};
using TGradientStops = std::vector<TGradientStop>;

struct TGradient {
  Boolean Radial = false;
  TMeasure CenterX;
  TMeasure CenterY;
  TGradientDirection Direction = gsTop;
  Single Angle = 0;  // degrees of a linear gradient
  // Shared between backgrounds that were assigned from one another (a style comparison tests for the same array);
  // nil when the gradient has no stops.
  std::shared_ptr<TGradientStops> Stops;
};

class TElementBackground : public TObject {
 public:
  // The image reference: a "data:" URL as written, any other with its harmless escapes decoded (escapes that would
  // make a path step, a separator, a scheme or a terminator stay as written).
  String ImageURL;
  String LoadedURL;                  // the element layer's record of the image it loaded for ImageURL
  TBaseHtImage* Image = nullptr;     // not owned
  TBaseHtImage* PrevImage = nullptr; // not owned: the image a background-image transition fades from
  TGradient Gradient;
  TBackgroundRepeat Repeat = brRepeat;
  TBackgroundOrigin Origin = boPaddingBox;
  TBackgroundAttachment Attachment = baScroll;
  TBackgroundSize Size = bsAuto;
  TMeasure SizeX;
  TMeasure SizeY;
  TMeasure PositionX;
  TMeasure PositionY;
  String BaseURL;  // the address of the sheet that declared the image

  // Reads a background-image value at the cursor: url() gives the image reference and "none" clears it; a linear or
  // radial gradient fills Gradient; size, origin and attachment keywords and positions are taken as well.
  void ParseImage(TCSSTokenSequence& Seq);
  // The radial gradient at the cursor (on its function token).
  void ParseRadialGradient(TCSSTokenSequence& Seq);
  // The image reference resolved against the address of the sheet that declared it.
  String ResolvedImageURL() const;
  // Copies everything but the loaded images (measures whole, owner and reference included).
  void Assign(const TElementBackground& Source);
  // Empties the image reference, the loaded address and the gradient's stops (the style is being reset).
  void Clear();

 private:
  // False when the value's reading ends inside the gradient.
  Boolean ParseLinearGradient(TCSSTokenSequence& Seq);
};

// The image reference of a url() as the background keeps it: a "data:" URL as written; in any other, escapes are
// decoded except those of bytes that would add structure to the address (a path step or separator, a scheme, a
// query, a fragment, a control character or terminator, "%" itself), so resolving it afterwards against the
// sheet's address gives what resolving the address as written would.
String DecodeImageURL(StringView URL);

}  // namespace ht
