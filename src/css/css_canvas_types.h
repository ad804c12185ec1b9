// Types of the CSS engine that the drawing contract takes: the page orientation of paged media and the image base
// class whose size layout reads (the canvas layer derives its images from it).
#pragma once

#include "platform/rtl/enum_names.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

// Orientation of a printed page; coDefault keeps the orientation in force.
HT_ENUM(TCSSOrientation, coPortrait, coLandscape, coDefault)

// A picture as layout sees it: its intrinsic size in pixels (0 while unknown).
class TBaseHtImage : public TObject {
  HT_DECLARE_CLASS(TBaseHtImage, TObject)

 public:
  TBaseHtImage() = default;

  Integer Width = 0;
  Integer Height = 0;
};

}  // namespace ht
