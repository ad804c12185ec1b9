// A plain container control (a panel) and the layout rule that forms and panels use for their children: a child is
// aligned to one side of its parent's client area (or fills what is left), or anchored to some of its parent's
// sides, keeping its distance from them when the parent is resized.
#pragma once

#include <vector>

#include "platform/rtl/set.h"
#include "platform/ui/controls.h"
#include "platform/ui/controls/control_classes.h"

namespace ht {

HT_ENUM(TAnchorKind, akLeft, akTop, akRight, akBottom)
using TAnchors = TSet<TAnchorKind, uint8_t>;

// Inner distances between a container's sides and its aligned children.
struct TPadding {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The layout of one container's children. Aligned children are placed in the order they were added, each taking a
// band of the space that is left (alTop, alBottom, alLeft, alRight) or all of it (alClient); anchored children keep
// the distances to the anchored sides that they had when added, against the container's size at that moment.
class TControlLayout {
 public:
  // Width and Height: the container's client size when the children are added (their bounds are already set).
  void SetReferenceSize(Integer Width, Integer Height);
  void AddAligned(TWinControl* Control, TAlign Align);
  void AddAnchored(TWinControl* Control, TAnchors Anchors);
  // Places every child for a client area of this size with the padding inside it.
  void Relayout(Integer Width, Integer Height, const TPadding& Padding = TPadding()) const;

 private:
  struct TAligned {
    TWinControl* Control;
    TAlign Align;
  };
  struct TAnchored {
    TWinControl* Control;
    TAnchors Anchors;
    Integer Left, Top, RightGap, BottomGap, Width, Height;
  };
  Integer FWidth = 0, FHeight = 0;
  std::vector<TAligned> FAligned;
  std::vector<TAnchored> FAnchored;
};

class TPanel : public TWinControl {
  HT_DECLARE_CLASS(TPanel, TWinControl)
 public:
  explicit TPanel(TComponent* AOwner = nullptr);

  TAlign Align() const noexcept { return FAlign; }
  // Kept for the parent's layout, which places the panel.
  void SetAlign(TAlign Value) { FAlign = Value; }
  const TPadding& Padding() const noexcept { return FPadding; }
  void SetPadding(const TPadding& Value);
  // The panel's children placed by its layout when it is resized.
  TControlLayout& Layout() noexcept { return FLayout; }

 protected:
  void Resize() override;

 private:
  TAlign FAlign = alNone;
  TPadding FPadding;
  TControlLayout FLayout;
};

}  // namespace ht
