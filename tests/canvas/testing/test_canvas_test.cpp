/*
 * Tests a canvas that writes the calls made on it to a text log, and a script reader that turns
 * such text back into calls. Replay joins the two: it runs a script on a fresh canvas and returns
 * what was logged, so both directions are checked by comparing strings. The log and the
 * class-level flags outlive a single canvas, so the tests clear the one and put the other back.
 * The last tests feed the reader a log it produced, then faulty lines, then loosely written ones.
 */
#include "canvas/testing/test_canvas.h"

#include <gtest/gtest.h>

#include <string>

#include "canvas/testing/canvas_notation.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// Ownership moves through release() into a pointer of the derived type, so that tests can reach
// Log() without a cast. Since canvases share the log, making a second one here also wipes what the
// first has written.
std::unique_ptr<THtTestCanvas> NewCanvas() {
  std::unique_ptr<THtCanvas> c = THtTestCanvas::ClassRef()->CreateCanvas();
  static_cast<THtTestCanvas&>(*c).Log().Clear();  // the log is the process's: start from nothing
  return std::unique_ptr<THtTestCanvas>(static_cast<THtTestCanvas*>(c.release()));
}

std::string LogOf(const THtTestCanvas& c) { return Utf16ToUtf8(c.Log().Text()); }

// Runs a script on a new test canvas and gives its log.
std::string Replay(const std::string& script) {
  auto c = NewCanvas();
  THtCanvasScript s(*c);
  s.Run(Utf8ToUtf16(script));
  return LogOf(*c);
}

