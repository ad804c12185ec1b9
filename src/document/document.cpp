#include "document/document.h"
#include "document/page_break_element.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "base/base64.h"
#include "base/dictionary.h"
#include "base/fast_string.h"
#include "base/fast_string_list.h"
#include "base/text_routines.h"
#include "base/url_routines.h"
#include "canvas/canvas.h"
#include "canvas/images.h"
#include "canvas/recording/meta_canvas.h"
#include "css/css_animation.h"
#include "css/css_background.h"
#include "css/css_computed_style.h"
#include "css/css_fonts.h"
#include "css/css_style_sheet.h"
#include "document/file_access.h"
#include "document/document_companions.h"
#include "document/form_values.h"
#include "document/load_budget.h"
#include "document/html_global.h"
#include "layout/incremental_passes.h"
#include "layout/layout_startup.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(THtDocument)

// ---- Document ---------------------------------------------------------------------------------------------------

THtDocument::THtDocument(THtCanvasClass ACanvasClass, Boolean AThreaded)
    : FPasses(std::make_unique<TIncrementalPasses>()) {
  // Every parsed tag asks the registry: it exists before the first parse.
  (void)ElementClasses();
  Document = this;
  FCanvasClass = ACanvasClass ? ACanvasClass : HtDefaultCanvasClass;
  if (!FCanvasClass) throw Exception(String(u"No canvas class provided to HTML document"));
  if (AThreaded) {
    // A private collection, so that the document can be laid out on another thread. A recording canvas keeps the
    // bytes of the fonts it is given, to embed them in what it records.
    FOwnFontCollection = FCanvasClass->CreateFontCollection();
    FontCollection = FOwnFontCollection.get();
    if (FontCollection && FCanvasClass->InheritsFrom(THtMetaCanvas::ClassRef())) FontCollection->KeepFontData = true;
  } else {
    FontCollection = FCanvasClass->SharedFontCollection();
  }
  ElementWeights = std::make_unique<TCSSWeightList>();
  BeforeWeights = std::make_unique<TCSSWeightList>();
  AfterWeights = std::make_unique<TCSSWeightList>();
  Selection = std::make_unique<TDocSelection>(this);
  Event = std::make_unique<THtMouseEvent>();
  Styles = std::make_unique<TCSSStyleSheet>();
  LoadBudget = std::make_shared<THtLoadBudget>();
  // The host's default style lines, parsed once for the process, come first.
  if (std::shared_ptr<IHtGlobal> global = GetHtGlobal()) global->CopyDefaultStyles(*Styles);
  Surface = FCanvasClass->CreateCanvas();
  if (Surface) Surface->SetFontCollection(FontCollection);
  NeedRecalc = true;
  BodyElement = this;
  DoubleBuffered = FCanvasClass->GetFlags().Contains(hcfNeedBuffer);
  FTransitionElements = std::make_unique<TElementList>(false, false);
  DocumentClasses = std::make_unique<THtStringList>(31);
}

void THtDocument::AfterConstruction() {
  inherited::AfterConstruction();
  if (FStyle) FStyle->SetDisplay(dsBlock);
  FindContainer();
}

THtDocument::~THtDocument() {
  Destroying = true;
  // The root flow goes with the tree: blocks need not unlink from it one by one.
  Flags.Include(efDestroying);
  // What the document owns goes first; the tree goes last, and its elements no longer reach the document.
  ClearElementsEvents();
  // The loader no longer touches the document or its images once this returns, nor the animation thread the
  // document (a registration still queued for the main thread is dropped first).
  if (std::shared_ptr<IHtGlobal> global = GetHtGlobal()) global->UnsubscribeLoads(this);
  UnsubscribeFromAnimation();
  ResetImageCache();
  if (FOwnsScriptAdapter) delete FScriptAdapter;
  FScriptAdapter = nullptr;
  {
    TCriticalSectionGuard guard(*FAnimationLock);
    FAnimations.reset();
  }
  FImages.reset();
  Selection.reset();
  Event.reset();
  Surface.reset();
  FRootFlow.reset();
  Styles.reset();
  FTransitionElements.reset();
  DocumentClasses.reset();
  ElementWeights.reset();
  BeforeWeights.reset();
  AfterWeights.reset();
  FHandleOf.clear();
  FElementOf.clear();
  // The root's own ::before and ::after boxes go while the document is still one (they ask it as they go).
  delete std::exchange(Before, nullptr);
  delete std::exchange(After, nullptr);
  if (FNodes) FNodes->Clear();
  FOwnFontCollection.reset();
}

