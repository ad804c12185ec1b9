// The recording canvas, its record lists, their replay (directly and converting), paged export and the stream form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/brush.h"
#include "canvas/images.h"
#include "canvas/paged_exporters.h"
#include "canvas/recording/meta_canvas.h"
#include "canvas/testing/canvas_notation.h"
#include "canvas/testing/test_canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"

namespace ht {

// An exporter that writes down what it was handed.
class TListingExporter : public THtPagedExporter {
  HT_DECLARE_CLASS(TListingExporter, THtPagedExporter)

 public:
  TListingExporter() = default;
  void BeginDocument() override { Calls.push_back("begin"); }
  void EndDocument() override { Calls.push_back("end"); }
  // The base call comes first because it moves Page() on, and the return value depends on it. With
  // StopAfter = 1 the first sheet gives Page() = 0, and 0 + 1 < 1 is false, so the export ends
  // after that sheet. The negative default lets it run through. The log takes the page number from
  // the list, not from the exporter's own counter.
  Boolean RenderPage(THtMetaList* AMeta, Integer W, Integer H) override {
    THtPagedExporter::RenderPage(AMeta, W, H);
    Calls.push_back("page " + std::to_string(AMeta->Page) + " " + std::to_string(W) + "x" + std::to_string(H) +
                    " " + std::to_string(AMeta->Count()));
    Sheets.push_back(AMeta);
    return StopAfter < 0 || Page() + 1 < StopAfter;
  }
  void SavetoStream(TStream& S) override { S.WriteByte('P'); }

