// Paged layout: the page size, orientation and margins (the @page rule, the sections' "size" and "margins", the
// heights of running headers and footers and of footnotes), and the paging run that lays the document out page by
// page and records each page on the paged surface by drawing it. What fits on a page is decided by the line and table
// layout, which ask PageBottom.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <utility>

#include "base/text_routines.h"
#include "canvas/canvas.h"
#include "css/css_builtin_sheets.h"
#include "css/css_computed_style.h"
#include "css/css_measure.h"
#include "css/css_style_sheet.h"
#include "css/drawn_marks.h"
#include "document/document.h"
#include "document/page_break_element.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/incremental_passes.h"
#include "markup/node.h"
#include "markup/node_list.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

constexpr StringView kBlank = u" ";

// The surface's scale factor and DPI, never zero.
Single SurfaceScale(const THtDocument& D) {
  const Single s = D.Surface ? D.Surface->ScaleFactor() : 1;
  return s > 0 && std::isfinite(s) ? s : 1;
}

Single SurfaceDPI(const THtDocument& D) {
  const Integer dpi = D.Surface ? D.Surface->DPI() : D.DPI();
  return dpi > 0 ? static_cast<Single>(dpi) : 96;
}

// A page size, or 0 for one that is no positive finite number (A4 then takes its place).
Single SaneMM(Single V) { return std::isfinite(V) && V > 0 && V < 1e6f ? V : 0; }

// The named page size of T; False when T names none (names compare exactly).
Boolean NamedPageSize(StringView T, Single& W, Single& H) {
  for (const TPageSize& p : PageSizes)
    if (p.Name == T) {
      W = static_cast<Single>(p.Width);
      H = static_cast<Single>(p.Height);
      return true;
    }
  return false;
}

// T read as a CSS length in the context of Style (nil: none); False when it is none.
Boolean PageLength(const String& T, TBaseElementStyle* Style, TMeasure& M) {
  M = TMeasure();
  M.Init(Style);
  M.Parse(T);
  return !M.GetAuto() && !M.Flags.Contains(mfInherit);
}

// The temporary "@page" element: a plain element appended to the document and styled with its sheet, so that the
// declarations of the @page rule apply to it. It leaves the tree and is freed when the scope ends, also through an
// exception; the document's change marks are those it had before.
class TPageRuleElement {
 public:
  explicit TPageRuleElement(THtDocument& D) : FDocument(D), FChanged(D.Changed), FNeedRecalc(D.NeedRecalc) {
    FElement = Construct<TElement>();
    FElement->SetTag(u"@page");
    FElement->TagType = htIdent;
    D.Add(FElement.get());
    FElement->SetStyleCalculated(false);
    (void)FElement->CalcStyle(D.Styles.get());
  }
  ~TPageRuleElement() {
    if (THtNodeList* list = FDocument.ChildNodeList()) list->RemoveItem(FElement.get());
    FElement->SetParentElement(nullptr);
    // Never in the document for its host: its going is not a deletion to report.
    FElement->Document = nullptr;
    FElement.reset();
    FDocument.Changed = FChanged;
    FDocument.NeedRecalc = FNeedRecalc;
  }
  TPageRuleElement(const TPageRuleElement&) = delete;
  TPageRuleElement& operator=(const TPageRuleElement&) = delete;

  TBaseElementStyle* Style() const { return FElement->BaseStyle(); }

 private:
  THtDocument& FDocument;
  std::unique_ptr<TElement> FElement;
  Boolean FChanged, FNeedRecalc;
};

// The margins the page rule's element gave, with what they depend on: the trees (every node's parent and style
// object), the sheets, the zoom and the media the rules were chosen for. Styling the element alone before every
// page would cost a pass over the document's children each time (its structural states).
struct TPageRuleMargins {
  const THtDocument* Doc = nullptr;
  UInt64 Tree = 0;
  const TCSSStyleSheet* Styles = nullptr;
  Cardinal StylesVersion = 0;
  Single Zoom = 0;
  TCSSMedia Media = cmScreen;
  Integer ClientWidth = 0, DeviceWidth = 0;
  THtPageMargins Margins;
};

thread_local TPageRuleMargins tPageRuleMargins;

String RunningBlockOf(TElement* E) { return E->BaseStyle() ? E->BaseStyle()->RunningBlock() : String(); }