void THtDocument::SetHighlightText(const String& Value) {
  FHighlightText = AnsiLowerCase(Value);
  ResetCache();
}

void THtDocument::ResetCache() {
  if (!Surface || !Surface->Cached()) return;
  fCacheReady = false;
  Surface->SetNeedCacheUpdate(true);
}

void THtDocument::SetDPI(Integer Value) {
  FDPI = Value;
  if (Surface) Surface->SetDPI(Value);
}

void THtDocument::SetTransparent(Boolean Value) {
  FTransparent = Value;
  ResetCache();
}

void THtDocument::SetDesignerSelectionColor(Cardinal Value) {
  DesignerSelectionColor = Value;
  ResetCache();
}

void THtDocument::SetQuirksModeSelector(THtQuirksMode Value) {
  FQuirksModeSelector = Value;
  if (Value == qmQuirks)
    FQuirksMode = true;
  else if (Value == qmDocType)
    FQuirksMode = false;
}

namespace {
// Whether one class records for the other (a recording canvas measuring with the other class): fonts and images
// made for one serve the other.
Boolean RecordsFor(THtCanvasClass Recorder, THtCanvasClass Other) {
  const auto* meta = dynamic_cast<const THtMetaCanvasMeta*>(Recorder);
  return meta && meta->RefCanvas() == Other;
}
}  // namespace

void THtDocument::SetCanvasClass(THtCanvasClass Value) {
  if (!Value || Value == FCanvasClass) return;
  if (BackgroundImageLoading && !AllImagesLoaded())
    throw EHtmlParserException(String(u"Cannot change canvas class while loading images"));
  const Single scale = Surface ? Surface->ScaleFactor() : 1;
  const THtCanvasClass old = FCanvasClass;
  std::unique_ptr<THtCanvas> surface = Value->CreateCanvas();
  FCanvasClass = Value;
  Surface = std::move(surface);
  if (Surface) {
    Surface->Scene.Scale = scale;
    Surface->SetDPI(FDPI);
  }
  if (!RecordsFor(Value, old) && !RecordsFor(old, Value)) {
    // Fonts, images and the tree's cached matrices belong to the class that made them.
    FOwnFontCollection.reset();
    FontCollection = Value->SharedFontCollection();
    DoubleBuffered = Value->GetFlags().Contains(hcfNeedBuffer);
    ClearSharedImages();
    TCriticalSectionGuard guard(*FAnimationLock);
    FImages = std::make_unique<THtImages>();
    ClearJointMatrices();
  }
  if (Surface) Surface->SetFontCollection(FontCollection);
}

std::unique_ptr<TElement> THtDocument::CreateElement(const String& ATag) {
  std::unique_ptr<THtNode> node = THtNode::NewNode(GetElementClass(ATag));
  if (!AsElement(node.get())) return nullptr;
  node->SetTag(ATag);
  node->TagType = ATag.empty() ? htString : htIdent;
  return std::unique_ptr<TElement>(AsElement(node.release()));
}

std::unique_ptr<TElement> THtDocument::CreateTextNode(const String& AContent) {
  std::unique_ptr<THtNode> node = THtNode::NewNode(TTextElement::ClassRef());
  node->TagType = htString;
  node->SetContent(AContent);
  return std::unique_ptr<TElement>(AsElement(node.release()));
}

Integer THtDocument::DocOffsetX() const { return static_cast<Integer>(std::nearbyint(FDocOffsetX)); }
Integer THtDocument::DocOffsetY() const { return static_cast<Integer>(std::nearbyint(FDocOffsetY)); }

THtScriptAdapter* THtDocument::ScriptAdapter() {
  if (!FScriptAdapter)
    if (THtScriptAdapterClass cls = GetHtGlobal()->GetScriptAdapterClass()) {
      FScriptAdapter = cls->CreateAdapter(this).release();
      FOwnsScriptAdapter = true;
    }
  return FScriptAdapter;
}

void THtDocument::SetScriptAdapter(THtScriptAdapter* Value) {
  if (FOwnsScriptAdapter) delete FScriptAdapter;
  FScriptAdapter = Value;
  FOwnsScriptAdapter = false;
}

// ---- Document order and passes ----------------------------------------------------------------------------------

void THtDocument::RecalcIndexes() {
  FNextIndex = 0;
  RecalcIndex();
  FIndexesStale = false;
}