  std::vector<std::string> Calls;
  std::vector<THtMetaList*> Sheets;
  Integer StopAfter = -1;
};
HT_DEFINE_CLASS(TListingExporter)

namespace {

// CreateCanvas hands back the base type, so ownership is released and taken up again under the
// derived type. The static cast holds because the canvas was created from THtMetaCanvas's own
// class reference.
std::unique_ptr<THtMetaCanvas> NewMeta() {
  RegisterTestCanvas();
  std::unique_ptr<THtCanvas> c = THtMetaCanvas::ClassRef()->CreateCanvas();
  return std::unique_ptr<THtMetaCanvas>(static_cast<THtMetaCanvas*>(c.release()));
}

// The scene is set up directly instead of through BeginScene and the log is emptied afterwards, so
// the lines compared later come from the replay alone. Convert picks the second test class, which
// makes the replay turn recorded pens and brushes into that class's own.
std::unique_ptr<THtTestCanvas> Target(bool Convert = false) {
  std::unique_ptr<THtCanvas> c =
      (Convert ? THtConvertingTestCanvas::ClassRef() : THtTestCanvas::ClassRef())->CreateCanvas();
  auto* t = static_cast<THtTestCanvas*>(c.release());
  t->Scene.Init(TRect{-1048576, -1048576, 1048576, 1048576}, nullptr);
  t->Log().Clear();
  return std::unique_ptr<THtTestCanvas>(t);
}

std::vector<std::string> Lines(const THtTestCanvas& c) {
  std::vector<std::string> L;
  for (const String& s : c.Log().Lines()) L.push_back(Utf16ToUtf8(s));
  return L;
}

// A new target for each replay keeps the logs apart, so one list can be played several times and
// the results compared.
std::vector<std::string> Played(THtMetaList& List, bool Convert = false, Single Opacity = 1) {
  auto t = Target(Convert);
  List.Play(t.get(), Opacity);
  return Lines(*t);
}

THtCanvasScene Scene(const TRect& R, Single Scale = 1) {
  THtCanvasScene S;
  S.Init(R, nullptr);
  S.Scale = Scale;
  return S;
}

// The scene starts at 0,0 with scale 1, so recording adds no matrix records of its own and the
// replay can match the direct calls line by line. Between BeginScene and EndScene stand 20 calls.
const char* const kScript = R"(BeginScene scene(0,0,800,600)
SaveState
MatrixTransform matrix(2,0,0,2,5,5) 1
IntersectClip 0,0,400,300
IntersectClip path("M0 0L10 0L10 10Z")
DrawPath pen(#ff0000ff,1.5,Style=hpsDash) path("M0 0L100 50")
FillPath brush(#80ff0000) path("M0 0L10 0L10 10Z",FillModeWinding=1)
FillPath brush(#00000000,Kind=hbGradient,GradientRect=0,0,10,10,FillRect=0,0,10,10,GradientColors=[#ff000000;#ffffffff],GradientPositions=[0;1]) path("M0 0L10 0L10 10Z")
DrawLine pen(#ff00ff00,2,Style=hpsDash,Dashes=[2;1]) 0 0 50 50
FillEllipse brush(#ff0000ff) 1 2 3 4
DrawEllipse pen(#ff000000,1) 1 2 3 4
FillRectangle brush(#ff112233) 5 5 10 10
DrawRectangle pen(#ff445566,3) 5 5 10 10
DrawRectangle pen(#ff445566,3,Style=hpsDot) 5 5 10 10
FillRoundRect brush(#ff112233) 0,0,20,20 4 4
RoundRect pen(#ff000000,1) 0,0,20,20 4 4
DrawString "Hello" 10,10,200,30 font("Arial",16,1) style(Color=#ff000000) 1 5
DrawStringEx "Hi" 10,40,200,60 font("Tahoma",12,0) style(Color=#ff000000) [1;2] brush(#ff00ff00) pen(#ff0000ff,1) 1 2
RestoreState
DrawLink 0,0,10,10 "http://x" 0
DrawShadow nil shadow(0,0,10,10,Blur=2,Color=#ff000000)
EndScene
)";

// A replay does not open or close a scene, since Target has prepared one, so these two lines of
// the direct run must go before the logs are compared.
std::vector<std::string> WithoutScene(std::vector<std::string> L) {
  std::erase_if(L, [](const std::string& s) { return s.rfind("BeginScene", 0) == 0 || s == "EndScene"; });
  return L;
}

TEST(RecordedDrawing, ReplayGivesTheDirectCallsOnBothWays) {
  auto Direct = Target();
  THtCanvasScript(*Direct).Run(Utf8ToUtf16(kScript));
  const std::vector<std::string> Expected = WithoutScene(Lines(*Direct));
  // Fixes the number of script calls first: two empty logs would otherwise compare equal and the
  // test would prove nothing.
  ASSERT_EQ(Expected.size(), 20u);
  auto Meta = NewMeta();
  THtCanvasScript(*Meta).Run(Utf8ToUtf16(kScript));
  ASSERT_NE(Meta->Meta(), nullptr);
  EXPECT_EQ(Played(*Meta->Meta()), Expected);
  EXPECT_EQ(Played(*Meta->Meta(), true), Expected);
  // Through the stream: links and shadows are not kept, and the extended text comes back as plain text.
  TBytesStream Stream;
  Meta->Meta()->SavetoStream(Stream);
  // Saving leaves the position at the end of the stream, and loading reads from the current
  // position.
  Stream.SetPosition(0);
  THtMetaList Loaded(true);
  Loaded.LoadfromStream(Stream, THtTestCanvas::ClassRef(), THtTestCanvas::ClassRef()->SharedFontCollection());
  std::vector<std::string> Kept = Expected;
  std::erase_if(Kept, [](const std::string& s) { return s.rfind("DrawLink", 0) == 0 || s.rfind("DrawShadow", 0) == 0; });
  // The spacing list [1;2], the brush and the pen are lost on the way through the stream, while
  // the rectangle, font, style and the two closing numbers stay. The expected line is rewritten to
  // that plain form instead of being removed.
  for (std::string& s : Kept)
    if (s.rfind("DrawStringEx", 0) == 0) s = "DrawString \"Hi\" 10,40,200,60 font(\"Tahoma\",12,0) style(Color=#ff000000) 1 2";
  EXPECT_EQ(Played(Loaded), Kept);
}

// The last two arguments are a start counted from 1 and a length, where -1 takes the whole string.
// Three plain calls leave no record: one with length 0, one with opacity 0 and one whose colour
// has a zero alpha byte. The extended form is recorded even with that transparent colour.
TEST(RecordingCanvas, TextIsRecordedOnlyWhenItShows) {
  auto M = NewMeta();
  M->BeginScene(Scene(TRect{0, 0, 100, 100}));
  THtTextStyle S;
  S.Color = 0xFF000000;
  M->DrawString(u"abc", TRectF{}, nullptr, S, 1, 0);
  THtTextStyle Clear = S;
  Clear.Opacity = 0;
  M->DrawString(u"abc", TRectF{}, nullptr, Clear, 1, -1);
  THtTextStyle Transparent = S;
  Transparent.Color = 0x00FF0000;
  M->DrawString(u"abc", TRectF{}, nullptr, Transparent, 1, -1);
  EXPECT_EQ(M->Meta()->Count(), 0);
  M->DrawStringEx(u"abc", TRectF{}, nullptr, Transparent, {}, nullptr, nullptr, 1, -1);
  // Start 2 and length 5 leave out the leading x and the closing w. The five characters between
  // them include a no-break space, a carriage return and a line feed, and each of these is
  // recorded as an ordinary space, giving " y z ".
  M->DrawString(u"x\u00A0y\rz\nw", TRectF{}, nullptr, S, 2, 5);
  ASSERT_EQ(M->Meta()->Count(), 2);
  EXPECT_EQ(M->Meta()->GetRec(0)->ClassType(), THtMetaTextExRec::ClassRef());
  EXPECT_EQ(Utf16ToUtf8(static_cast<THtMetaTextRec*>(M->Meta()->GetRec(1))->Text), " y z ");
}

// A scene at 0,0 with scale 1 needs no records. Otherwise the scale is recorded first and the move
// second, and the move carries the viewport's corner unscaled: 10 and 20 at scale 2, not 20 and
// 40.
TEST(RecordingCanvas, SceneScaleAndViewportBecomeMatrixRecords) {
  auto M = NewMeta();
  M->BeginScene(Scene(TRect{0, 0, 100, 100}));
  EXPECT_EQ(M->Meta()->Count(), 0);
  auto N = NewMeta();
  N->BeginScene(Scene(TRect{10, 20, 100, 100}, 2));
  ASSERT_EQ(N->Meta()->Count(), 2);
  EXPECT_EQ(static_cast<THtMetaMatrixRec*>(N->Meta()->GetRec(0))->M.m11(), 2);
  EXPECT_EQ(static_cast<THtMetaMatrixRec*>(N->Meta()->GetRec(1))->M.dx(), 10);
  EXPECT_EQ(static_cast<THtMetaMatrixRec*>(N->Meta()->GetRec(1))->M.dy(), 20);
}

// The canvas itself replaces its matrix, but the record replays with the multiply flag set. A
// replay may run under a matrix already on the target, such as the move and scale that DrawImage
// sets for a recorded picture, and a replacing matrix would throw that placement away.
TEST(RecordingCanvas, AReplacingMatrixReplaysAsAMultiplication) {
  auto M = NewMeta();
  M->BeginScene(Scene(TRect{0, 0, 100, 100}));
  THtMatrixData T;
  T.Init(1, 0, 0, 1, 7, 8);
  M->MatrixTransform(T, false);
  EXPECT_EQ(M->CurrentMatrix()->dx(), 7);
  EXPECT_EQ(Played(*M->Meta()), std::vector<std::string>{"MatrixTransform matrix(1,0,0,1,7,8) 1"});
}

TEST(RecordingCanvas, PagingReplacesTheSceneListAndFreesItOnce) {
  auto M = NewMeta();
  M->BeginScene(Scene(TRect{0, 0, 100, 100}));
  M->SaveState();
  ASSERT_TRUE(M->OwnsList());
  // The list made by BeginScene belongs to the canvas, whereas a page's list belongs to its page.
  // OwnsList must therefore turn false here, or the first page's list would be freed by both.
  M->BeginPaging(210, 297, 96);
  EXPECT_FALSE(M->OwnsList());
  EXPECT_EQ(M->Meta(), static_cast<THtPageMeta*>(M->GetPage(0))->Meta.get());
  M->RestoreState();
  M->NewPage(coDefault);
  M->SaveState();
  // The RestoreState after BeginPaging is the one record on the first page. The SaveState made
  // before paging went to the scene's list, and the one after NewPage goes to the second page.
  EXPECT_EQ(static_cast<THtPageMeta*>(M->GetPage(0))->Meta->Count(), 1);
  EXPECT_EQ(static_cast<THtPageMeta*>(M->GetPage(1))->Meta->Page, 1);
  // A list taken away by its user is not freed by the canvas.
  auto N = NewMeta();
  N->BeginScene(Scene(TRect{0, 0, 10, 10}));
  std::unique_ptr<THtMetaList> Taken(N->Meta());
  // Taken now owns the list and is destroyed before N, so N has to let go of the pointer here or
  // it would free the same list again.
  N->SetMeta(nullptr);
}

TEST(RecordingCanvas, TheReferenceClassFollowsTheGlobalsAsTheySwitch) {
  // The class is looked up once per setting of the two globals: every switch, back and forth, must be seen.
  const THtCanvasClass savedRef = HtMetaRefCanvasClass, savedDefault = HtDefaultCanvasClass;
  const THtCanvasClass test = THtTestCanvas::ClassRef(), converting = THtConvertingTestCanvas::ClassRef();
  const THtCanvasClass recording = THtMetaCanvas::ClassRef(), base = THtCanvas::ClassRef();
  // Ref wins unless it is null or the recording class itself; then Default is tried by the same
  // rule, and the plain THtCanvas class is the last resort. A recording canvas that named itself
  // would have no real class to ask for pens. The order of the cases matters, as test, converting,
  // test would expose a result kept from an earlier setting.
  const struct {
    THtCanvasClass Ref, Default, Expected;
  } cases[] = {
      {test, nullptr, test},           {converting, nullptr, converting}, {test, nullptr, test},
      {nullptr, converting, converting}, {recording, test, test},          {recording, recording, base},
      {nullptr, nullptr, base},        {converting, test, converting},    {nullptr, test, test},
  };
  for (const auto& c : cases) {
    HtMetaRefCanvasClass = c.Ref;
    HtDefaultCanvasClass = c.Default;
    EXPECT_EQ(THtMetaCanvas::ClassRef()->RefCanvas(), c.Expected);
    EXPECT_EQ(THtMetaCanvas::ClassRef()->PenClass(), c.Expected->PenClass());
  }
  // The two globals outlive this test, so they are put back for the tests that run later in the
  // same process. The loop uses EXPECT, not ASSERT, so a failed case still reaches these lines.
  HtMetaRefCanvasClass = savedRef;
  HtDefaultCanvasClass = savedDefault;
}

// The number of pages is known only when paging ends, so the mark $$|$# is recorded as it stands
// and EndPaging goes back over the pages' plain text records. With three pages "$$|$# / $$|$#"
// becomes "3 / 3", so repeated marks in one text are replaced too.
TEST(RecordingCanvas, EndPagingWritesThePageCount) {
  auto M = NewMeta();
  M->BeginPaging(210, 297, 96);
  THtTextStyle S;
  S.Color = 0xFF000000;
  M->DrawString(u"Page 1 of $$|$#", TRectF{}, nullptr, S, 1, -1);
  M->NewPage(coDefault);
  M->DrawString(u"$$|$# / $$|$#", TRectF{}, nullptr, S, 1, -1);
  M->DrawStringEx(u"of $$|$#", TRectF{}, nullptr, S, {}, nullptr, nullptr, 1, -1);
  M->NewPage(coDefault);
  M->EndPaging();
  auto Text = [&](Integer Page, Integer Rec) {
    return Utf16ToUtf8(static_cast<THtMetaTextRec*>(static_cast<THtPageMeta*>(M->GetPage(Page))->Meta->GetRec(Rec))->Text);
  };
  EXPECT_EQ(Text(0, 0), "Page 1 of 3");
  EXPECT_EQ(Text(1, 0), "3 / 3");
  EXPECT_EQ(Text(1, 1), "of $$|$#");  // extended text records keep it
}

// Three pages of 1, 2 and 3 records.
std::unique_ptr<THtMetaCanvas> ThreePages() {
  auto M = NewMeta();
  M->BeginPaging(210, 297, 96);
  for (int p = 0; p < 3; ++p) {
    // BeginPaging has already made the first page, so NewPage is called just for the second and
    // third. The differing record counts let the export log show which page was handed over.
    if (p) M->NewPage(coDefault);
    for (int r = 0; r <= p; ++r) M->SaveState();
  }
  return M;
}

TEST(PagedExport, PagesInPrintOrder) {
  // An empty Order stands for the pages in their own sequence, and -1 in Disabled or StopAfter
  // switches that setting off. The page size comes from 210 x 297 millimetres at 96 dots per inch:
  // 210 * 96 / 25.4 = 793.7, rounded to 794, and 297 * 96 / 25.4 = 1122.5, rounded to 1123.
  // EndDocument is expected even when the exporter stops early.
  struct Case {
    std::vector<Integer> Order;
    Integer Disabled;
    Integer StopAfter;
    std::vector<std::string> Calls;
  } const Cases[] = {
      {{}, -1, -1, {"begin", "page 0 794x1123 1", "page 1 794x1123 2", "page 2 794x1123 3", "end"}},
      {{2, 0}, -1, -1, {"begin", "page 2 794x1123 3", "page 0 794x1123 1", "end"}},
      {{1, 1, 7, -1}, -1, -1, {"begin", "page 1 794x1123 2", "page 1 794x1123 2", "end"}},  // invalid skipped
      {{}, 1, -1, {"begin", "page 0 794x1123 1", "page 2 794x1123 3", "end"}},
      {{}, -1, 1, {"begin", "page 0 794x1123 1", "end"}},
  };
  for (const Case& K : Cases) {
    // Each case gets its own canvas, since the print order and the disabled page would otherwise
    // carry over into the next case.
    auto M = ThreePages();
    M->PrintOrder = K.Order;
    if (K.Disabled >= 0) M->GetPage(K.Disabled)->Disabled = true;
    TListingExporter E;
    E.StopAfter = K.StopAfter;
    M->ExportTo(E);
    EXPECT_EQ(E.Calls, K.Calls);
  }
}

TEST(PagedExport, SeveralPagesToASheet) {
  auto M = NewMeta();
  M->BeginPaging(210, 297, 96);  // 794 x 1123
  for (int p = 1; p < 5; ++p) M->NewPage(coDefault);
  M->SetMultipageOrientation(coPortrait);
  M->SetHPages(2);
  M->SetVPages(2);
  TListingExporter E;
  M->ExportTo(E);
  // Five pages at 2 x 2 need two sheets. A cell takes three records, so the full sheet has 4 * 3 =
  // 12 and the second, with one page, has 3. The sheets' lists both carry page number 0.
  ASSERT_EQ(E.Calls, (std::vector<std::string>{"begin", "page 0 794x1123 12", "page 0 794x1123 3", "end"}));
  const THtMetaList& Sheet = *M->Multipages()[0];
  const std::pair<Single, Single> Offsets[] = {{0, 0}, {397, 0}, {0, 561.5f}, {397, 561.5f}};
  for (int c = 0; c < 4; ++c) {
    // The matrix is the second of a cell's three records, hence index c * 3 + 1. Half the scale
    // puts the second column at 794 / 2 = 397 and the second row at 1123 / 2 = 561.5.
    auto* Mat = static_cast<THtMetaMatrixRec*>(Sheet.GetRec(c * 3 + 1));
    EXPECT_EQ(Mat->M.m11(), 0.5f);
    EXPECT_EQ(Mat->M.dx(), Offsets[c].first) << c;
    EXPECT_EQ(Mat->M.dy(), Offsets[c].second) << c;
  }
  // One across, two down: the second page of each sheet half way down.
  M->SetHPages(1);
  M->SetVPages(2);
  TListingExporter E2;
  M->ExportTo(E2);
  EXPECT_EQ(static_cast<THtMetaMatrixRec*>(M->Multipages()[0]->GetRec(4))->M.dy(), 561.5f);
  // Three across: scaled so that three fit side by side.
  M->SetHPages(3);
  M->SetVPages(1);
  TListingExporter E3;
  M->ExportTo(E3);
  const THtMatrixData& Third = static_cast<THtMetaMatrixRec*>(M->Multipages()[0]->GetRec(7))->M;
  // Index 7 is the third cell's matrix, 2 * 3 + 1. Its right edge must stay within the sheet's 794
  // pixels, and the second cell must end before the third begins. The extra 0.01 allows for single
  // precision rounding.
  EXPECT_LE(Third.dx() + 794 * Third.m11(), 794.01f);
  EXPECT_LE(static_cast<THtMetaMatrixRec*>(M->Multipages()[0]->GetRec(4))->M.dx() + 794 * Third.m11(), Third.dx() + 0.01f);
}

TEST(RecordedPages, AsImageAndAddPages) {
  THtPageMeta A4(210, 297, 1, 96);
  std::unique_ptr<THtImage> I = A4.AsImage(0, 0);
  EXPECT_EQ(I->Width, 794);
  EXPECT_EQ(I->Height, 1123);
  EXPECT_TRUE(I->HasMeta && I->MetaRef && I->Loaded);
  // The image points at the page's own list and does not copy it, so the page has to outlive the
  // image. A4 is declared first and is therefore destroyed last.
  EXPECT_EQ(I->Meta, A4.Meta.get());
  EXPECT_EQ(I->ClassType(), THtImage::ClassRef());

  auto Three = ThreePages();
  auto Two = NewMeta();
  Two->BeginPaging(210, 297, 96);
  Two->NewPage(coDefault);
  Three->AddPages(*Two);
  EXPECT_EQ(Three->PageCount(), 5);
  EXPECT_EQ(Two->PageCount(), 0);
  // Pages are moved, not copied, which leaves the source canvas empty. They also keep the number
  // they had there: the fifth page here was the second of its own canvas and still says 2.
  EXPECT_EQ(Three->GetPage(4)->Number, 2);

  // A page of another class stops the move before anything moved.
  struct TMixedPages : THtMetaCanvas {
    void AddPlainPage() { fPages.push_back(std::make_unique<THtPage>(210, 297, 2, 96)); }
  } Mixed;
  Mixed.BeginPaging(210, 297, 96);
  Mixed.AddPlainPage();
  // The first page of Mixed could be moved and the second could not. The counts checked next, 5
  // and 2, show that the classes are tested for the whole set before the first page changes hands.
  EXPECT_THROW(Three->AddPages(Mixed), EInvalidCast);
  EXPECT_EQ(Three->PageCount(), 5);
  EXPECT_EQ(Mixed.PageCount(), 2);
}

TEST(PagedExporters, Registry) {
  EXPECT_EQ(THtPagedExporter::FindExporter(u"LISTING"), nullptr);
  auto M = ThreePages();
  TBytesStream Out;
  // Whether a PDF exporter is registered depends on what else is linked into the program, so the
  // error is checked just when there is none.
  if (!THtPagedExporter::FindExporter(u"PDF")) {
    try {
      M->SavetoPDFStream(Out);
      FAIL();
    } catch (const Exception& E) {
      EXPECT_EQ(Utf16ToUtf8(E.Message()), "PDF exporter not registered");
    }
  }
  THtPagedExporter::RegisterExporter(u"LISTING", THtPagedExporter::ClassRef());
  // A second registration under the same name replaces the first. The lookup is case-sensitive, so
  // "listing" finds nothing.
  THtPagedExporter::RegisterExporter(u"LISTING", TListingExporter::ClassRef());
  EXPECT_EQ(THtPagedExporter::FindExporter(u"LISTING"), TListingExporter::ClassRef());
  EXPECT_EQ(THtPagedExporter::FindExporter(u"listing"), nullptr);
  TListingExporter E;
  // The counter starts at -1 so that the first RenderPage makes it 0. The base version accepts a
  // null list, and the page size it reports is that of the latest call, here the turned page.
  EXPECT_EQ(E.Page(), -1);
  E.THtPagedExporter::RenderPage(nullptr, 794, 1123);
  E.THtPagedExporter::RenderPage(nullptr, 1123, 794);
  EXPECT_EQ(E.Page(), 1);
  EXPECT_EQ(E.PageWidthPixels(), 1123.0f);
  EXPECT_EQ(E.PageHeightPixels(), 794.0f);
}

TEST(Replay, OpacityScalesColoursForTheDrawOnly) {
  THtMetaList L(true);
  THtBrush Brush(0xFF102030);
  THtCustomPath Path;
  Path.AddRectangle(0, 0, 10, 10);
  auto* Rec = L.Add(std::make_unique<THtMetaPathRec>(&Path, &Brush, nullptr, true));
  THtPen Dashed(0xFF000000, 2);
  Dashed.SetDashes({4, 2});
  L.Add(std::make_unique<THtMetaLineRec>(&Dashed, 0, 0, 5, 5));
  L.Add(std::make_unique<THtMetaRectRec>(0, 0, 5, 5, &Brush, nullptr));
  const auto Half = Played(L, false, 0.5f);
  ASSERT_EQ(Half.size(), 3u);
  EXPECT_EQ(Half[0].rfind("FillPath brush(#80102030)", 0), 0u) << Half[0];  // 127.5 to even
  // SetDashes takes lengths in drawing units and keeps them as multiples of the pen's width: 4 and
  // 2 at width 2 become 2 and 1.
  EXPECT_EQ(Half[1], "DrawLine pen(#80000000,2,Dashes=[2;1]) 0 0 5 5");
  EXPECT_EQ(Half[2], "FillRectangle brush(#80102030) 0 0 5 5");
  EXPECT_EQ(Rec->Brush->Color(), 0xFF102030u);  // set back
  // Playing the same list again at full opacity shows that the earlier half opacity did not stay
  // in the record. Without the resetting, repeated replays would fade further.
  EXPECT_EQ(Played(L, false, 1)[0].rfind("FillPath brush(#ff102030)", 0), 0u);
  EXPECT_EQ(Played(L, true, 0.5f), Half);  // the converting way scales solid fills too
}

TEST(Replay, ConvertedPensShareTheRecordedDashes) {
  // The list is held by pointer so that it can be freed while the target still exists. The log was
  // written as text during Play, so the dashes still appear in the expected line after the pattern
  // is gone.
  auto L = std::make_unique<THtMetaList>(true);
  THtPen Dotted(0xFF000000, 1);
  Dotted.SetStyle(hpsDot);
  Dotted.SetDashes({1, 1});
  L->Add(std::make_unique<THtMetaRectRec>(0, 0, 5, 5, nullptr, &Dotted));
  auto t = Target(true);
  L->Play(t.get(), 1);
  THtPen* Shared = t->GetPen(0, 1);
  L.reset();  // the record's pen is gone; the shared pen must not hold a dangling pattern
  Shared->Dashes = nullptr;
  EXPECT_EQ(Lines(*t), std::vector<std::string>{"DrawRectangle pen(#ff000000,1,Style=hpsDot,Dashes=[1;1]) 0 0 5 5"});
}

TEST(Replay, ExtendedTextKeepsSolidStrokesAsValuesAndDashedOnesAsClones) {
  THtPen Solid(0xFF0000FF, 2);
  THtPen Dashed(0xFF0000FF, 2);
  Dashed.SetStyle(hpsDash);
  THtMetaTextExRec A(u"a", TRectF{}, nullptr, THtTextStyle(), {}, nullptr, &Solid);
  THtMetaTextExRec B(u"a", TRectF{}, nullptr, THtTextStyle(), {}, nullptr, &Dashed);
  // HasStroke is needed because Stroke is null both without a pen and with a solid one. A solid
  // pen is fully described by its colour and width, while a dashed one needs the whole pen object.
  EXPECT_TRUE(A.HasStroke);
  EXPECT_EQ(A.Stroke, nullptr);
  EXPECT_EQ(A.StrokeColor, 0xFF0000FFu);
  EXPECT_EQ(A.StrokeWidth, 2);
  ASSERT_NE(B.Stroke, nullptr);
  EXPECT_EQ(B.Stroke->Style(), hpsDash);
}

TEST(Replay, RadialGradientsKeepTheirStopsOnAnotherClass) {
  THtMatrixData Id;
  THtBrush Radial(1, 2, 3, 4, 5, 6, 7, Id);
  Radial.SetGradientColors({0, 1}, {0xFF000000, 0xFFFFFFFF});
  auto t = Target(true);
  // The brush comes back as a raw pointer that the caller owns. The target's brush class differs
  // from that of the recorded brush, so a new one is built, and its kind, stops and radius have to
  // be carried across.
  std::unique_ptr<THtBrush> B(MakeCanvasBrush(Radial, *t, 1));
  EXPECT_EQ(B->ClassType(), THtConvertingTestBrush::ClassRef());
  EXPECT_EQ(B->Kind, hbRadial);
  EXPECT_EQ(B->GradientColors, Radial.GradientColors);
  EXPECT_EQ(B->Radius, 7);
}

const THtBytes kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H',
                       'D',  'R', 0,   0,   1,    0,    0,    0,    0, 64};

TEST(Replay, UnifiedImagesDecodeTheirBytesOnAnyCanvas) {
  std::unique_ptr<THtImage> I = THtTestImage::ClassRef()->CreateFromBytes(kPng);
  THtMetaList L(true);
  L.Add(std::make_unique<THtMetaImageRec>(I.get(), TRectF{0, 0, 256, 64}, TRectF{0, 0, 10, 10}, 1));
  L.Add(std::make_unique<THtMetaFillImageRec>(TRectF{0, 0, 10, 10}, I.get(), 0, 0, nullptr, 1, 0));
  // Unify must run while the image still exists; from then on the records work from their own copy
  // of its bytes. Both replays happen after the image is gone, so the pictures in the log can only
  // come from those bytes.
  L.Unify();
  I.reset();  // a unified list refers to no image
  const auto Direct = Played(L);
  EXPECT_EQ(Direct, (std::vector<std::string>{"DrawImage image(256,64,Loaded=1,Kind=4) 0,0,10,10 1",
                                              "FillImage 0,0,10,10 image(256,64,Loaded=1,Kind=4) 0 0 nil 1 0"}));
  EXPECT_EQ(Played(L, true), Direct);
}

TEST(Replay, RecordedPicturesReplayInDrawImage) {
  THtPageMeta Page(10, 10, 1, 96);
  Page.Meta->Add(std::make_unique<THtMetaStateRec>(true));
  std::unique_ptr<THtImage> I = Page.AsImage(0, 96);  // 38 x 38
  auto t = Target();
  // BaseBodies lets the base class carry out DrawImage, so the log shows its single steps. The
  // picture is 10 mm at 96 dots per inch, 37.8 rounded to 38 pixels, and the target is 81 - 5 = 76
  // wide, hence the scale of 2. The page's SaveState has no partner, yet the log ends with a
  // single RestoreState.
  t->BaseBodies = true;
  t->DrawImage(I.get(), TRectF{5, 5, 81, 81}, 1);
  EXPECT_EQ(Lines(*t), (std::vector<std::string>{"SaveState", "IntersectClip 5,5,81,81",
                                                 "MatrixTransform matrix(1,0,0,1,5,5) 1",
                                                 "MatrixTransform matrix(2,0,0,2,0,0) 1", "SaveState",
                                                 "RestoreState"}));
}

TEST(Replay, APictureThatDrawsItselfStops) {
  THtPageMeta Page(10, 10, 1, 96);
  std::unique_ptr<THtImage> I = Page.AsImage(0, 96);
  // The image shares the page's list, so a record added after AsImage becomes part of the picture
  // and the picture now contains itself. The test passes if DrawImage returns at all and leaves no
  // saved state behind, which an index of -1 shows. Logging is off meanwhile, as the nested steps
  // are of no interest.
  Page.Meta->Add(std::make_unique<THtMetaImageRec>(I.get(), TRectF{}, TRectF{0, 0, 38, 38}, 1));
  auto t = Target();
  t->BaseBodies = true;
  t->Log().Enabled = false;
  t->DrawImage(I.get(), TRectF{0, 0, 38, 38}, 1);
  t->Log().Enabled = true;
  EXPECT_EQ(t->StateStackIndex(), -1);
}

// ---- The stream form --------------------------------------------------------------------------------------------

std::vector<Byte> Saved(const THtMetaList& L) {
  TBytesStream S;
  L.SavetoStream(S);
  return S.Bytes();
}

TEST(MetaStream, TextBytes) {
  THtMetaList L(true);
  THtFont* F = THtTestCanvas::ClassRef()->SharedFontCollection()->GetFont(u"Arial", 16, {});
  L.Add(std::make_unique<THtMetaTextRec>(u"abc", TRectF{}, F, THtTextStyle()));
  const std::vector<Byte> B = Saved(L);
  const std::vector<Byte> Head = {1, 0, 0, 0, 1, 0, 3, 0, 0, 0, 0x61, 0, 0x62, 0, 0x63, 0};
  // ASSERT stops the test here if the output is too short, because the next line reads 16 bytes
  // from its start.
  ASSERT_GE(B.size(), Head.size());
  EXPECT_EQ(std::vector<Byte>(B.begin(), B.begin() + 16), Head);
  // The text style's padding and the place of the font features are zeros.
  const size_t Style = B.size() - 64;
  for (size_t At : {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 27, 41, 42, 43, 57, 63}) EXPECT_EQ(B[Style + At], 0) << At;
}

std::unique_ptr<THtMetaList> Load(const std::vector<Byte>& Bytes, THtFontCollection* Fonts = nullptr) {
  TBytesStream S(Bytes);
  auto L = std::make_unique<THtMetaList>(true);
  L->LoadfromStream(S, THtTestCanvas::ClassRef(), Fonts);
  return L;
}

TEST(MetaStream, TagsCountsAndSkipping) {
  THtMetaList L(true);
  L.Add(std::make_unique<THtMetaLinkRec>(TRectF{}, u"x", false));
  THtShadowProps P;
  L.Add(std::make_unique<THtMetaShadowRec>(nullptr, P));
  // Neither kind of record is kept, but both are still counted: four bytes for the count and a
  // two-byte zero tag for each. The loader passes over such tags, so a count of two gives an empty
  // list.
  EXPECT_EQ(Saved(L), (std::vector<Byte>{2, 0, 0, 0, 0, 0, 0, 0}));
  TBytesStream S(Saved(L));
  THtMetaList Back(true);
  Back.LoadfromStream(S, THtTestCanvas::ClassRef(), nullptr);
  EXPECT_EQ(Back.Count(), 0);
  // A count of zero and a negative count, here -1, both load as an empty list without an error,
  // even when more bytes follow.
  for (const std::vector<Byte>& Empty : {std::vector<Byte>{0, 0, 0, 0}, std::vector<Byte>{0xFF, 0xFF, 0xFF, 0xFF, 6, 0, 1}}) {
    TBytesStream E(Empty);
    THtMetaList None(true);
    None.LoadfromStream(E, THtTestCanvas::ClassRef(), nullptr);
    EXPECT_EQ(None.Count(), 0);
  }
  // Tag 12 yields no record and has no data of its own, so reading goes on directly behind it. The
  // state record that follows is found, and the list holds one record although two were announced.
  TBytesStream Twelve(std::vector<Byte>{2, 0, 0, 0, 12, 0, 6, 0, 1});
  THtMetaList One(true);
  One.LoadfromStream(Twelve, THtTestCanvas::ClassRef(), nullptr);
  ASSERT_EQ(One.Count(), 1);
  EXPECT_TRUE(static_cast<THtMetaStateRec*>(One.GetRec(0))->Save);
}

TEST(MetaStream, DamagedStreamsRaise) {
  const std::vector<std::vector<Byte>> Cases = {
      {1, 0, 0, 0},                                   // a record announced, none there
      {0xFF, 0xFF, 0xFF, 0x7F, 6, 0, 1},              // two thousand million records announced
      {1, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF},     // a string longer than the stream
      {1, 0, 0, 0, 4, 0},                             // an image record cut short
      {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // text without a font collection
  };
  // Counts and lengths come from the stream and may be far larger than what follows. The error has
  // to be EReadError in each case, so a huge count must not end in a failed allocation instead.
  for (size_t i = 0; i < Cases.size(); ++i) EXPECT_THROW(Load(Cases[i]), EReadError) << i;
}

TEST(MetaStream, RecordsWithoutTheirPenDrawNothingAndWriteABlackOne) {
  THtMetaList L(true);
  L.Add(std::make_unique<THtMetaLineRec>(nullptr, 0, 0, 5, 5));
  L.Add(std::make_unique<THtMetaEllipseRec>(0, 0, 5, 5, nullptr, nullptr));
  THtCustomPath Path;
  Path.AddRectangle(0, 0, 5, 5);
  L.Add(std::make_unique<THtMetaPathRec>(&Path, nullptr, nullptr, false));
  // A missing pen makes the direct replay draw nothing, while the stream form writes a black pen
  // of width 1 in its place. These three records therefore do show after a round trip.
  EXPECT_TRUE(Played(L).empty());
  std::unique_ptr<THtMetaList> Back = Load(Saved(L));
  EXPECT_EQ(Played(*Back), (std::vector<std::string>{"DrawLine pen(#ff000000,1) 0 0 5 5",
                                                      "DrawEllipse pen(#ff000000,1) 0 0 5 5",
                                                      "DrawPath pen(#ff000000,1) path(\"M0 0h5 v5 h-5 z\")"}));
}

TEST(MetaStream, RectanglesAndPensComeBackAsWritten) {
  THtMetaList L(true);
  THtPen Pen(0xFF000000, 4);
  Pen.SetStyle(hpsDash);
  Pen.SetDashes({8, 4});  // stored as 2, 1
  L.Add(std::make_unique<THtMetaRectRec>(1, 2, 3, 4, nullptr, &Pen));
  THtBrush Brush(0xFF00FF00);
  auto* Round = L.Add(std::make_unique<THtMetaRectRec>(1, 2, 3, 4, &Brush, nullptr));
  Round->Rx = 5;
  Round->Ry = 6;
  Round->Rounded = true;
  std::unique_ptr<THtMetaList> Back = Load(Saved(L));
  // Comparing the two replays covers the drawing itself; the checks that follow look at fields
  // directly, to catch values that went wrong in storage.
  EXPECT_EQ(Played(*Back), Played(L));
  ASSERT_EQ(Back->Count(), 2);
  auto* Outline = static_cast<THtMetaRectRec*>(Back->GetRec(0));
  EXPECT_TRUE(Outline->Stroke);
  EXPECT_FALSE(Outline->Fill);
  // The lengths 8 and 4 at width 4 are held as 2 and 1. Passing them through SetDashes again on
  // loading would give 0.5 and 0.25.
  EXPECT_EQ(Outline->Pen->DashValues(), (TSingleArray{2, 1}));  // not divided by the width a second time
  auto* R = static_cast<THtMetaRectRec*>(Back->GetRec(1));
  EXPECT_TRUE(R->Rounded);
  EXPECT_EQ(R->Rx, 5);
  EXPECT_EQ(R->Ry, 6);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// A drawing's pattern hands an image brush to the recording canvas; the picture is its document's, which goes
// before the recording is played (an SVG picture's nested document): the record keeps no pointer to it.
TEST(RecordingCanvas, AnImageBrushIsRecordedWithoutItsPicture) {
  auto M = NewMeta();
  M->BeginScene(Scene(TRect{0, 0, 100, 100}));
  std::unique_ptr<THtImage> picture = THtTestImage::ClassRef()->CreateImage();
  std::unique_ptr<THtBrush> brush = THtTestCanvas::ClassRef()->BrushClass()->Create(0);
  brush->Kind = hbImage;
  brush->Image = picture.get();
  M->FillRectangle(brush.get(), 0, 0, 10, 10);
  // The picture is destroyed between recording and replay, so a pointer kept in the record would
  // be read here after its object is gone.
  picture.reset();
  auto T = Target();
  M->Meta()->Play(T.get(), 1);
  const std::vector<std::string> lines = Lines(*T);
  // An empty log would let the loop below pass without checking anything, so the replay must have
  // drawn something first.
  ASSERT_FALSE(lines.empty());
  for (const std::string& l : lines) EXPECT_EQ(l.find("Image="), std::string::npos) << l;
}

}  // namespace
}  // namespace ht
