// A transform function list with its origin, as the computed style hands it to layout and painting.
#pragma once

#include <vector>

#include "css/css_measure.h"
#include "platform/rtl/enum_names.h"

namespace ht {

class TBaseElementStyle;

HT_ENUM(TTransformType, ttNone, ttTranslate, ttTranslateX, ttTranslateY, ttTranslateZ, ttTranslate3d, ttRotate,
        ttRotateX, ttSkew, ttScale, ttScaleX, ttScaleY, ttMatrix)

struct TTransformItem {
  TTransformType Kind = ttNone;
  std::vector<TMeasure> Values;  // the function's arguments in order
};

struct TTransform {
  Single RefWidth = 0;   // percentages of x translations refer to it
  Single RefHeight = 0;  // and of y translations to this
  std::vector<TTransformItem> Items;
  TBaseElementStyle* Style = nullptr;  // the owning style, whose node gives the reference sizes; may be nil
  TMeasure OriginX;
  TMeasure OriginY;

  TTransform() = default;
  // A copy's reference sizes are its own: the measures it hands out refer to them, never to the source's.
  TTransform(const TTransform& Source) { *this = Source; }
  TTransform& operator=(const TTransform& Source);

  // Reads a transform function list at the cursor; a function that is not a transform ends the reading.
  void Parse(TCSSTokenSequence& Seq);
  // Reads transform-origin at the cursor: one or two positions, a vertical keyword first taken as the y.
  void ParseOrigin(TCSSTokenSequence& Seq);
  void Clear();

  // The measure that holds one component, or nil when there is none and AutoCreate is false; with AutoCreate a
  // missing component is appended as an item of its own. The pointer stays valid until Items next changes, and
  // never across a call of another accessor with AutoCreate.
  TMeasure* TranslateX(Boolean AutoCreate);
  TMeasure* TranslateY(Boolean AutoCreate);
  TMeasure* ScaleX(Boolean AutoCreate);
  TMeasure* ScaleY(Boolean AutoCreate);
  TMeasure* Rotate(Boolean AutoCreate);
  TMeasure* RotateX(Boolean AutoCreate);

 private:
  TMeasure* Component(std::initializer_list<TTransformType> FirstValueKinds,
                      std::initializer_list<TTransformType> SecondValueKinds, TTransformType NewKind,
                      Boolean NewIsLength, Single NewValue, Boolean AutoCreate);
};

}  // namespace ht
