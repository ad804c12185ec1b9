#include "backends/gp_pages.h"

#include <algorithm>

#include "backends/gp_canvas.h"
#include "backends/gp_image.h"
#include "platform/gfx/recording.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/ui/dialogs/print_dialog.h"

namespace ht {

HT_DEFINE_CLASS(THtPageGP)
HT_DEFINE_CLASS(THtMetaCanvasGP)

namespace {

constexpr StringView kPageCountPlaceholder = u"$$|$#";

// The page's size in print units (96 per inch), whatever resolution it was drawn at.
TPrintPage PrintPageOf(const THtPage& Page, const gfx::TGfxRecording& Drawing) {
  TPrintPage P;
  P.Width = double(Page.WidthMM) * 96 / 25.4;
  P.Height = double(Page.HeightMM) * 96 / 25.4;
  const double Scale = Page.DPI > 0 ? 96.0 / Page.DPI : 1;
  P.Draw = [&Drawing, Scale](void* Context) { Drawing.ReplayInto(Context, Scale); };
  return P;
}

}  // namespace

Boolean ChoosePrintRange(TObject* PrintDialog, Integer Count, Integer& First, Integer& Last) {
  First = 1;
  Last = Count;
  if (!PrintDialog) return true;
  auto& Dialog = *As<TPrintDialog>(PrintDialog);
  Dialog.MinPage = 1;
  Dialog.MaxPage = std::max(Count, 1);
  // A range the caller already asked for is what the dialog proposes (and what printing to a file prints).
  if (Dialog.PrintRange != prPageNums) {
    Dialog.FromPage = 1;
    Dialog.ToPage = std::max(Count, 1);
  }
  if (!Dialog.Execute()) return false;
  if (Dialog.PrintRange == prPageNums) {
    First = std::max(Dialog.FromPage, 1);
    Last = std::min(Dialog.ToPage, Count);
  }
  return true;
}

namespace {

bool RunPrint(TObject* PrintDialog, const String& Title, const std::vector<TPrintPage>& Pages) {
  if (Pages.empty()) return false;
  if (PrintDialog) return As<TPrintDialog>(PrintDialog)->Print(Title, Pages);
  TPrintDialog Defaults;
  return Defaults.Print(Title, Pages);
}

}  // namespace

// ---- Pages --------------------------------------------------------------------------------------------------------

THtPageGP::THtPageGP(Single AWidthMM, Single AHeightMM, Integer ANumber, Integer ADPI)
    : THtPage(AWidthMM, AHeightMM, ANumber, ADPI), Meta(std::make_unique<gfx::TGfxRecording>(WidthPx, HeightPx)) {}

THtPageGP::~THtPageGP() = default;

std::unique_ptr<THtImage> THtPageGP::AsImage(Integer, Integer) {
  auto Image = std::make_unique<THtImageGP>();
  gfx::TGfxPicture Picture;
  Picture.Width = Meta->Width();
  Picture.Height = Meta->Height();
  Picture.Frames.push_back({Meta->Replay(), 0});
  Image->SetFrames(std::move(Picture));
  return Image;
}

TObject* THtPageGP::AsMetaFile() { return Meta.get(); }

// ---- The GP canvas's paging ---------------------------------------------------------------------------------------

THtPageClass THtCanvasGPMeta::PageClass() const { return THtPageGP::ClassRef(); }

THtCanvasClass THtCanvasGPMeta::PrintCanvasClass() const { return THtMetaCanvasGP::ClassRef(); }

void THtCanvasGP::BeginPaging(Single APageWidthMM, Single APageHeightMM, Integer ADPI) {
  // Runs held for the pages about to be freed must not outlive them.
  FHeldRuns.clear();
  THtCanvas::BeginPaging(APageWidthMM, APageHeightMM, ADPI);
  FHoldPageCounts = true;
}

Boolean THtCanvasGP::HoldRun(StringView Part, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle) {
  if (!FHoldPageCounts || !FCanvasHandle || !FCanvasHandle->Recording()) return false;
  if (Part.find(kPageCountPlaceholder) == StringView::npos) return false;
  THeldRun Run;
  Run.Target = FCanvasHandle->Recording();
  Run.Text = String(Part);
  Run.R = R;
  Run.Font = Font;
  Run.TextStyle = TextStyle;
  Run.Matrix = FCurrentMatrix;
  Run.Clip = G->DeviceClipBounds();
  FHeldRuns.push_back(std::move(Run));
  return true;
}

void THtCanvasGP::EndPaging() {
  THtCanvas::EndPaging();
  FHoldPageCounts = false;
  if (FHeldRuns.empty()) return;
  String Count = IntToStr(PageCount());
  if (Count.size() < kPageCountPlaceholder.size()) Count.resize(kPageCountPlaceholder.size(), u' ');
  std::vector<THeldRun> Runs = std::move(FHeldRuns);
  FHeldRuns.clear();
  // A run is drawn on its own page (only pages of this canvas are drawn on), over what the page holds, inside the
  // clip it was drawn in.
  for (const auto& Page : fPages) {
    auto* PageGP = dynamic_cast<THtPageGP*>(Page.get());
    if (!PageGP) continue;
    for (THeldRun& Run : Runs) {
      if (Run.Target != PageGP->Meta.get()) continue;
      Run.Text.replace(Run.Text.find(kPageCountPlaceholder), kPageCountPlaceholder.size(), Count);
      THtCanvasScene S;
      S.Init(TRect{0, 0, PageGP->Meta->Width(), PageGP->Meta->Height()}, PageGP->Meta.get());
      BeginScene(S);
      // Clips land half a pixel up and left of their coordinates: the device pixels are put back as they were.
      G->IntersectClip(gfx::TGfxRectF{float(Run.Clip.Left) - 0.5f, float(Run.Clip.Top) - 0.5f,
                                      float(Run.Clip.Width()), float(Run.Clip.Height())});
      MatrixTransform(Run.Matrix, false);
      DrawString(Run.Text, Run.R, Run.Font, Run.TextStyle, 1, -1);
      EndScene();
    }
  }
}

Boolean THtCanvasGP::Print(TObject* PrintDialog, const String& Title) {
  Integer First, Last;
  if (!ChoosePrintRange(PrintDialog, PageCount(), First, Last)) return false;
  std::vector<TPrintPage> Pages;
  for (Integer i = First; i <= Last; ++i)
    if (auto* Page = dynamic_cast<THtPageGP*>(GetPage(i - 1))) Pages.push_back(PrintPageOf(*Page, *Page->Meta));
  return RunPrint(PrintDialog, Title, Pages);
}

// ---- The print canvas ---------------------------------------------------------------------------------------------

THtCanvasClass THtMetaCanvasGPMeta::RefCanvas() const { return THtCanvasGP::ClassRef(); }

Boolean THtMetaCanvasGP::Print(TObject* PrintDialog, const String& Title) {
  return PrintMeta(PrintDialog, *this, Title);
}

Boolean THtMetaCanvasGP::PrintMeta(TObject* PrintDialog, THtMetaCanvas& Source, const String& Title) {
  const Integer Count = Source.PrintOrder.empty() ? Source.PageCount() : Integer(Source.PrintOrder.size());
  Integer First, Last;
  if (!ChoosePrintRange(PrintDialog, Count, First, Last)) return false;

  std::unique_ptr<THtCanvas> Canvas = THtCanvasGP::ClassRef()->CreateCanvas();
  std::unique_ptr<THtFontCollection> Fonts;
  if (Source.FontCollection()) {
    // Web fonts of the document go with its pages into a collection of the print's own.
    Fonts = THtCanvasGP::ClassRef()->CreateFontCollection();
    Fonts->AssignCustomFonts(*Source.FontCollection());
    Canvas->SetFontCollection(Fonts.get());
  }
  // Every page is replayed into a recording first, so that the print job only plays recordings back.
  std::vector<std::unique_ptr<gfx::TGfxRecording>> Drawings;
  std::vector<TPrintPage> Pages;
  for (Integer Position = First; Position <= Last; ++Position) {
    const Integer Index = Source.PrintOrder.empty() ? Position - 1 : Source.PrintOrder[size_t(Position - 1)];
    if (Index < 0 || Index >= Source.PageCount()) continue;  // an entry that names no page
    auto* Page = dynamic_cast<THtPageMeta*>(Source.GetPage(Index));
    if (!Page || Page->Disabled) continue;
    Drawings.push_back(std::make_unique<gfx::TGfxRecording>(Page->WidthPx, Page->HeightPx));
    THtCanvasScene S;
    S.Init(TRect{0, 0, Page->WidthPx, Page->HeightPx}, Drawings.back().get());
    Canvas->BeginScene(S);
    Page->Meta->Play(Canvas.get(), 1.0f);
    Canvas->EndScene();
    Pages.push_back(PrintPageOf(*Page, *Drawings.back()));
  }
  return RunPrint(PrintDialog, Title, Pages);
}

}  // namespace ht
