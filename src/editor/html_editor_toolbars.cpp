// THtmlEditor and its toolbars: the floating selection toolbar shown where a selection ends, and the docked context
// toolbar, a toolbar document the editor paints itself into the lowest band of its client area over a blurred copy
// of the text. The editing tools make the toolbars (EditorToolbarMaker); the editor owns them.
#include <cmath>
#include <utility>

#include "canvas/canvas.h"
#include "canvas/canvas_scene.h"
#include "canvas/matrix.h"
#include "document/document.h"
#include "editor/editor_toolbar.h"
#include "editor/html_editor.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

THtEditorToolbarMaker& Maker() {
  static THtEditorToolbarMaker maker;
  return maker;
}

THtEditorToolbar* AsToolbar(TObject* O) { return dynamic_cast<THtEditorToolbar*>(O); }

void FreeToolbar(TObject*& T) {
  delete std::exchange(T, nullptr);
}

// The extra rules of the docked toolbar: the band's own background and hover colour.
constexpr const char16_t* kBandStyle =
    u"body {background: btnface} .ecbutton:hover,.ecitem:hover {background-color: btnhighlight}";

}  // namespace

void SetEditorToolbarMaker(THtEditorToolbarMaker Value) { Maker() = std::move(Value); }
const THtEditorToolbarMaker& EditorToolbarMaker() { return Maker(); }

void THtmlEditor::FreeToolbars(Boolean DockedToo) {
  FreeToolbar(SelectionToolbar);
  FreeToolbar(SpellToolbar);
  if (DockedToo) {
    FreeToolbar(ContextToolbar);
    FMouseInContext = false;
  }
}

void THtmlEditor::HideAllToolbars() {
  if (auto* t = AsToolbar(SelectionToolbar); t && t->Showing()) t->Hide();
  if (auto* t = AsToolbar(SpellToolbar); t && t->Showing()) t->Hide();
}

void THtmlEditor::ShowSelectionToolbar(Integer X, Integer Y, Single AScale) {
  // 1. Image mode: nothing selected and an image or drawing is current.
  TDocSelection* sel = Selection();
  const Boolean imageMode = (!sel || sel->Empty()) && fCurrent && fCurrent->IsReplacedElement() &&
                            (fCurrent->Tag() == u"img" || fCurrent->Tag() == u"svg");
  // 2. The host's toolbar, or one with the default items.
  FreeToolbar(SelectionToolbar);
  if (FOnCreateSelectionToolbar) {
    FOnCreateSelectionToolbar(this);
  } else if (Maker()) {
    std::unique_ptr<THtEditorToolbar> t = Maker()(this, imageMode ? etkSelectionImage : etkSelectionText, true);
    if (t) t->SetScale(AScale);
    SelectionToolbar = t.release();
  }
  // 3. None made: nothing to show.
  THtEditorToolbar* tb = AsToolbar(SelectionToolbar);
  if (!tb) return;
  // 4. Beside an image, solid until the next release; above a text selection, fading with the pointer's distance.
  const TPoint p = ClientToScreen(TPoint{X, Y});
  if (imageMode) {
    tb->Show(p.X, p.Y, nullptr);
    tb->AutoHide = false;
    tb->SetWindowAlpha(255);
  } else {
    const Integer dx = static_cast<Integer>(std::nearbyint(CurrentDPI * 10.0 / 96.0));
    const Integer dy = static_cast<Integer>(std::nearbyint(AScale * 80.0 * CurrentDPI / 96.0));
    tb->Show(p.X + dx, p.Y - dy, nullptr);
  }
}

// ---- The docked context toolbar ------------------------------------------------------------------------------------