// The running elements that apply to the current page, the last registered first: one "footer", and one "heading"
// unless another running element came before it in this walk (as the page painting takes them).
template <class Fn>
void EachRunningElementOnPage(const std::vector<TElement*>& Running, Fn&& Take) {
  Boolean footerTaken = false, otherTaken = false;
  const std::vector<TElement*> list = Running;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    TElement* e = *it;
    if (!e->IsOnPage(0)) continue;
    const String block = RunningBlockOf(e);
    const Boolean footer = block == u"footer";
    if ((footer && footerTaken) || (!footer && otherTaken && block == u"heading")) continue;
    Take(e, block);
    if (footer)
      footerTaken = true;
    else
      otherTaken = true;
  }
}

TElement* ContainerElement(THtDocument& D, TElement* E) {
  TElement* c = AsElement(E->Container);
  return c ? c : &D;
}

// The height a running element takes on the page.
Single RunningHeight(TElement* E) {
  return std::max(E->ContentHeight + E->InnerDeltaY() + E->OuterDeltaY(), E->CalcHeight());
}

// Lays a running element out afresh in its container's flow, the container as wide as the page.
Single LayOutRunningElement(THtDocument& D, TElement* E) {
  TElement* c = ContainerElement(D, E);
  if (!c->SelfFlow) c->CreateSelfFlow();
  c->SelfFlow->Reset();
  c->OuterRect.Right = c->OuterRect.Left + D.PageWidthPixels;
  c->CalcRects();
  E->SizeFlags = szWidthFixed | szWidthKnown;
  E->CalcBoxes(c->SelfFlow.get());
  E->PositionBox(c->SelfFlow.get());
  E->BeforeCalcLayout();
  (void)E->CalcLayout();
  return RunningHeight(E);
}

// Lays a running element out again where its boxes already are.
Single RelayRunningElement(THtDocument& D, TElement* E) {
  TElement* c = ContainerElement(D, E);
  if (!c->SelfFlow) c->CreateSelfFlow();
  E->BeforeCalcLayout();
  (void)E->CalcLayout();
  return RunningHeight(E);
}

}  // namespace

// ---- Running elements and footnotes --------------------------------------------------------------------------------

void THtDocument::AddRunningElement(TElement* E) {
  if (!E) return;
  // A footnote is reserved at the bottom of its page; it never heads or ends pages.
  if (E->BaseStyle() && E->BaseStyle()->Float() == fFootNote) return;
  if (std::find(FRunningElements.begin(), FRunningElements.end(), E) == FRunningElements.end())
    FRunningElements.push_back(E);
}

void THtDocument::AddFootNote(TElement* E) {
  if (!E || std::find(FFootNotes.begin(), FFootNotes.end(), E) != FFootNotes.end()) return;
  FFootNotes.push_back(E);
  // The page keeps the note's room free at its bottom.
  PageMargins.Bottom = ClampPx(Int64{PageMargins.Bottom} + RoundPx(E->CalcHeight()));
}

Single THtDocument::LastPageHeight() {
  const Single top = static_cast<Single>(PageMargins.Top);
  TFlow* flow = BodyElement ? BodyElement->SelfFlow.get() : nullptr;
  if (!flow || flow->LineCount() == 0 || !flow->FirstBlock) return top;
  const THtLineInfo& last = flow->Lines[static_cast<size_t>(std::clamp(flow->Line, 0, flow->LineCount() - 1))];
  return last.Y + last.Height + top;
}

void THtDocument::ForgetPageSection(TPageBreakElement* E) {
  if (FCurrentSection == E) FCurrentSection = nullptr;
  std::erase(FChainedSections, E);
  for (TPageBreakElement* s : FChainedSections)
    if (s->FPrevSection == E) s->FPrevSection = nullptr;
}

// ---- Page geometry -------------------------------------------------------------------------------------------------

Single THtDocument::PageBottom() {
  const Single innerBottom = OuterRect.Top + TopDelta() + InnerHeight;
  if (Paged)
    return PageHeightPixels - FDocOffsetY - static_cast<Single>(PageMargins.Bottom) -
           static_cast<Single>(PageMargins.Top) - (OuterRect.Bottom - innerBottom);
  return innerBottom - FDocOffsetY;
}

TCSSOrientation THtDocument::GetOrientation() {
  if (!FOrientationRead) {
    FOrientationRead = true;
    TPageRuleElement page(*this);
  }
  return Orientation;
}

