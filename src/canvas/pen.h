// The pen a painter hands the canvas: colour, width, joins, caps and dashes. Every canvas class names its own pen
// class (a back-end mirrors each change into its native pen through the virtual setters); pens are made through
// the class reference, THtPenClass.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/object.h"

namespace ht {

HT_ENUM(THtLineJoin, ljMiter, ljBevel, ljRound)
HT_ENUM(THtLineCap, lcFlat, lcSquare, lcRound)
HT_ENUM(THtPenStyle, hpsSolid, hpsDash, hpsDot, hpsDashDot, hpsDashDotDot, hpsClear)
HT_ENUM(THtLineDrawMode, ldmCopy, ldmXOR)

using TSingleArray = std::vector<Single>;
// A dash pattern is shared between the pens that copy it (recorded pens and their replays alias one array).
using TSingleArrayRef = std::shared_ptr<TSingleArray>;

class THtPen;

class THtPenMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  virtual std::unique_ptr<THtPen> Create(Cardinal AColor, Single AWidth) const;
};

template <class T>
class THtPenMetaImpl : public TClassMetaImpl<T, THtPenMeta> {
 public:
  using TClassMetaImpl<T, THtPenMeta>::TClassMetaImpl;
  using TClassMetaImpl<T, THtPenMeta>::Create;
  std::unique_ptr<THtPen> Create(Cardinal AColor, Single AWidth) const override {
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, Cardinal, Single>)
      return Construct<T>(AColor, AWidth);
    else
      this->RaiseAbstract();
  }
};

using THtPenClass = const THtPenMeta*;

class THtPen : public TObject {
  HT_DECLARE_CLASS_META(THtPen, TObject, THtPenMeta, THtPenMetaImpl)

 public:
  // A solid pen with miter joins, flat caps, no dashes, dash offset 0, copy mode.
  THtPen(Cardinal AColor, Single AWidth) : FColor(AColor), FWidth(AWidth) {}

  virtual Cardinal GetColor() const { return FColor; }
  virtual Single GetWidth() const { return FWidth; }
  virtual Boolean GetAlignInset() const { return false; }
  virtual THtPenStyle GetStyle() const { return FPenStyle; }
  virtual THtLineJoin GetLineJoin() const { return FLineJoin; }
  virtual Single GetDashOffset() const { return FDashOffset; }
  virtual THtLineCap GetLineCap() const { return FLineCap; }
  virtual void SetColor(Cardinal Value) { FColor = Value; }
  virtual void SetWidth(Single Value) { FWidth = Value; }
  virtual void SetAlignInset(Boolean) {}
  virtual void SetStyle(THtPenStyle Value) { FPenStyle = Value; }
  virtual void SetLineJoin(THtLineJoin Value) { FLineJoin = Value; }
  virtual void SetDashOffset(Single Value) { FDashOffset = Value; }
  virtual void SetLineCap(THtLineCap Value) { FLineCap = Value; }
  // Stores a copy of the lengths divided by the current width (back-ends take patterns in units of the pen width);
  // on a pen of width 0 the lengths are stored as given. An empty pattern clears it.
  virtual void SetDashes(const TSingleArray& ADashes);
  // A pen of the same class with the same settings; the dash pattern is shared, not divided again.
  virtual std::unique_ptr<THtPen> Clone() const;
  virtual void Assign(const THtPen& ASource);

  Cardinal Color() const { return GetColor(); }
  Single Width() const { return GetWidth(); }
  THtPenStyle Style() const { return GetStyle(); }
  THtLineJoin LineJoin() const { return GetLineJoin(); }
  THtLineCap LineCap() const { return GetLineCap(); }
  Single DashOffset() const { return GetDashOffset(); }
  Boolean AlignInset() const { return GetAlignInset(); }
  // The pattern's lengths, empty when there is none.
  const TSingleArray& DashValues() const;

  THtLineDrawMode Mode = ldmCopy;
  TSingleArrayRef Dashes;  // null or empty: no pattern

 protected:
  THtLineJoin FLineJoin = ljMiter;
  THtLineCap FLineCap = lcFlat;
  Cardinal FColor;
  Single FWidth;
  THtPenStyle FPenStyle = hpsSolid;
  Single FDashOffset = 0;
};

}  // namespace ht