// At size 16 a Latin character counts 8, half the size, and a CJK one the full 16: two ideographs
// and an "x" give 16 + 16 + 8 = 40. U+2FFF lies just outside the wide ranges, hence 4 * 16 + 8 =
// 72 in its row.
TEST(TestCanvas, MeasuresWithoutFonts) {
  const THtCanvasClass cls = THtTestCanvas::ClassRef();
  THtFont* f = cls->SharedFontCollection()->GetFont(u"Arial", 16, {});
  THtTextStyle spaced;
  spaced.LetterSpacing = 1;
  spaced.WordSpacing = 3;
  // First counts from 1 and a Length of -1 means up to the end; a range running past the text is
  // cut, and one starting after it measures 0. In the spaced row six characters give 48, letter
  // spacing adds 6 * 1 and the three blanks add 3 * 3.
  struct {
    const char16_t* Text;
    Integer First, Length;
    const THtTextStyle* Style;
    Single Width;
  } cases[] = {
      {u"abc", 1, 3, &DefaultTextStyle(), 24},
      {u"abc", 2, -1, &DefaultTextStyle(), 16},
      {u"abc", 0, 2, &DefaultTextStyle(), 16},  // below 1 counts as 1
      {u"abc", 3, 9, &DefaultTextStyle(), 8},
      {u"abc", 4, 1, &DefaultTextStyle(), 0},
      {u"\u4E2D\u6587x", 1, -1, &DefaultTextStyle(), 40},
      {u"\u3000\u30FF\uF900\uFAFF\u2FFF", 1, -1, &DefaultTextStyle(), 72},
      {u"a b  c", 1, -1, &spaced, 48 + 6 + 9},
      {u"\U0001F600", 1, -1, &DefaultTextStyle(), 16},  // two code units
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(cls->MeasureString(c.Text, f, *c.Style, 2.5f, c.First, c.Length), c.Width)
        << Utf16ToUtf8(c.Text);
  // Without a font the characters have no width of their own, but letter spacing still counts: 3 *
  // 1.
  EXPECT_EQ(cls->MeasureString(u"abc", nullptr, spaced, 1, 1, -1), 3);
}

TEST(TestCanvas, ClassLevelAnswers) {
  const auto* cls = THtTestCanvas::ClassRef();
  EXPECT_EQ(cls->GetFlags().Raw(), 7u);
  cls->SetFlags(THtCanvasFlags{hcfSupportsSimpleLayouts, hcfFullRepaint});
  // 48 is 16 + 32, the two flags just set; the earlier 7 is gone, so SetFlags replaces the set and
  // does not add to it.
  EXPECT_EQ(cls->GetFlags().Raw(), 48u);
  // The flags belong to the class, so without this line later tests in the process would see the
  // changed set.
  cls->SetFlags(THtCanvasFlags::FromRaw(7));
  TStringList fonts;
  cls->GetFonts(fonts);
  EXPECT_EQ(Utf16ToUtf8(fonts.CommaText()), "Arial,\"Courier New\",\"Times New Roman\",\"Segoe UI\",Tahoma");
  EXPECT_EQ(cls->FontClass(), THtTestFont::ClassRef());
  EXPECT_EQ(cls->ImageClass(), THtTestImage::ClassRef());
  auto c = NewCanvas();
  EXPECT_EQ(c->FontCollection(), cls->SharedFontCollection());
  // The default class is global and may already be set when this test runs. Registration must keep
  // an existing default and fill in only an empty one, so the expectation depends on the value
  // saved here.
  const THtCanvasClass before = HtDefaultCanvasClass;
  RegisterTestCanvas();
  EXPECT_EQ(HtDefaultCanvasClass, before ? before : static_cast<THtCanvasClass>(cls));
}

TEST(TestCanvas, LogNotation) {
  auto c = NewCanvas();
  THtCustomPath path;
  // Absolute H and V come back in the log as relative h and v, so the text differs from this one
  // though the shape is the same.
  path.Parse(u"M0 0 H10 V5 Z");
  path.SetFillModeWinding(true);
  THtPen pen(0xFF102030, 1.5f);
  pen.SetStyle(hpsDot);
  pen.SetLineCap(lcRound);
  // Dashes are logged in units of the pen width: 3 / 1.5 = 2 and 1.5 / 1.5 = 1.
  pen.SetDashes({3, 1.5f});
  pen.Mode = ldmXOR;
  // The angle of -90 is logged as 270, its equivalent within one full turn.
  auto brush = THtBrush::ClassRef()->CreateGradient(TRectF{0, 0, 10, 10}, 0, 0, -90, TRectF{0, 0, 5, 5});
  // The last position is .5, so the brush gains a closing stop: the log shows the second colour
  // again at position 1.
  brush->SetGradientColors({0, .5f}, {0xFF000000, 0xFFFFFFFF});
  // The size is logged with two decimals, 13.33, and the font style as a number: bold and
  // underline make 5.
  THtFont* font = c->FontCollection()->GetFont(u"Times New Roman", 13.3333f, {hfsBold, hfsUnderline});
  THtTextStyle style;
  // Only fields that differ from their defaults are logged, in the notation's own order and not in
  // the order of these assignments.
  style.Color = 0x80FF0000;
  style.Opacity = 0.25f;
  style.Overflow = toEllipsis;
  style.FontFeatures = u"\"liga\"";
  THtTestImage image;
  image.Width = 3;
  image.Height = 4;
  image.URL = u"a\\b";
  THtShadowProps shadow;
  shadow.R = TRectF{1, 2, 3, 4};
  shadow.Blur = 2;
  shadow.Opacity = 128;
  shadow.HasBackground = true;
  THtCanvasScene scene;
  scene.Init(TRect{0, 0, 640, 480}, nullptr);
  scene.AddUpdateRect(TRect{10, 10, 20, 20});
  scene.Scale = 1.5f;
  scene.EditorMode = true;
  THtTestBitmap bitmap(8, 9, true);
  scene.Bitmap = &bitmap;

  c->BeginScene(scene);
  c->DrawPath(&pen, &path);
  c->FillPath(brush.get(), nullptr);
  c->DrawString(u"a\"b\\c\u0001\u00E9\n", TRectF{0, 0.5f, -0.25f, 13.3333f}, font, style, 2, -1);
  c->DrawStringEx(u"x", TRectF{}, nullptr, THtTextStyle(), {}, nullptr, nullptr, 1, 1);
  c->DrawImage(&image, TRectF{0, 0, 3, 4}, 0.5f);
  c->DrawShadow(nullptr, shadow);
  c->DrawBitmap(&bitmap, TRectF{0, 0, 8, 9}, TRect{0, 0, 8, 9}, 1);
  c->IntersectClip(&path);
  c->SetSmoothingMode(true);
  c->DrawLink(TRectF{0, 0, 1, 1}, u"#top", true);
  c->BeginLink(u"http://x", u"");
  c->EndLink();
  c->FillImage(TRectF{0, 0, 1, 1}, nullptr, 0, 0, nullptr, 1, 0);
  c->BlurRect(TRectF{0, 0, 1, 1}, nullptr, 2);
  c->RestoreState();
  c->EndScene();
  const std::string expected =
      "CreateBitmap 8 9 1\n"  // test bitmaps log their making too
      "BeginScene scene(0,0,640,480,UpdateRects=[10,10,20,20],Scale=1.5,Bitmap=bitmap(8,9),EditorMode=1)\n"
      "DrawPath pen(#ff102030,1.5,Style=hpsDot,LineCap=lcRound,Mode=ldmXOR,Dashes=[2;1]) "
      "path(\"M0 0h10 v5 z\",FillModeWinding=1)\n"
      "FillPath brush(#00000000,Kind=hbGradient,Angle=270,GradientRect=0,0,10,10,FillRect=0,0,5,5,"
      "GradientColors=[#ff000000;#ffffffff;#ffffffff],GradientPositions=[0;.5;1]) nil\n"
      "DrawString \"a\\\"b\\\\c\\u0001\xC3\xA9\\n\" 0,.5,-.25,13.33 font(\"Times New Roman\",13.33,5) "
      "style(Opacity=.25,FontFeatures=\"\\\"liga\\\"\",Overflow=toEllipsis,Color=#80ff0000) 2 -1\n"
      "DrawStringEx \"x\" 0,0,0,0 nil style() [] nil nil 1 1\n"
      "DrawImage image(3,4,URL=\"a\\\\b\") 0,0,3,4 .5\n"
      "DrawShadow nil shadow(1,2,3,4,Blur=2,Opacity=128,HasBackground=1)\n"
      "DrawBitmap bitmap(8,9) 0,0,8,9 0,0,8,9 1\n"
      "IntersectClip path(\"M0 0h10 v5 z\",FillModeWinding=1)\n"
      "SetSmoothingMode 1\n"
      "DrawLink 0,0,1,1 \"#top\" 1\n"
      "BeginLink \"http://x\" \"\"\n"
      "EndLink\n"
      "FillImage 0,0,1,1 nil 0 0 nil 1 0\n"
      "BlurRect 0,0,1,1 nil 2\n"
      "RestoreState\n"
      "EndScene\n";
  // The whole text is compared, so a missing, extra or reordered call fails the test as well as a
  // wrong argument.
  EXPECT_EQ(LogOf(*c), expected);
}

TEST(TestCanvas, CallsInsideALoggedCallAreNotLoggedAgain) {
  auto c = NewCanvas();
  c->BeginPaging(210, 297, 96);
  c->NewPage(coLandscape);
  c->EndPaging();
  EXPECT_EQ(LogOf(*c), "BeginPaging 210 297 96\nNewPage coLandscape\nEndPaging\n");
  // A single explicit NewPage leaves two pages, yet the log above holds just that one NewPage
  // line.
  EXPECT_EQ(c->PageCount(), 2);
  c->Log().Clear();
  // The arc fills a 10 by 10 box, so its centre is (5,5) and its radius 5: angle 0 is the point
  // (10,5) and angle 90 is (5,10), the two ends in the path.
  c->DrawArc(c->GetPen(0xFF000000, 1), 0, 0, 10, 10, 0, 90);  // the base body's path is what shows
  EXPECT_EQ(LogOf(*c), "DrawPath pen(#ff000000,1) path(\"M10 5A5 5 0 0 1 5 10 \")\n");
  c->Log().Enabled = false;
  c->DrawLine(nullptr, 0, 0, 1, 1);
  c->Log().Enabled = true;
  std::unique_ptr<THtCanvas> made = THtTestCanvas::ClassRef()->CreateCanvas();  // not NewCanvas: no clearing
  auto* other = static_cast<THtTestCanvas*>(made.get());
  // A log of its own first, then the shared one: the EndScene below must land in the log set last.
  other->SetLog(std::make_shared<THtCanvasLog>());
  other->SetLog(c->SharedLog());
  other->EndScene();
  // The two lines are the arc's DrawPath and the other canvas's EndScene; the DrawLine made while
  // the log was disabled left nothing.
  EXPECT_EQ(c->Log().Lines().size(), 2u);
}

TEST(CanvasScript, ALogReadBackLogsItself) {
  const std::string script =
      "# comments and blank lines are skipped\n"
      "\n"
      "BeginScene scene(0,0,800,600,ClipRect=0,0,10,10,UpdateRects=[0,0,5,5;1,1,9,9],OffsetX=3,ScrollY=-2.5)\n"
      "SaveState\n"
      "ScaleTransform 2 2\n"
      "RotateTransform 30\n"
      "Clear #ff00ff00\n"
      "DrawEllipse pen(#ff000000,1,AlignInset=0,LineJoin=ljRound,DashOffset=2) 1 2 3 4\n"
      "FillRoundRect brush(#80ff0000,Kind=hbRadial,CX=1,CY=2,Radius=3,Matrix=matrix(2,0,0,2,1,1)) 0,0,10,10 2 3\n"
      "DrawString \"\\u00e9t\\u00e9 \\ud83d\\ude00 \\ud800\" 0,0,100,20 font(\"Arial\",16,3,Scale=1.5) "
      "style(WordSpacing=2,RTL=1,DecorationStyle=tsWavy,WritingMode=wmVerticalRL) 1 -1\n"
      "DrawStringEx \"x\" 0,0,1,1 font(\"A\",1,0) style(Shadow=1,ShadowX=1,ShadowColor=#11223344) [1;.5] "
      "brush(#ff000000,Image=image(1,2,Loaded=1,Kind=4)) pen(#ff000000,2) 1 1\n"
      "IntersectClip 0,0,5.25,5\n"
      "DrawShadow path(\"M0 0 L5 5\") shadow(0,0,100,100,OneBorderRadius=1,HOffset=-1,VOffset=2,Color=#80000000,"
      "BackgroundColor=#ffffffff,Inset=1)\n"
      "DrawBitmap nil 0,0,1,1 0,0,1,1 1\n"
      "BeginPaging 297 210 96\n"
      "NewPage coPortrait\n"
      "RestoreState\n"
      "EndScene\n";
  // The first log need not equal the script, which has comments and other spellings of the same
  // calls. It is the normal form, and replaying that must change nothing.
  const std::string first = Replay(script);
  // Scaling is logged as the matrix call it leads to, with 2 and 2 on the diagonal.
  EXPECT_EQ(first.find("ScaleTransform"), std::string::npos);
  EXPECT_NE(first.find("MatrixTransform matrix(2,0,0,2,0,0) 1"), std::string::npos);
  EXPECT_NE(first.find("\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 \\ud800\""), std::string::npos) << first;
  EXPECT_EQ(Replay(first), first);
}

TEST(CanvasScript, ErrorsNameTheLineAndRunNothingOfIt) {
  // Columns count from 1. A missing argument is reported just past the end of the line: the third
  // script has 32 characters, so the number is expected at column 33.
  struct {
    const char* Script;
    const char* Message;
  } cases[] = {
      {"SaveState\nFrobnicate 1", "line 2: unknown operation Frobnicate"},
      {"DrawLine pen(#ff000000,1) 0 0 10", "line 1: expected a number at column 33"},
      {"DrawLine pen(#ff000000,1) 0 0 10 1e10", "line 1: number out of range at column 38"},
      {"DrawLine pen(#ff000000,1) 0 0 10 nan", "line 1: expected a number at column 34"},
      {"DrawLine pen(#ff000000,1) 0 0 10 10 11", "line 1: unexpected text at column 37"},
      {"DrawLine pen(#ff00000,1) 0 0 10 10", "line 1: expected a colour #aarrggbb at column 22"},
      {"DrawLine pen(#ff000000,1,Width=2) 0 0 10 10", "line 1: unknown field Width of pen at column 32"},
      {"DrawLine pen(#ff000000,1,Style=hpsWavy) 0 0 1 1", "line 1: unknown THtPenStyle value hpsWavy at column 39"},
      {"DrawString \"abc 0,0,1,1", "line 1: unterminated string at column 24"},
      {"DrawPath nil path(\"M0 0 K1\")", "line 1: Unknown path command K at column 19"},
      {"FillImage 0,0,1,1 nil 0 0 background() 1 0", "line 1: element backgrounds cannot be read back at column 27"},
      {"DrawImage image(File=\"x.png\") 0,0,1,1 1", "line 1: this script may not read files at column 29"},
      {"NewPage coSideways", "line 1: unknown TCSSOrientation value coSideways at column 19"},
      {"BeginPaging 210 297 0", "line 1: expected an integer from 1 to 100000 at column 22"},
  };
  for (const auto& c : cases) {
    auto canvas = NewCanvas();
    THtCanvasScript s(*canvas);
    try {
      s.Run(Utf8ToUtf16(c.Script));
      // Reached only if Run raises nothing; without it a script wrongly accepted would skip the
      // catch block and pass.
      ADD_FAILURE() << c.Script;
    } catch (const EConvertError& e) {
      EXPECT_EQ(Utf16ToUtf8(e.Message()), c.Message) << c.Script;
    }
    const std::string log = LogOf(*canvas);
    EXPECT_TRUE(log.empty() || log == "SaveState\n") << log;
  }
}

TEST(CanvasScript, LenientReading) {
  // Six colour digits are read as opaque, so #ff0000 becomes #ffff0000. Blanks around fields, a
  // leading plus sign and a CRLF line end are accepted, and a nil gradient list equals the default
  // and drops out of the log.
  EXPECT_EQ(Replay("  DrawLine pen( #ff0000 , 1 , Style = hpsDash ) 0 0 +1 .5\r\n"
                   "FillPath brush(#ff000000,GradientColors=nil) path(\"M0 0 L1 1\",ForClip=1)\n"),
            "DrawLine pen(#ffff0000,1,Style=hpsDash) 0 0 1 .5\n"
            "FillPath brush(#ff000000) path(\"M0 0l1 1 \",ForClip=1)\n");
}

}  // namespace
}  // namespace ht
