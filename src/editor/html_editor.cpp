// THtmlEditor: creation, options, properties, the document's wiring and the life cycle across reloads.
#include "editor/html_editor.h"

#include <mutex>

#include "base/object_list.h"
#include "document/document.h"
#include "editor/editor_templates.h"
#include "layout/text_element.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/string_list.h"
#include "platform/ui/control_caret.h"
#include "platform/ui/drop_target.h"
#include "platform/ui/input_method.h"
#include "platform/ui/system_info.h"

namespace ht {

HT_DEFINE_CLASS(THtmlEditor)

namespace {

constexpr const char16_t* kEditorStyles =
    u"body {margin: 8 8} td, th {resize: horizontal} img, svg {resize: both; draggable: true}";

}  // namespace

THtmlEditor::THtmlEditor(TComponent* AOwner) : THtPanel(AOwner) {
  // The typing styles are bound to the editor by the core.
  fDefaultParaTag = u"p";
  fTabSpaces = 4;
  SetOptions(THtEditorOptions::FromRaw(kDefaultEditorOptions));
  // The viewer knows no document yet (it has no parent), so the editor mode is in place before the first one; the
  // viewer's own scrolling keys are off.
  fEditorMode = true;
  fDisableKeyboard = true;
  Subscribers = std::make_unique<THtObjectList>(false);
  SetColor(clWindow);
  Font().SetName(u"Times New Roman");
  Font().SetHeight(-16);
  VerticalScrollBar = hsbAlways;
  HorizontalScrollBar = hsbAlways;
  fDefaultCursor = crIBeam;
  SetCursor(crIBeam);
  TabStop = true;
  // The editor's style sheet, set without a reload; later changes reload.
  {
    TNotifyEvent keep = std::move(FStyles->OnChange);
    FStyles->OnChange = nullptr;
    FStyles->SetText(kEditorStyles);
    FStyles->OnChange = [this](TObject*) { HTMLChanged(); };
  }
  Caret.Height = 16;
  TouchScroll = false;
  // The document being edited is never built again behind the user's back: a rebuild when a web answer arrives would
  // drop the caret, the selection and the edits since the last load. Its web parts load while it waits.
  WebLoadingInBackground = false;
  fLastDragCursorPos = TRect{-1, 0, -1, 0};
  CreateInputMethod();
  CreateDropTarget();
  fBlockHighlightColor = 0x508080A0u;
  Templates = std::make_unique<THtTemplateStorage>(this);
  fWantReturns = true;
}

THtmlEditor::~THtmlEditor() {
  // The toolbars and the equation editor act on the editor: they go while it is whole.
  FreeMathEditor();
  FreeToolbars(true);
  // The current element goes with the document; the caret window goes before the control's window.
  fCurrent = nullptr;
  ShiftElement = nullptr;
  DesignerElement = nullptr;
  FInputMethod.reset();
  // The window takes no more drops.
  FDropTarget.reset();
  FSystemCaret.reset();
  Subscribers.reset();
}

// ---- Properties -------------------------------------------------------------------------------------------------

void THtmlEditor::SetSpellChecking(Boolean Value) {
  fSpellChecking = Value;
  if (Doc()) Doc()->SpellChecking = Value;
}

void THtmlEditor::SetBlockHighlightColor(Cardinal Value) {
  fBlockHighlightColor = Value;
  if (Doc()) Doc()->SetDesignerSelectionColor(Value);
}

void THtmlEditor::SetTemplateMode(THtTemplateMode Value) {
  const Boolean changed = fTemplateMode != Value;
  fTemplateMode = Value;
  // Layout asks a field for its label only when its text changed: each field gets its text back, so that the
  // relayout labels it in the new mode.
  if (changed && Doc())
    for (TElement* e = Doc(); e; e = e->NextElement())
      if (auto* t = dynamic_cast<TTextElement*>(e); t && !t->Template().empty()) t->SetContent(String(t->Template()));
  Refresh(true);
}

void THtmlEditor::SetDefaultCursor(TCursor Value) {
  fDefaultCursor = Value;
  if (Doc()) Doc()->DefaultCursor = Value;
}

void THtmlEditor::SetOptionsValue(Cardinal Value) { SetOptions(THtEditorOptions::FromRaw(Value)); }

void THtmlEditor::SetOptions(THtEditorOptions Value) {
  fEditorOptions = Value;
  if (Value.Contains(eoCaretVisible)) {
    if (!fCaretVisible && Focused()) CreateSystemCaret();
  } else if (fCaretVisible) {
    // As if the focus had left: the caret goes and the host hears OnExit.
    DoExit();
  }
  if (THtDocument* d = Doc()) {
    d->EnableSelection = !Value.Contains(eoSelectionDisabled);
    d->ProportionalImageResize = Value.Contains(eoProportionalImageResize);
    if (Value.Contains(eoAddColMarks)) d->Options.Include(hoAddColMarks); else d->Options.Exclude(hoAddColMarks);
    if (Value.Contains(eoAddRowMarks)) d->Options.Include(hoAddRowMarks); else d->Options.Exclude(hoAddRowMarks);
  }
}

void THtmlEditor::SetModified(Boolean Value) {
  fChanged = Value;
  if (Value && fOnChange) fOnChange(this);
}

Boolean THtmlEditor::GetReadOnly() const { return fReadOnly; }

void THtmlEditor::SetEncodingOrdinal(Integer V) {
  if (V < heDefault || V > heANSI) throw EConvertError(u"Invalid encoding ordinal");
  fDefaultEncoding = static_cast<THtmlEncoding>(V);
}

void THtmlEditor::SetReadOnly(Boolean Value) {
  if (Value == fReadOnly) return;
  fReadOnly = Value;
  if (THtDocument* d = Doc()) {
    d->EnableResize = !Value;
    d->DesignerGrid = !Value;
  }
  DoCaretMoved();
  // A read-only editor takes no drops.
  if (FDropTarget) {
    if (Value)
      FDropTarget->Revoke();
    else
      FDropTarget->Register();
  }
}

Boolean THtmlEditor::CanEdit() { return !GetReadOnly(); }

// ---- Held keys ------------------------------------------------------------------------------------------------------

Boolean THtmlEditor::ShiftHeld() const {
  return fInMessage ? fMessageShift.Contains(ssShift) : IsKeyDown(VK_LSHIFT) || IsKeyDown(VK_RSHIFT);
}
Boolean THtmlEditor::CtrlHeld() const {
  return fInMessage ? fMessageShift.Contains(ssCtrl) : IsKeyDown(VK_LCONTROL) || IsKeyDown(VK_RCONTROL);
}
Boolean THtmlEditor::LeftButtonHeld() const {
  return fInMessage ? fMessageShift.Contains(ssLeft) : IsKeyDown(VK_LBUTTON);
}

// ---- Life cycle -------------------------------------------------------------------------------------------------------

void THtmlEditor::Loaded() {
  if (HTML().Count() == 0 || HTML().Text().empty()) {
    TStringList lines;
    lines.SetText(u"<" + fDefaultParaTag + u">&nbsp;</" + fDefaultParaTag + u">");
    // Set without a reload of its own: the inherited step below loads it once.
    TNotifyEvent keep = std::move(HTML().OnChange);
    HTML().OnChange = nullptr;
    HTML().Assign(lines);
    HTML().OnChange = std::move(keep);
  }
  THtPanel::Loaded();
}

void THtmlEditor::HTMLChanged() {
  // These point into the document that is about to go. The undo stacks stay: their snapshots address elements by
  // their place, not by reference. An open equation editor goes without writing back: its element goes too.
  FreeMathEditor();
  ForgetAllElements();
  THtPanel::HTMLChanged();
  // A rebuild that waits for a document event runs this again when it happens.
  if (FHTMLChanged) return;
  // The docked toolbar is made again for the new document.
  FreeToolbars(true);
  if (THtDocument* d = Doc()) {
    d->ForceFullRepaint = false;
    if (!ComponentState().Contains(csDesigning) && d->GenIndex() > 100000) d->Active = false;
    if (Focused()) {
      CaretStart();
      CreateSystemCaret();
    } else {
      UpdateCaretPosition();
    }
  }
  if (fAfterLoad) fAfterLoad(this);
}

void THtmlEditor::CreateDocument() {
  THtPanel::CreateDocument();
  THtDocument& D = *FDoc;
  D.EnableResize = !fReadOnly;
  D.EnableSelection = !fEditorOptions.Contains(eoSelectionDisabled);
  D.SpellChecking = fSpellChecking;
  D.OnSpellCheck = [this](TElement* E, const String& Word) { return DoSpellCheck(E, Word); };
  D.ShowPageBreaks = true;
  D.BeforeBeginScene = [this](TObject* Sender, THtCanvasScene& Scene) { DoBeforeBeginScene(Sender, Scene); };
  D.BeforeEndScene = [this](TObject* Sender, THtCanvasScene& Scene) { DoBeforeEndScene(Sender, Scene); };
  D.Options = THtDocumentOptions();
  if (fEditorOptions.Contains(eoAddColMarks)) D.Options.Include(hoAddColMarks);
  if (fEditorOptions.Contains(eoAddRowMarks)) D.Options.Include(hoAddRowMarks);
  D.HighlightCurrentBlock = fEditorOptions.Contains(eoHighlightCurrentBlock);
  D.SetDesignerSelectionColor(fBlockHighlightColor);
  D.DesignerGrid = !fReadOnly;
  D.DefaultCursor = fDefaultCursor;
  D.OnElementDeleted = [this](TElement* E) { DoElementDeleted(E); };
}

void THtmlEditor::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent != this && !ComponentState().Contains(csDestroying) && Subscribers)
    (void)Subscribers->Remove(AComponent);
  THtPanel::Notification(AComponent, Operation);
}