void THtDocument::Repaint() {
  if (Painting) {
    NeedRepaint = true;
    return;
  }
  if (OnRepaint)
    OnRepaint(this);
  else
    PaintLastScene();
  NeedRepaint = false;
}

void THtDocument::Refresh() {
  RecalcIndexes();
  RecalcStyles();
  Recalc();
  if (NeedRecalc) Recalc();
  Repaint();
}

// ---- Animations ---------------------------------------------------------------------------------------------------

void THtDocument::AddAnimation(TAbstractAnimation* A) {
  if (!A) return;
  {
    TCriticalSectionGuard guard(*FAnimationLock);
    if (!FAnimations) FAnimations = std::make_unique<THtObjectList>(true);
    FAnimations->Add(A);
  }
  SubscribetoAnimation();
}

void THtDocument::RemoveAnimation(TAbstractAnimation* A) {
  if (!A) return;
  TCriticalSectionGuard guard(*FAnimationLock);
  if (!FAnimations) return;
  const Integer i = FAnimations->IndexOf(A);
  if (i >= 0) FAnimations->Delete(i);
}

void THtDocument::DeleteElementAnimations(TElement* E, TAbstractAnimation* AExcept) {
  TCriticalSectionGuard guard(*FAnimationLock);
  if (!FAnimations) return;
  for (Integer i = FAnimations->Count() - 1; i >= 0; --i) {
    auto* a = static_cast<TAbstractAnimation*>(FAnimations->Get(i));
    if (a != AExcept && a->Element == E) FAnimations->Delete(i);
  }
  if (!AExcept) std::erase(FAnimatedStyleElements, E);
}

void THtDocument::ForEachAnimation(const std::function<void(TAbstractAnimation*)>& Fn) {
  TCriticalSectionGuard guard(*FAnimationLock);
  if (!FAnimations) return;
  for (Integer i = 0; i < FAnimations->Count(); ++i) Fn(static_cast<TAbstractAnimation*>(FAnimations->Get(i)));
}

void THtDocument::DeleteAllAnimations() {
  TCriticalSectionGuard guard(*FAnimationLock);
  if (!FAnimations) return;
  for (Integer i = FAnimations->Count() - 1; i >= 0; --i) FAnimations->Delete(i);
}

Integer THtDocument::AnimationCount() {
  TCriticalSectionGuard guard(*FAnimationLock);
  return FAnimations ? FAnimations->Count() : 0;
}

// ---- Running elements, footnotes, paging --------------------------------------------------------------------------

// (document_paging.cpp)

// ---- Resources ----------------------------------------------------------------------------------------------------

String THtDocument::GetURL(const String& Url, TElement* Element) {
  return FetchURL(Url, Element, kMaxContentTextFileSize);
}

String THtDocument::FetchURL(const String& Url, TElement* Element, Int64 MaxSize) {
  // Once the document has taken in all its budget allows, nothing more is asked for.
  if (LoadBudget && !LoadBudget->BytesLeft()) return String();
  String text;
  try {
    if (OnGetUrl)
      text = OnGetUrl(this, Url, Element);
    else if (std::shared_ptr<IHtGlobal> global = GetHtGlobal())
      // The shared object reads only files the content may name.
      text = global->GetURL(this, Url, Element);
  } catch (const Exception&) {
    text.clear();
  }
  // Text from the web or a host holds to the size a local file may have, and to what is left of the budget.
  if (static_cast<Int64>(text.size()) > MaxSize) return String();
  if (LoadBudget && !LoadBudget->Charge(static_cast<Int64>(text.size()))) return String();
  return text;
}

const String& THtDocument::GetCustomFontName(const String& Family) {
  if (!Styles || !Styles->CustomFonts) return Family;
  const auto* font = static_cast<const TCSSCustomFont*>(Styles->CustomFonts->Find(FontFamilyLowerCase(Family)));
  // A family whose font was never loaded keeps its own name (the font falls back as for any unknown family).
  return font && !font->LoadedName.empty() ? font->LoadedName : Family;
}

// ---- Pointer and events -------------------------------------------------------------------------------------------

