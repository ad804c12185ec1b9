// The control element: finding or making its control, the property transfer from and back to the attributes, the
// control's font, and its placement before every paint.
#include "elements/control_element.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "document/html_global.h"
#include "elements/control_watch.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "platform/rtl/component.h"
#include "platform/rtl/strings.h"
#include "platform/ui/controls.h"
#include "platform/ui/controls/control_classes.h"
#include "platform/ui/graphics.h"

namespace ht {

HT_DEFINE_CLASS(TControlElement)

void RegisterControlElementClass() { RegisterElementClass(u"control", TControlElement::ClassRef()); }

namespace {

// Whether Control is Host or a window around it.
Boolean IsOrHolds(TWinControl* Control, TWinControl* Host) {
  for (TWinControl* p = Host; p; p = p->Parent())
    if (p == Control) return true;
  return false;
}

// A CSS length given in absolute units, in whole px; 0 when it is auto, relative or not positive.
Integer SetLengthPx(TMeasure M) {
  if (M.Relative()) return 0;
  return std::max(RoundFinitePx(M.ToPixels()), 0);
}

}  // namespace

TWinControl* FindChildControl(const String& Name, TWinControl* Parent) {
  if (!Parent || Name.empty()) return nullptr;
  for (Integer i = 0; i < Parent->ControlCount(); ++i) {
    TWinControl* child = Parent->Controls(i);
    if (SameText(child->Name(), Name)) return child;
    if (TWinControl* found = FindChildControl(Name, child)) return found;
  }
  return nullptr;
}

TControlElement::TControlElement() = default;

TControlElement::~TControlElement() {
  Flags.Include(efDestroying);
  DropControl(false);
}

void TControlElement::DropControl(Boolean Freed) {
  TWinControl* control = FControl;
  if (!control) return;
  FControl = nullptr;
  const Boolean owns = FOwnsControl;
  FOwnsControl = false;
  if (Freed) return;
  if (FWatch) control->RemoveFreeNotification(FWatch.get());
  // A control taken from the form stays the form's.
  if (owns) delete control;
}

void TControlElement::ParseAttribute(const String& Param, const String& Value) {
  inherited::ParseAttribute(Param, Value);
  if (SameText(Param, u"name")) Name = Value;
}

// ---- Making the control ---------------------------------------------------------------------------------------------

void TControlElement::CreateControl() {
  if (FControl || !Document || Document->Paged) return;
  auto* host = dynamic_cast<TWinControl*>(Document->Control);
  if (host && host->ComponentState().Contains(csDesigning)) return;
  TComponent* owner = host ? host->Owner() : nullptr;
  const Boolean trusted = Document->TrustControlMarkup;
  TWinControl* control = nullptr;
  Boolean owns = true;
  // 1. A control of the host's form by name: only for a host that trusts its markup.
  if (trusted && host && !Name.empty()) {
    control = FindChildControl(Name, dynamic_cast<TWinControl*>(owner));
    // The viewer itself, or a window around it, would become a child of the viewer: not a control to host.
    if (control && IsOrHolds(control, host)) control = nullptr;
    if (control) {
      owns = false;
      control->SetParent(host);
    }
  }
  // 2. The host's own choice.
  if (!control && Document->OnCreateControl) {
    TObject* made = nullptr;
    Document->OnCreateControl(Document, this, made);
    control = dynamic_cast<TWinControl*>(made);
    // Anything else the event hands over cannot be hosted; it is the element's all the same.
    if (made && !control) delete made;
  }
  // 3. A registered class by "type", then component text from the content (trusted hosts only).
  if (!control) {
    const String type = GetAttribute(u"type");
    if (host)
      if (const TControlClassInfo* info = FindControlClass(type); info && info->Create) control = info->Create(owner);
    if (trusted) {
      const String text = Trim(TextContent());
      if (text.starts_with(u"object ")) {
        FControl = control;
        try {
          control = CreateControlFromText(text);
        } catch (const Exception&) {
          // Text that is no component text (or names an unregistered class) gives no control from the text; the
          // layout goes on.
        }
        FControl = nullptr;
        if (control && host && SameText(type, u"internal")) host->InsertComponent(control);
      }
    }
  }
  if (!control) return;
  // 4. Taking it in.
  FControl = control;
  FOwnsControl = owns;
  if (!FWatch) FWatch = std::make_unique<TControlWatch<TControlElement>>(this);
  control->FreeNotification(FWatch.get());
  if (!control->Parent()) control->Hide();
  if (TElementStyle* s = Style()) {
    if (const Integer w = SetLengthPx(s->Width()); w > 0) control->SetWidth(w);
    if (const Integer h = SetLengthPx(s->Height()); h > 0) control->SetHeight(h);
  }
  if (host) control->SetParent(host);
  // 5. The attributes as properties.
  ApplyAttributes();
  UpdateControlFont();
  // 6. Tell the host about the control it now holds.
  if (FControl && Document->AfterControlCreated) Document->AfterControlCreated(this, FControl);
}

TWinControl* TControlElement::CreateControlFromText(const String& Text) {
  auto* host = dynamic_cast<TWinControl*>(Document ? Document->Control : nullptr);
  return ReadComponentText(Text, FControl, host ? host->Owner() : nullptr);
}

void TControlElement::ApplyAttributes() {
  const THtAttributes* attrs = Attributes();
  if (!attrs || !FControl) return;
  // Only what the class lets markup set: an attribute never renames, restyles or re-parents the control, and one
  // that does not convert leaves its property as it was.
  for (Integer i = 0; i < attrs->Count() && FControl; ++i) {
    const String& name = attrs->GetName(i);
    if (!IsMarkupProperty(FControl, name)) continue;
    if (const TReflectMember* m = FindControlProperty(FControl, name))
      (void)SetControlPropertyText(FControl, *m, attrs->GetValue(i));
  }
}

void TControlElement::ReadControlProperties() {
  THtAttributes* attrs = Attributes();
  if (!attrs || !FControl) return;
  for (Integer i = 0; i < attrs->Count(); ++i) {
    const String& name = attrs->GetName(i);
    if (!IsMarkupProperty(FControl, name)) continue;
    if (const TReflectMember* m = FindControlProperty(FControl, name))
      attrs->SetValue(i, ControlPropertyText(FControl, *m));
  }
}

void TControlElement::UpdateControlFont() {
  if (!FControl || !Document) return;
  const TReflectMember* m = FindControlProperty(FControl, u"Font");
  TFont* font = nullptr;
  if (m && m->Type()->Kind == vkObject) font = dynamic_cast<TFont*>(m->Getter(static_cast<const TObject*>(FControl)).AsObject());
  if (font) {
    TElementStyle* s = Style();
    // Hosted controls take points at a fixed 96 dpi, whatever the control's own font resolution.
    const Single pt = (s ? s->IntFontSize : 16) * 72 / 96;
    const Integer target = Document->Surface ? Document->Surface->Scale(pt) : RoundFinitePx(pt);
    if (std::abs(font->Size()) != target || FDesignHeight < 0) font->SetSize(target);
  }
  if (FDesignHeight < 0 && FControl->Height() >= 0) FDesignHeight = FControl->Height();
}

// ---- Layout and painting --------------------------------------------------------------------------------------------

void TControlElement::CalcBoxes(TFlow* Flow) {
  if (Flags.Contains(efDestroying)) return;
  if (!FControl && Document && !Document->Paged) {
    CreateControl();
    UpdateControlFont();
  }
  // The content (component text, fallback text) never lays out: the box step runs without the children.
  std::unique_ptr<THtNodeList> children = std::move(FNodes);
  try {
    inherited::CalcBoxes(Flow);
  } catch (...) {
    FNodes = std::move(children);
    throw;
  }
  FNodes = std::move(children);
}

Boolean TControlElement::HasIntrinsicSize(Integer& Width, Integer& Height, Boolean& HasRatio) {
  if (!FControl) return false;
  Width = FControl->Width();
  Height = FControl->Height();
  HasRatio = false;
  return true;
}

void TControlElement::BeforePaint() {
  inherited::BeforePaint();
  if (!FControl || !Document) return;
  UpdateControlFont();
  if (!FControl) return;
  // An element moved into another viewer's document takes its control along: left in the viewer it came from, the
  // control would show there, or nowhere once that viewer is gone.
  if (auto* host = dynamic_cast<TWinControl*>(Document->Control);
      host && FControl->Parent() != host && !IsOrHolds(FControl, host))
    FControl->SetParent(host);
  const TPoint p{ControlLeft(), ControlTop()};
  if (TElementStyle* s = Style())
    if (const Integer h = SetLengthPx(s->Height()); h > 0) FDesignHeight = h;
  const THtCanvas* surface = Document->Surface.get();
  const Integer w = surface ? surface->Scale(InnerWidth) : RoundFinitePx(InnerWidth);
  const Integer h = std::max(surface ? surface->Scale(static_cast<Single>(FDesignHeight)) : FDesignHeight, 0);
  // One pixel off is left alone: rounding must not move the control on every paint.
  if (std::abs(p.X - FControl->Left()) > 1 || std::abs(p.Y - FControl->Top()) > 1 ||
      std::abs(FControl->Width() - w) > 1 || std::abs(FControl->Height() - h) > 1)
    FControl->SetBounds(p.X, p.Y, w, h);
  if (!FControl->Visible()) FControl->Show();
}

void TControlElement::HideControls() {
  inherited::HideControls();
  if (FControl && FControl->Visible()) FControl->Hide();
}

void TControlElement::FastInnerHTML(TFastString& FS) {
  ReadControlProperties();
  inherited::FastInnerHTML(FS);
}

}  // namespace ht