void THtDocument::SetPageSize(const String& SizeText) {
  String text = SizeText;
  String T = CutToken(text, kBlank, true);
  Single w = 0, h = 0;
  if (NamedPageSize(T, w, h)) {
    PageWidthMM = w;
    PageHeightMM = h;
    T.clear();
  } else {
    TMeasure m;
    if (PageLength(T, FStyle.get(), m)) {
      const Single dpi = SurfaceDPI(*this);
      // A length that is no page size (nothing, negative, beyond any number) keeps the size the page has: a page
      // of no height holds nothing, and everything after the section would silently go unprinted.
      const auto mm = [&] { return SaneMM(static_cast<Single>(Round(m.ToIntPixels() * 25.4 / dpi))); };
      if (const Single w = mm(); w > 0) PageWidthMM = w;
      if (!text.empty()) {
        const String next = CutToken(text, kBlank, true);
        if (PageLength(next, FStyle.get(), m))
          if (const Single h = mm(); h > 0) PageHeightMM = h;
      }
      T.clear();
    }
  }
  if (T.empty()) T = CutToken(text, kBlank, true);
  Orientation = T == u"landscape" ? coLandscape : coPortrait;
}

void THtDocument::GetPageBounds(TCSSOrientation CustomOrientation, const String& CustomPageSize,
                                Single DefaultMarginMM) {
  (void)DefaultMarginMM;
  // 1. Paging uses the print media, with styles for it.
  if (Media != cmPrint) {
    Media = cmPrint;
    Paged = true;
    RecalcStyles();
  }
  const Single S = SurfaceScale(*this), D = SurfaceDPI(*this);
  {
    // 2. The @page rule's style.
    TPageRuleElement page(*this);
    TBaseElementStyle* ps = page.Style();
    // 3. Page size and orientation from the caller's size text or the @page rule.
    const String declared = ps ? Trim(ps->PageSize()) : String();
    if (!declared.empty() || !CustomPageSize.empty()) {
      String text = CustomPageSize.empty() ? declared : CustomPageSize;
      String T = CutToken(text, kBlank, true);
      Single w = 0, h = 0;
      TMeasure m;
      if (NamedPageSize(T, w, h)) {
        PageWidthMM = w;
        PageHeightMM = h;
        T.clear();
      } else if (PageLength(T, ps, m)) {
        PageWidthMM = m.ToPixels() * 25.4f * S / D;
        if (!text.empty()) {
          const String next = CutToken(text, kBlank, true);
          if (PageLength(next, ps, m)) PageHeightMM = m.ToPixels() * 25.4f * S / D;
        }
        T.clear();
      }
      if (T.empty()) T = CutToken(text, kBlank, true);
      Orientation = T == u"landscape" ? coLandscape : coPortrait;
      if (!CustomPageSize.empty() && CustomOrientation == coDefault && ps &&
          ps->RunningBlock().find(u"landscape") != String::npos)
        Orientation = coLandscape;
      // "fit" counts only as the word after the orientation.
      if (Trim(text) == u"fit") FitInOnePage = true;
    }
    // 4-5. An orientation the caller gives wins; landscape turns the page.
    if (CustomOrientation != coDefault) Orientation = CustomOrientation;
    if (Orientation == coLandscape && PageHeightMM > PageWidthMM) std::swap(PageWidthMM, PageHeightMM);
    // 6. Running headers and footers widen the top and bottom margins to their heights.
    if (!FRunningElements.empty()) {
      const Single w = PageWidthMM != 0 ? PageWidthMM : 210;
      PageWidthPixels = w * D / (S * 25.4f);
      EachRunningElementOnPage(FRunningElements, [&](TElement* E, const String& Block) {
        const Integer h = RoundPx(LayOutRunningElement(*this, E));
        Integer& side = Block == u"heading" ? PageMargins.Top : PageMargins.Bottom;
        side = std::max(side, h);
      });
    }
  }
}