void THtDocument::RemoveElementReferences(TElement* E) {
  if (!E) return;
  // A subtree goes from the top down, and its descendants are still alive while the top element's destructor runs
  // (and tells the host): the top element's call lets go of every reference into the subtree at once. A descendant
  // whose parent is going already had its references dropped; its own call only has to match itself.
  TElement* parent = E->Parent();
  if (!(parent && parent->Flags.Contains(efDestroying))) {
    const auto inside = [E](TElement* R) { return R && (R == E || R->HasAsParent(E)); };
    if (Selection && (inside(Selection->StartElement()) || inside(Selection->EndElement()))) Selection->Clear();
    if (inside(SizingElement)) SizingElement = nullptr;
    if (inside(DragElement)) DragElement = nullptr;
    if (inside(ActiveTable)) ActiveTable = nullptr;
    if (Event && inside(Event->Target)) Event->Target = nullptr;
    // Hover and press move above the subtree (ForgetElement takes them from E to its nearest survivor).
    if (inside(FHoverElement)) FHoverElement = E;
    if (inside(FMouseDownElement)) FMouseDownElement = E;
    // The drag-over list is one chain of ancestors, innermost first: what lies inside E comes before E.
    if (auto it = std::find(FDragOverElements.begin(), FDragOverElements.end(), E); it != FDragOverElements.end())
      FDragOverElements.erase(FDragOverElements.begin(), it + 1);
  }
  ForgetElement(E);
  // The host.
  if (OnElementDeleted) OnElementDeleted(E);
  NeedRecalc = true;
}

void THtDocument::ForgetElement(TElement* E) {
  if (!E) return;
  // 1. The selection.
  if (Selection && (Selection->StartElement() == E || Selection->EndElement() == E)) Selection->Clear();
  // 2. Single references.
  if (SizingElement == E) SizingElement = nullptr;
  if (DragElement == E) DragElement = nullptr;
  if (ActiveTable == E) ActiveTable = nullptr;
  if (BodyElement == E) BodyElement = this;
  if (Event && Event->Target == E) Event->Target = nullptr;
  // 3. Hover and press move to the nearest ancestor that survives.
  // An element that left for another document takes its new ancestors with it: none of them is ours.
  const auto survivor = [this](TElement* P) {
    while (P && (P->Flags.Contains(efDestroying) || P->Document != this)) P = P->Parent();
    return P;
  };
  if (FHoverElement == E) FHoverElement = survivor(E);
  if (FMouseDownElement == E) FMouseDownElement = survivor(E);
  std::erase(FDragOverElements, E);
  // 4. Animations first: the animation thread queues "transitionend" for the element of an animation that ends, so
  // once its animations are gone nothing can queue it again, and the scrub of the queue below is final.
  DeleteElementAnimations(E, nullptr);
  // 5. Queued events keep their place with the element forgotten.
  {
    TCriticalSectionGuard guard(FEventLock);
    for (THtElementEvent& ev : FElementEvents) {
      if (ev.E == E) ev.E = nullptr;
      if (ev.Target == E) ev.Target = nullptr;
    }
    for (THtElementEvents* running : FDispatching)
      for (THtElementEvent& ev : *running) {
        if (ev.E == E) ev.E = nullptr;
        if (ev.Target == E) ev.Target = nullptr;
      }
  }
  // 6. Lists that name elements, script handles.
  if (FTransitionElements) FTransitionElements->RemoveItem(E);
  std::erase(FRunningElements, E);
  std::erase(FFootNotes, E);
  if (FCurrentSection && static_cast<TElement*>(FCurrentSection) == E) FCurrentSection = nullptr;
  if (auto it = FHandleOf.find(E); it != FHandleOf.end()) {
    FElementOf.erase(it->second);
    FHandleOf.erase(it);
  }
  std::replace(FScriptElements.begin(), FScriptElements.end(), E, static_cast<TElement*>(nullptr));
}

uint64_t THtDocument::ElementHandle(TElement* E) {
  if (!E) return 0;
  auto [it, added] = FHandleOf.try_emplace(E, 0);
  if (added) {
    it->second = ++FNextHandle;
    FElementOf.emplace(it->second, E);
  }
  return it->second;
}

TElement* THtDocument::ElementFromHandle(uint64_t Handle) const {
  auto it = FElementOf.find(Handle);
  return it == FElementOf.end() ? nullptr : it->second;
}

Integer THtDocument::GetScrollLeft() { return -DocOffsetX(); }
Integer THtDocument::GetScrollTop() { return -DocOffsetY(); }
Integer THtDocument::GetUserWidth() { return 0; }
Integer THtDocument::GetUserHeight() { return 0; }

}  // namespace ht