void THtmlEditor::Refresh(Boolean ARepaint) {
  THtDocument* d = Doc();
  if (!d) return;
  RelayoutDocument();
  if (ARepaint) Repaint();
  UpdateCaret();
}

void THtmlEditor::DoElementDeleted(TElement* E) {
  THtPanel::DoElementDeleted(E);
  // The equation editor of a deleted formula goes first, without writing back and without an undo snapshot inside
  // the deleting command: its element is on its way out.
  if (MathElement && ElementInside(MathElement, E)) FreeMathEditor();
  if (fCurrent && ElementInside(fCurrent, E)) FinalizeEditing();
  ForgetElement(E);
}

String THtmlEditor::DoGetParam(TElement* Element, const String& Param) {
  // The host's answer first.
  String result = THtPanel::DoGetParam(Element, Param);
  if (!result.empty()) return result;
  // A template field's label; layout and painting ask, so nothing may raise out of here.
  try {
    if (Templates) result = Templates->FieldLabel(Param, fTemplateMode);
  } catch (...) {
    result.clear();
  }
  return result.empty() ? Param : result;
}

// ---- Reflection -----------------------------------------------------------------------------------------------------

void PublishEditorProperties() {
  static std::once_flag once;
  std::call_once(once, [] {
    PublishClass<THtmlEditor>()
        .Property(u"SpellChecking", &THtmlEditor::SpellChecking, &THtmlEditor::SetSpellChecking)
        .Property(u"WordCorrection", &THtmlEditor::WordCorrection, &THtmlEditor::SetWordCorrection)
        .Property(u"ReadOnly", &THtmlEditor::ReadOnly, &THtmlEditor::SetReadOnly)
        .Property(u"PreserveStyleOnNewBlock", &THtmlEditor::PreserveStyleOnNewBlock,
                  &THtmlEditor::SetPreserveStyleOnNewBlock)
        .Property(u"BlockHighlightColor", &THtmlEditor::BlockHighlightColor, &THtmlEditor::SetBlockHighlightColor)
        .Property(u"TemplateMode", &THtmlEditor::TemplateMode, &THtmlEditor::SetTemplateMode)
        .Property(u"Encoding", &THtmlEditor::EncodingOrdinal, &THtmlEditor::SetEncodingOrdinal)
        .Property(u"Options", static_cast<THtEditorOptions (THtmlEditor::*)() const>(&THtmlEditor::Options),
                  &THtmlEditor::SetOptions)
        .Field(u"HorizontalScrollBar", static_cast<THtScrollbar THtmlEditor::*>(&THtPanel::HorizontalScrollBar),
               nullptr, mvPublished)
        .Field(u"VerticalScrollBar", static_cast<THtScrollbar THtmlEditor::*>(&THtPanel::VerticalScrollBar), nullptr,
               mvPublished)
        .Property(u"DefaultParaTag", &THtmlEditor::DefaultParaTag, &THtmlEditor::SetDefaultParaTag)
        .Property(u"TrackChanges", &THtmlEditor::TrackChanges, &THtmlEditor::SetTrackChanges)
        .Property(u"Author", &THtmlEditor::Author, &THtmlEditor::SetAuthor)
        .Property(u"WantTabs", &THtmlEditor::WantTabs, &THtmlEditor::SetWantTabs)
        .Property(u"WantReturns", &THtmlEditor::WantReturns, &THtmlEditor::SetWantReturns)
        .Property(u"TabSpaces", &THtmlEditor::TabSpaces, &THtmlEditor::SetTabSpaces)
        .Property(u"Modified", &THtmlEditor::Modified, &THtmlEditor::SetModified, nullptr, mvPublic)
        .Property(u"DisableHistory", &THtmlEditor::DisableHistory, &THtmlEditor::SetDisableHistory, nullptr,
                  mvPublic);
  });
}

}  // namespace ht