void THtDocument::CalcPageMargins() {
  // 1. The @page rule's margins over the default of 15 pixels (as the last page took them while nothing they
  // depend on changed).
  TPageRuleMargins& known = tPageRuleMargins;
  if (known.Doc == this && known.Tree == NodeTreeVersion() && known.Styles == Styles.get() &&
      known.StylesVersion == Passes().StylesVersion && known.Zoom == FZoom && known.Media == Media &&
      known.ClientWidth == ClientWidth && known.DeviceWidth == DeviceWidth) {
    PageMargins = known.Margins;
  } else {
    {
      TPageRuleElement page(*this);
      PageMargins = THtPageMargins{15, 15, 15, 15};
      if (TBaseElementStyle* s = page.Style()) {
        const auto take = [](TMeasure M, Integer& Side) {
          if (!M.Flags.Contains(mfInitial)) Side = M.ToIntPixels();
        };
        take(s->MarginTop(), PageMargins.Top);
        take(s->MarginRight(), PageMargins.Right);
        take(s->MarginBottom(), PageMargins.Bottom);
        take(s->MarginLeft(), PageMargins.Left);
      }
    }
    known = TPageRuleMargins{this,    NodeTreeVersion(), Styles.get(), Passes().StylesVersion, FZoom,
                             Media,   ClientWidth,       DeviceWidth,  PageMargins};
  }
  // 2. The current section's "margins".
  if (FCurrentSection && FCurrentSection->HasAttribute(u"margins")) {
    String text = FCurrentSection->GetAttribute(u"margins");
    const auto px = [](const String& T) {
      TMeasure m;
      m.Init(nullptr);
      m.Parse(T);
      return m.ToIntPixels();
    };
    PageMargins.Top = px(CutToken(text, kBlank, true));
    PageMargins.Right = px(CutToken(text, kBlank, true));
    PageMargins.Bottom = px(CutToken(text, kBlank, true));
    PageMargins.Left = px(text);
  }
  // 3. Running headers and footers take their heights from the margins.
  if (FRunningElements.empty()) return;
  const Single S = SurfaceScale(*this), D = SurfaceDPI(*this);
  PageWidthPixels = (PageWidthMM != 0 ? PageWidthMM : 210) * D / (S * 25.4f);
  Single HH = 0, FH = 0;
  if (FCurrentSection) {
    if (TElement* header = FCurrentSection->Header()) HH = std::max(HH, RelayRunningElement(*this, header));
    if (TElement* footer = FCurrentSection->Footer()) FH = std::max(FH, RelayRunningElement(*this, footer));
  } else {
    EachRunningElementOnPage(FRunningElements, [&](TElement* E, const String& Block) {
      const Single h = RelayRunningElement(*this, E);
      if (Block == u"heading")
        HH = std::max(HH, h);
      else
        FH = std::max(FH, h);
    });
  }
  PageMargins.Top = std::max(PageMargins.Top, RoundPx(HH));
  PageMargins.Bottom = std::max(PageMargins.Bottom, RoundPx(FH));
}

// ---- The paging run ------------------------------------------------------------------------------------------------