void THtmlEditor::CreateContextToolbar() {
  if (ComponentState().Contains(csDesigning) || !Parent() || ContextToolbar || !Maker()) return;
  // 1. and 2. The host fills it, or the default items go in.
  std::unique_ptr<THtEditorToolbar> t = Maker()(this, etkContext, !FOnCreateContextToolbar);
  if (!t) return;
  t->AllowCollapse = true;
  ContextToolbar = t.release();
  THtEditorToolbar* tb = AsToolbar(ContextToolbar);
  if (FOnCreateContextToolbar) FOnCreateContextToolbar(this);
  // 3. Docked at the bottom, its panel never shown: the editor paints the band.
  tb->FOnGetScreenPosition = [this](TObject* Sender, const TPoint& P) { return GetToolbarScreenPosition(Sender, P); };
  tb->ShowOn(this, alBottom);
  if (THtPanel* p = tb->Panel()) p->SetVisible(false);
  // 4. Its repaint requests repaint the editor.
  if (THtDocument* td = tb->Document()) {
    td->OnRepaint = [this](TObject*) { Repaint(); };
    td->Visible = true;
  }
  // 5. The band is painted over the document, so every paint covers the whole client area.
  if (THtDocument* d = Doc()) d->ForceFullRepaint = true;
}

void THtmlEditor::UpdateContextToolbar() {
  THtEditorToolbar* tb = AsToolbar(ContextToolbar);
  if (!tb) return;
  // A move that keeps the same items with the same faces renders nothing: only their states are brought up to date.
  THtPanel* p = tb->Panel();
  if (p && !tb->RenderOutdated(kBandStyle)) {
    tb->UpdateItemsState();
    return;
  }
  const String html = tb->Render(kBandStyle);
  if (p && Trim(html) != Trim(p->HTML().Text())) {
    if (THtDocument* old = p->Doc()) old->OnRepaint = nullptr;
    TStringList lines;
    lines.SetText(html);
    p->SetHTML(lines);
    WireContextToolbarDocument();
  }
  tb->UpdateItemsState();
}

void THtmlEditor::WireContextToolbarDocument() {
  THtEditorToolbar* tb = AsToolbar(ContextToolbar);
  THtPanel* p = tb ? tb->Panel() : nullptr;
  if (THtDocument* td = p ? p->Doc() : nullptr) {
    td->CalcSize(ClientWidth(), 1);
    td->Visible = true;
    td->OnRepaint = [this](TObject*) { Repaint(); };
  }
}

TPoint THtmlEditor::GetToolbarScreenPosition(TObject*, const TPoint& P) {
  return ClientToScreen(TPoint{P.X, ContextToolbarTop() + P.Y});
}

Integer THtmlEditor::ContextToolbarTop() {
  THtEditorToolbar* tb = AsToolbar(ContextToolbar);
  const Integer h = tb ? tb->Height() : 0;
  const Integer dpi = Doc() ? Doc()->DPI() : 96;
  return static_cast<Integer>(std::nearbyint(ClientHeight() - h * dpi / 96.0));
}

Boolean THtmlEditor::PointInContextToolbar(Single, Single Y) {
  THtEditorToolbar* tb = AsToolbar(ContextToolbar);
  if (!tb || !tb->Panel()) return false;
  const Integer top = ContextToolbarTop();
  return top <= Y && Y <= top + tb->Height() * CurrentDPI / 96.0;
}

Boolean THtmlEditor::ContextToolbarMouseDown(TMouseButton, TShiftState Shift, Integer X, Integer Y) {
  if (!PointInContextToolbar(static_cast<Single>(X), static_cast<Single>(Y))) return false;
  THtEditorToolbar* tb = AsToolbar(ContextToolbar);
  if (THtDocument* td = tb->Document()) td->OnMouseDown(X, Y - ContextToolbarTop(), true, Shift);
  SetCursor(crDefault);
  return true;
}

Boolean THtmlEditor::ContextToolbarMouseMove(TShiftState Shift, Integer X, Integer Y) {
  // The floating selection toolbar fades with the pointer's distance.
  if (auto* sel = AsToolbar(SelectionToolbar); sel && sel->Showing()) {
    const TPoint p = ClientToScreen(TPoint{X, Y});
    sel->UpdateState(p.X, p.Y, Doc() ? static_cast<Single>(Doc()->DPI()) / 96.0f : 1.0f);
  }
  THtEditorToolbar* tb = AsToolbar(ContextToolbar);
  THtDocument* td = tb ? tb->Document() : nullptr;
  if (!td) return false;
  if (PointInContextToolbar(static_cast<Single>(X), static_cast<Single>(Y))) {
    td->Opacity = 0.9f;
    td->OnMouseMove(X, Y - ContextToolbarTop(), Shift);
    SetCursor(crDefault);
    FMouseInContext = true;
    return true;
  }
  td->Opacity = 0.4f;
  if (FMouseInContext) {
    // The hover states of the band end.
    td->OnMouseMove(-1000, -1000, Shift);
    FMouseInContext = false;
  }
  return false;
}

