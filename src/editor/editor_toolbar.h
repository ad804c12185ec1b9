// The toolbars of the editor as the editor sees them. The editing tools build them out of their items (a layer above
// the editor); their start-up installs the maker the editor asks for its selection toolbar and its docked toolbar.
// Without a maker the editor shows none.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/geometry.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "platform/rtl/enum_names.h"
#include "platform/ui/controls/control_classes.h"
#include "platform/ui/ui_types.h"

namespace ht {

class TComponent;
class THtDocument;
class THtPanel;
class THtmlEditor;
class TWinControl;

class THtEditorToolbar : public TObject {
 public:
  ~THtEditorToolbar() override = default;

  // Zoom factor of the toolbar (the editor's zoom for its selection toolbar).
  Single FScale = 1.0f;
  // While set a floating toolbar fades with the pointer's distance.
  Boolean AutoHide = false;
  // Items with a width rule drop out of narrow editors (the docked toolbar).
  Boolean AllowCollapse = false;
  // Written by the editor when it passes pointer input on to its docked toolbar.
  Integer PanelTop = 0;
  // Screen point of a point given in toolbar pixels times the screen scale (nil: the hosting panel's mapping).
  std::function<TPoint(TObject* Sender, const TPoint& P)> FOnGetScreenPosition;

  Single Scale() const { return FScale; }
  void SetScale(Single V) { FScale = V; }

  virtual String Render(const String& AStyle) = 0;
  // Whether Render(AStyle) may now give other HTML than its last call gave; True when the toolbar cannot tell.
  virtual Boolean RenderOutdated(const String& AStyle) {
    (void)AStyle;
    return true;
  }
  virtual void Show(Integer X, Integer Y, TComponent* AOwner) = 0;
  virtual void ShowOn(TWinControl* AParent, TAlign Align) = 0;
  virtual void Hide() = 0;
  virtual Boolean Showing() const = 0;
  virtual Integer Height() const = 0;
  virtual void UpdateItemsState() = 0;
  // The fade for the pointer at a screen point.
  virtual void UpdateState(Integer MouseX, Integer MouseY, Single EditorScale) = 0;
  // The floating window's panel, or the docked one; nil before the first show.
  virtual THtPanel* Panel() const = 0;
  virtual THtDocument* Document() const = 0;
  // The floating window's alpha (0..255); nothing for a docked toolbar.
  virtual void SetWindowAlpha(Integer Alpha) = 0;
  // A button released over a docked toolbar, in its document's pixels: its panel's own release handling (element
  // clicks).
  virtual void PanelMouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) = 0;
  // The spelling toolbar's items: one per suggestion in the checker's order, each followed by a row break, then the
  // item that adds Word (the misspelled word) to the checker's list. Nothing for a toolbar that has no such items.
  virtual void AddSpellingItems(const String& Word, const std::vector<String>& Suggestions) {
    (void)Word;
    (void)Suggestions;
  }
  // The floating window's top on the screen (False without a window), and a new top for it.
  virtual Boolean WindowTop(Integer& Top) const {
    (void)Top;
    return false;
  }
  virtual void SetWindowTop(Integer Top) { (void)Top; }
};

HT_ENUM(THtEditorToolbarKind, etkSelectionText, etkSelectionImage, etkContext, etkSpell)

// Makes an empty toolbar of the editor (Fill False) or one with the default items of its kind.
using THtEditorToolbarMaker =
    std::function<std::unique_ptr<THtEditorToolbar>(THtmlEditor* Editor, THtEditorToolbarKind Kind, Boolean Fill)>;
void SetEditorToolbarMaker(THtEditorToolbarMaker Maker);
const THtEditorToolbarMaker& EditorToolbarMaker();

}  // namespace ht