void THtDocument::BeginPaging(Single APageWidthMM, Single APageHeightMM, Boolean AFitInOnePage, Integer ATopOffset) {
  (void)ATopOffset;
  APageWidthMM = SaneMM(APageWidthMM);
  APageHeightMM = SaneMM(APageHeightMM);
  // 1. Start the run: print media, no page yet, the size the caller gave. (Whether the screen's styles hold for
  // print is asked before the media changes. Fitting in one page lays out unpaged in between, and that layout
  // goes by what the print restyle leaves behind: the whole tree styled again at its first pass.)
  const Boolean screenStylesHold = !AFitInOnePage && ScreenStylesHoldForPrint();
  SetDrawnMarkRun(true);
  Media = cmPrint;
  FitInOnePage = AFitInOnePage;
  Page = -1;
  ForcedPage = 0;
  FSavedForcedPage = 0;
  PageWidthMM = APageWidthMM;
  PageHeightMM = APageHeightMM;
  // 2. The footnote numbers, hidden on screen, show on pages.
  if (Styles) {
    Styles->Parse(u".footnote:before {display: inline}");
    (void)Styles->TestMediaSets(Media, ClientWidth, DeviceWidth);
  }
  // 3. A new run chains the sections afresh, in the order it draws them.
  FCurrentSection = nullptr;
  FChainedSections.clear();
  for (TElement* e = this; e; e = e->NextElement())
    if (Is<TPageBreakElement>(e)) {
      auto* section = static_cast<TPageBreakElement*>(e);
      section->FPrevSection = nullptr;
      if (!FCurrentSection) FCurrentSection = section;
    }
  GetPageBounds(coDefault, FCurrentSection ? FCurrentSection->GetAttribute(u"size") : String(), 4.0f);
  // 4. A size the caller gave wins, turned for landscape.
  if (APageWidthMM != 0) {
    PageWidthMM = APageWidthMM;
    PageHeightMM = APageHeightMM;
    if (Orientation == coLandscape && PageHeightMM > PageWidthMM) std::swap(PageWidthMM, PageHeightMM);
  }
  // 5. A page with no size of its own is A4; a page of no height cannot hold a line.
  PageWidthMM = SaneMM(PageWidthMM);
  PageHeightMM = SaneMM(PageHeightMM);
  if (PageWidthMM == 0 || PageHeightMM == 0) {
    PageWidthMM = Orientation == coLandscape ? 297 : 210;
    PageHeightMM = Orientation == coLandscape ? 210 : 297;
  }
  // 6. The page in pixels and the client area inside the margins.
  const Single S = SurfaceScale(*this), D = SurfaceDPI(*this);
  PageWidthPixels = static_cast<Single>(RoundPx(PageWidthMM * D / (S * 25.4f)));
  PageHeightPixels = static_cast<Single>(RoundPx(PageHeightMM * D / (S * 25.4f)));
  Paged = true;
  ClientWidth = RoundPx(PageWidthPixels - static_cast<Single>(PageMargins.Right) - static_cast<Single>(PageMargins.Left));
  ClientHeight = RoundPx(PageHeightPixels - static_cast<Single>(PageMargins.Top) - static_cast<Single>(PageMargins.Bottom));
  // 7. Style for the print media, in the client area of the page. (No box or layout pass here: step 11 starts the
  // root flow afresh, and a whole pass whose boxes and lines were thrown away cost as much as the pages themselves.)
  if (screenStylesHold)
    TakeScreenStylesForPrint();
  else
    RecalcStyles();
  const Integer dpi = DPI() > 0 ? DPI() : 96;
  SizeForPaging(TRect{0, 0, RoundPx(double(dpi) * ClientWidth / 96), RoundPx(double(dpi) * ClientHeight / 96)});
  // 8. The surface pages too, and its page size in pixels is the one that counts.
  if (Surface) {
    Surface->BeginPaging(PageWidthMM, PageHeightMM, dpi);
    PageWidthPixels = static_cast<Single>(Surface->PageWidthPixels()) / S;
    PageHeightPixels = static_cast<Single>(Surface->PageHeightPixels()) / S;
  }
  // 9. Fit in one page: a zoom that brings the whole content onto the first page.
  if (FitInOnePage) {
    // Measured as one endless sheet (laid out in pages the content would stop at the first page's end), in the
    // room the first page's margins leave, by the content's height (the document itself is never shorter than its
    // viewport): measured on the whole sheet, the content always seemed a little taller than the page, and content
    // that fit the sheet still spilled past the bottom margin onto a second page.
    struct TUnpaged {
      std::atomic<Boolean>& Flag;
      ~TUnpaged() { Flag = true; }
    } unpaged{Paged};
    Paged = false;
    CalcPageMargins();
    const Single roomWidth = PageWidthPixels - static_cast<Single>(PageMargins.Left + PageMargins.Right);
    const Single roomHeight = PageHeightPixels - static_cast<Single>(PageMargins.Top + PageMargins.Bottom);
    const TRect view{0, 0, RoundPx(double(dpi) * roomWidth / 96), RoundPx(double(dpi) * roomHeight / 96)};
    const Single pageWidth = PageWidthPixels, pageHeight = PageHeightPixels;
    CalcSize(view);
    while (FZoom > 0.5f && ContentHeight > roomHeight) {
      FZoom *= 0.95f;
      RecalcStyles();
      CalcSize(view);
    }
    // Laid out unpaged, the document took the room as its page size; the first page would take the margins off
    // that room a second time and push content that fits onto a second page.
    PageWidthPixels = pageWidth;
    PageHeightPixels = pageHeight;
  }
  // 10. The first page starts at the top of the content.
  FNextPageOrientation = coDefault;
  FViewPortF.Top = FStyle ? FStyle->MarginTopPx() : 0;
  FViewPortF.Bottom = FViewPortF.Top + static_cast<Single>(ClientHeight);
  // 11. Style and size the document for the page.
  (void)CalcStyle(Styles.get());
  ResetRootFlow();
  InnerWidth = PageWidthPixels - OuterDeltaX() - InnerDeltaX() - static_cast<Single>(PageMargins.Right) -
               static_cast<Single>(PageMargins.Left);
  InnerHeight = PageHeightPixels - OuterDeltaY() - InnerDeltaY() - static_cast<Single>(PageMargins.Top) -
                static_cast<Single>(PageMargins.Bottom);
  CalcBoxes(FRootFlow.get());
  BeforeCalcLayout();
}