Boolean THtmlEditor::ContextToolbarMouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (!PointInContextToolbar(static_cast<Single>(X), static_cast<Single>(Y))) return false;
  THtEditorToolbar* tb = AsToolbar(ContextToolbar);
  tb->PanelTop = ContextToolbarTop();
  tb->PanelMouseUp(Button, Shift, X, Y - ContextToolbarTop());
  // A click whose action changed a face re-rendered the band while its document was still taking the click; the
  // panel puts the new document in place only once the click is over, so it is wired and its faces get their
  // states (a pressed bold button shown pressed) here.
  // The click may also have taken the band away, so it is looked up again.
  if (THtEditorToolbar* after = AsToolbar(ContextToolbar)) {
    WireContextToolbarDocument();
    after->UpdateItemsState();
  }
  SetCursor(crDefault);
  return true;
}

// ---- Painting of the band --------------------------------------------------------------------------------------

void THtmlEditor::DoBeforeBeginScene(TObject*, THtCanvasScene& Scene) {
  THtEditorToolbar* tb = AsToolbar(ContextToolbar);
  if (!tb) return;
  // A scrolled scene still redraws the band, which stays where it is.
  if (std::lround(Scene.ScrollX) != 0 || std::lround(Scene.ScrollY) != 0) {
    const Integer top = ContextToolbarTop();
    const Integer dpi = Doc() ? Doc()->DPI() : 96;
    Scene.AddUpdateRect(TRect{0, top, ClientWidth(), static_cast<Integer>(std::nearbyint(top + tb->Height() * dpi / 96.0))});
  }
}

void THtmlEditor::DoBeforeEndScene(TObject*, THtCanvasScene&) {
  THtEditorToolbar* tb = AsToolbar(ContextToolbar);
  THtDocument* td = tb ? tb->Document() : nullptr;
  THtDocument* d = Doc();
  if (td && d && d->Surface && Focused()) {
    // 1. The band in client pixels.
    const Single s = static_cast<Single>(d->DPI()) / 96.0f;
    const Integer top = ContextToolbarTop();
    const TRect r{0, top, ClientWidth(), static_cast<Integer>(std::nearbyint(top + tb->Height() * s))};
    // 2. The toolbar document paints on its own into a scene of the band.
    td->ParentDocument = nullptr;
    td->DoubleBuffered = false;
    THtCanvasScene scene;
    scene.Init(r, nullptr);
    scene.Scale = s;
    if (td->NeedRecalc) td->Recalc();
    // 3. The text under the band, blurred.
    THtCanvas* c = d->Surface.get();
    const THtMatrixData initial = c->InitialMatrix;
    c->InitialMatrix.Scale(s, s);
    THtMatrixData inverse = *c->CurrentMatrix();
    TRectF area{static_cast<Single>(r.Left), static_cast<Single>(r.Top), static_cast<Single>(r.Right),
                static_cast<Single>(r.Bottom)};
    if (inverse.Inverse()) area = inverse.TransformRect(area);
    c->BlurRect(area, nullptr, 16);
    // 4. The toolbar over it, on a transparent background.
    td->DefaultBackgroundColor = 0;
    td->RawPaint(c, scene);
    c->InitialMatrix = initial;
  }
  PaintPredictedTail();
}

Integer THtmlEditor::GetViewportHeight() {
  const Integer h = THtPanel::GetViewportHeight();
  THtEditorToolbar* tb = AsToolbar(ContextToolbar);
  if (!tb) return h;
  const Integer dpi = Doc() ? Doc()->DPI() : 96;
  return h - static_cast<Integer>(std::nearbyint(tb->Height() * dpi / 96.0));
}

Integer THtmlEditor::GetContentHeight() {
  const Integer h = THtPanel::GetContentHeight();
  THtEditorToolbar* tb = AsToolbar(ContextToolbar);
  // The last lines can be scrolled above the band.
  if (tb && h >= THtPanel::GetViewportHeight()) return h + tb->Height();
  return h;
}

}  // namespace ht
