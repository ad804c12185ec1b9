/*
 * Turns the tokens of a transform declaration into a list of items, each with a kind and its
 * measures, and gives access to single components such as the horizontal shift. The accessors
 * share one search, Component, which finds a measure in the list or, on request, appends a neutral
 * one. Translation measures point back at the RefWidth and RefHeight of their own object, which
 * the accessors refresh on each call. Copying therefore has to redirect those pointers.
 */
#include "css/css_transform.h"

#include <type_traits>

#include "css/css_computed_style.h"
#include "css/css_styled_node.h"

namespace ht {

// Growing Items moves the items; a moved item keeps its Values buffer, so a measure handed out by an accessor
// survives every later append of an item.
static_assert(std::is_nothrow_move_constructible_v<TTransformItem>);

TTransform& TTransform::operator=(const TTransform& Source) {
  if (this == &Source) return *this;
  RefWidth = Source.RefWidth;
  RefHeight = Source.RefHeight;
  Items = Source.Items;
  Style = Source.Style;
  OriginX = Source.OriginX;
  OriginY = Source.OriginY;
  // The copied measures still point into Source. Left so, they would follow the other object's
  // sizes and dangle once it is gone. Parents that point elsewhere are kept.
  for (TTransformItem& item : Items)
    for (TMeasure& m : item.Values) {
      if (m.Parent == &Source.RefWidth) m.Parent = &RefWidth;
      if (m.Parent == &Source.RefHeight) m.Parent = &RefHeight;
    }
  return *this;
}

void TTransform::Parse(TCSSTokenSequence& Seq) {
  Items.clear();
  while (!Seq.Eof && Seq.T) {
    Integer kind = 0;
    // An unknown function name ends the parsing, and the items read before it stay.
    if (!EnumValueByName(u"tt", Seq.T->Name, EnumTypeInfo<TTransformType>(), kind)) return;
    TTransformItem& item = Items.emplace_back();
    item.Kind = static_cast<TTransformType>(kind);
    Seq.Next(1);  // the opening parenthesis
    while (Seq.Next(1)) {
      const TCSSTokenType k = Seq.T->CType;
      if (k == ctComma || k == ctSpace) continue;
      if (k == ctClosePar) break;
      TMeasure& m = item.Values.emplace_back();
      m.Init(Style);
      m.Decode(Seq);
      m.Calc = nullptr;  // the declaration's tokens are no calc() expression of their own
    }
    // Fills in the omitted second argument: translate(10px) becomes 10px and 0, scale(2) becomes 2
    // and 2. TranslateY and ScaleY depend on it, because Component hands out a second value only
    // where one is stored.
    if ((item.Kind == ttTranslate || item.Kind == ttTranslate3d || item.Kind == ttScale) &&
        item.Values.size() == 1) {
      TMeasure second = item.Values[0];
      if (item.Kind != ttScale) second.FValue = 0;
      item.Values.push_back(second);
    }
    if (Seq.Eof) return;
    Seq.Next(1);
  }
}

void TTransform::ParseOrigin(TCSSTokenSequence& Seq) {
  if (Seq.Eof) return;
  OriginX.Decode(Seq);
  OriginX.Calc = nullptr;
  if (!Seq.Next(1)) return;
  // In "top left" the vertical keyword comes first, so the measure just read moves to OriginY and
  // the second one is read as the horizontal part. With a single value OriginY is left unchanged.
  if (OriginX.Flags.Contains(mfTop) || OriginX.Flags.Contains(mfBottom)) {
    OriginY = OriginX;
    OriginX.Decode(Seq);
    OriginX.Calc = nullptr;
  } else {
    OriginY.Decode(Seq);
    OriginY.Calc = nullptr;
  }
}

void TTransform::Clear() {
  Items.clear();
  OriginX.Style = Style;
  OriginY.Style = Style;
  OriginX.FValue = 0;
  OriginY.FValue = 0;
}

// The first matching item in list order wins, and items with too few values are passed over.
// Without a match the result is null, or with AutoCreate a new item at the end of the list.
TMeasure* TTransform::Component(std::initializer_list<TTransformType> FirstValueKinds,
                                std::initializer_list<TTransformType> SecondValueKinds, TTransformType NewKind,
                                Boolean NewIsLength, Single NewValue, Boolean AutoCreate) {
  for (TTransformItem& item : Items) {
    for (TTransformType k : FirstValueKinds)
      if (item.Kind == k && !item.Values.empty()) return &item.Values[0];
    for (TTransformType k : SecondValueKinds)
      if (item.Kind == k && item.Values.size() >= 2) return &item.Values[1];
  }
  if (!AutoCreate) return nullptr;
  TTransformItem& item = Items.emplace_back();
  item.Kind = NewKind;
  TMeasure& m = item.Values.emplace_back();
  m.Init(Style);
  if (NewIsLength) {
    m.SetPixels(0);
  } else {
    m.FMUnit = muNone;
    m.FValue = NewValue;
    // mfZero has to agree with the value: a new rotation of 0 gets it, a new scale of 1 does not.
    m.Flags = NewValue == 0 ? TMeasureFlags{mfNotAuto, mfZero} : TMeasureFlags{mfNotAuto};
  }
  return &m;
}

TMeasure* TTransform::TranslateX(Boolean AutoCreate) {
  TStyledHTMLNode* e = Style ? Style->Element() : nullptr;
  // An outer width of 120 with margins of 10 on both sides gives 100. Measures handed out earlier
  // see the new width too, as they point at this field.
  RefWidth = e ? e->OuterRect.Right - e->OuterRect.Left - e->MarginLeft - e->MarginRight : 0;
  TMeasure* m = Component({ttTranslate, ttTranslateX, ttTranslate3d}, {}, ttTranslateX, true, 0, AutoCreate);
  if (m) m->Parent = &RefWidth;
  return m;
}

TMeasure* TTransform::TranslateY(Boolean AutoCreate) {
  TStyledHTMLNode* e = Style ? Style->Element() : nullptr;
  RefHeight = e ? e->OuterRect.Bottom - e->OuterRect.Top - e->MarginTop - e->MarginBottom : 0;
  // The vertical shift is the first value of translateY but the second of translate and
  // translate3d.
  TMeasure* m = Component({ttTranslateY}, {ttTranslate, ttTranslate3d}, ttTranslateY, true, 0, AutoCreate);
  if (m && Style) m->Parent = &RefHeight;
  return m;
}

TMeasure* TTransform::ScaleX(Boolean AutoCreate) {
  return Component({ttScale, ttScaleX}, {}, ttScaleX, false, 1, AutoCreate);
}

// A created scale starts at 1, which changes nothing, where shifts and rotations start at 0.
TMeasure* TTransform::ScaleY(Boolean AutoCreate) {
  return Component({ttScaleY}, {ttScale}, ttScaleY, false, 1, AutoCreate);
}

TMeasure* TTransform::Rotate(Boolean AutoCreate) { return Component({ttRotate}, {}, ttRotate, false, 0, AutoCreate); }

TMeasure* TTransform::RotateX(Boolean AutoCreate) {
  return Component({ttRotateX}, {}, ttRotateX, false, 0, AutoCreate);
}

}  // namespace ht