Boolean THtDocument::NextPage(Integer TopOffset) {
  const Single S = SurfaceScale(*this);
  // 1. The next page keeps the forced page number it started with.
  FSavedForcedPage = ForcedPage;
  ++Page;
  // 2. The new page may turn: its size comes back from the surface.
  if (Page > 0 && Surface) {
    Surface->SetPageWidthMM(PageWidthMM);
    Surface->SetPageHeightMM(PageHeightMM);
    Surface->NewPage(FNextPageOrientation);
    PageWidthPixels = static_cast<Single>(Surface->PageWidthPixels()) / S;
    PageHeightPixels = static_cast<Single>(Surface->PageHeightPixels()) / S;
    PageWidthMM = Surface->PageWidthMM();
    PageHeightMM = Surface->PageHeightMM();
    ClientWidth = RoundPx(PageWidthPixels - static_cast<Single>(PageMargins.Right) - static_cast<Single>(PageMargins.Left));
    ClientHeight = RoundPx(PageHeightPixels);
  }
  // 3. The host may stop the run before the page.
  if (OnNewPage && !OnNewPage(this, Page)) return false;
  // 4. The margins of this page (and the caller's offset at the bottom). The page rule's element comes and goes:
  // the tree is as it was, and what the last page's marking remembered still holds if nothing else changed.
  CheckDrawnMarkTree();
  CalcPageMargins();
  AcceptDrawnMarkTree();
  PageMargins.Bottom = ClampPx(Int64{PageMargins.Bottom} + TopOffset);
  // 5. The paged layout clears the mark on what does not fit this page.
  SetFlag(efCompletelyDrawn, true, false, true);
  PageHasContent = false;
  // 6. The document's box is the page inside its margins.
  const Single right = static_cast<Single>(PageMargins.Right), left = static_cast<Single>(PageMargins.Left);
  const Single top = static_cast<Single>(PageMargins.Top), bottom = static_cast<Single>(PageMargins.Bottom);
  InnerWidth = PageWidthPixels - right - left - OuterDeltaX() - InnerDeltaX();
  InnerHeight = PageHeightPixels - top - bottom - OuterDeltaY() - InnerDeltaY();
  OuterRect = TRectF{0, 0, PageWidthPixels - right - left, PageHeightPixels - top - bottom};
  CalcRects();
  Container = this;
  (void)CalcLayout();
  PositionOutOfFlow();
  Changed = false;
  NeedRecalc = false;
  // 7. Lay out and record the page.
  const Integer pageWidth = RoundPx(PageWidthPixels), pageHeight = RoundPx(PageHeightPixels);
  Draw(nullptr, TRect{PageMargins.Left, PageMargins.Top, pageWidth - PageMargins.Right, pageHeight - PageMargins.Bottom},
       TRect{0, 0, RoundPx(PageWidthPixels * S), RoundPx(PageHeightPixels * S)}, 0, 0, 0);
  // 8. A page that placed nothing, or after which nothing is left, is the last.
  if (Flags.Contains(efCompletelyDrawn) || !PageHasContent) return false;
  if (pageHeight - PageMargins.Bottom < 0) return false;
  ForcedPage = FSavedForcedPage;
  return true;
}

void THtDocument::EndPaging() {
  SetDrawnMarkRun(false);
  if (Surface) Surface->EndPaging();
}

void THtDocument::GeneratePagesForPrint(Single APageWidthMM, Single APageHeightMM, Boolean AFitInOnePage,
                                        Integer ATopOffset) {
  BeginPaging(APageWidthMM, APageHeightMM, AFitInOnePage, ATopOffset);
  try {
    // Content that never fits a page (a block taller than any page that cannot break) would otherwise ask for
    // pages forever.
    const Integer limit = std::max(1, PageLimit);
    while (Page + 1 < limit && NextPage(0)) {
    }
  } catch (...) {
    EndPaging();
    throw;
  }
  EndPaging();
}

}  // namespace ht
