// The stream format: signature, header and tables, the block loop, extensions of every kind and the registries,
// and what a load keeps when the stream is cut or malformed.
#include <gtest/gtest.h>

#include "gif/gif_image.h"
#include "gif_test_bytes.h"
#include "platform/rtl/string_list.h"

namespace ht {
namespace {

using giftest::Bytes;
using giftest::Cat;
using giftest::GifMessage;

// One image block without extensions; the defaults cover the 2x2 screen that most tests here
// declare. The pixel count is computed from w and h, so the data always matches the frame size
// passed in.
Bytes SmallImage(int left = 0, int top = 0, int w = 2, int h = 2) {
  return giftest::Image({left, top, w, h, giftest::Ramp(w * h, 4)});
}

TEST(GifStream, SignaturesAreFoundInTheirTwoPlacesWithoutRegardToCase) {
  const Bytes body = Cat({SmallImage(), giftest::Trailer()});
  Bytes lower = giftest::Header(2, 2, 4);
  lower[0] = 'g', lower[1] = 'i', lower[2] = 'f';
  // Four junk bytes move the signature to offset 4, the second of the two places looked at; the
  // other heads have it at offset 0.
  Bytes prefixed = Cat({Bytes{1, 2, 3, 4}, giftest::Header(2, 2, 4)});
  Bytes version = giftest::Header(2, 2, 4);
  version[3] = 'x', version[4] = 'y', version[5] = 'z';  // the version bytes are not checked
  for (const Bytes& head : {lower, prefixed, version}) {
    THtGifImage image;
    giftest::Load(image, Cat({head, body}));
    EXPECT_EQ(image.Frames().Count(), 1);
  }
  THtGifImage image;
  // Five junk bytes put the signature at offset 5, which is neither place. The check after this
  // one passes five bytes, fewer than the six of a signature, so it runs out of data before the
  // signature can be judged.
  EXPECT_EQ(GifMessage([&] { giftest::Load(image, Cat({Bytes{1, 2, 3, 4, 5}, giftest::Header(2, 2, 4), body})); }),
            "Bad GIF signature");
  EXPECT_EQ(GifMessage([&] { giftest::Load(image, Bytes{'G', 'I', 'F', '8', '9'}); }), "Premature end of data");
}

TEST(GifStream, TheVersionWrittenFollowsTheFrames) {
  struct Case {
    const char* what;
    Bytes gif;
    const char* version;
  };
  // GIF87a defines no graphic control extension, so only the last case needs the newer version.
  // The aspect ratio lives in the screen descriptor and does not raise it.
  const Case cases[] = {
      {"plain frame", Cat({giftest::Header(2, 2, 4), SmallImage(), giftest::Trailer()}), "GIF87a"},
      {"nonzero aspect ratio only", Cat({giftest::Header(2, 2, 4, 0, 49), SmallImage(), giftest::Trailer()}), "GIF87a"},
      {"graphic control extension", Cat({giftest::Header(2, 2, 4), giftest::Gce(1, 5), SmallImage(), giftest::Trailer()}),
       "GIF89a"},
  };
  for (const Case& c : cases) {
    THtGifImage image;
    giftest::Load(image, c.gif);
    const Bytes saved = giftest::Save(image);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 6), c.version) << c.what;
    EXPECT_EQ(saved.back(), 0x3B);
  }
  // A sorted global table alone keeps 87a too.
  THtGifImage image;
  giftest::Load(image, Cat({giftest::Header(2, 2, 4), SmallImage(), giftest::Trailer()}));
  image.GlobalColorTable()->SetOptimized(true);
  // The header property and the saved bytes disagree on purpose: the sort mark alone makes the
  // property say 89a, while bytes 3 and 4 of the file say 87, because the writer goes by the
  // frames.
  EXPECT_EQ(image.Header().Version(), gv89a);
  EXPECT_EQ(giftest::Save(image)[3], '8');
  EXPECT_EQ(giftest::Save(image)[4], '7');
}

TEST(GifStream, AnImageWithoutFramesCannotBeSaved) {
  THtGifImage image;
  TBytesStream s;
  EXPECT_EQ(GifMessage([&] { image.SaveToStream(s); }), "Cannot save empty GIF");
  // The refusal comes before the first byte is written, so the caller's stream does not end up
  // with a header and nothing behind it.
  EXPECT_EQ(s.Size(), 0);
}

TEST(GifStream, TheBlockLoopSkipsZerosAndToleratesAMissingTrailer) {
  struct Case {
    const char* what;
    Bytes gif;
    int frames;
  };
  // A zero is stepped over where a block could start. The stray 'x' is no image (0x2C), extension
  // (0x21) or trailer (0x3B), so reading stops there without an error and the second image behind
  // it is not counted.
  const Case cases[] = {
      {"zeros between blocks", Cat({giftest::Header(2, 2, 4), Bytes{0, 0}, SmallImage(), Bytes{0}, SmallImage(), giftest::Trailer()}), 2},
      {"no trailer", Cat({giftest::Header(2, 2, 4), SmallImage()}), 1},
      {"a stray byte ends the blocks", Cat({giftest::Header(2, 2, 4), SmallImage(), Bytes{'x'}, SmallImage()}), 1},
      {"no blocks at all", giftest::Header(2, 2, 4), 0},
  };
  for (const Case& c : cases) {
    THtGifImage image;
    giftest::Load(image, c.gif);
    EXPECT_EQ(image.Frames().Count(), c.frames) << c.what;
  }
}

TEST(GifStream, ExtensionsAfterTheLastImageMakeAFrameWithoutPixels) {
  const Bytes comment{0x21, 0xFE, 3, 'e', 'n', 'd', 0};
  THtGifImage image;
  giftest::Load(image, Cat({giftest::Header(2, 2, 4), SmallImage(), comment, giftest::Trailer()}));
  ASSERT_EQ(image.Frames().Count(), 2);
  // Extensions belong to the frame of the image that follows them. No image follows this comment,
  // so it is held by a second frame of its own, which has no pixels.
  THtGIFFrame& last = *image.Frames().GetFrame(1);
  EXPECT_TRUE(last.Empty());
  ASSERT_EQ(last.Extensions().Count(), 1);
  EXPECT_EQ(static_cast<TGIFCommentExtension*>(last.Extensions().GetExtension(0))->Text()[0], u"end");
  // Written back as extensions only.
  const Bytes saved = giftest::Save(image);
  // Ten bytes are the whole comment block and the trailer, so an image descriptor written for the
  // empty frame would show up here. The sub-block grows from 3 to 5 bytes because each text line
  // is saved with a line end.
  const Bytes tail(saved.end() - 10, saved.end());
  EXPECT_EQ(tail, (Bytes{0x21, 0xFE, 5, 'e', 'n', 'd', '\r', '\n', 0, 0x3B}));
}

TEST(GifStream, ImageDescriptorSizes) {
  struct Case {
    int left, top, w, h;
    int wantLeft, wantW, wantH;
  };
  // A zero side takes the screen's size; a rectangle past the 16-bit edge keeps the wrapped sum.
  const Case cases[] = {{0, 0, 0, 3, 0, 8, 6}, {1, 0, 2, 0, 1, 8, 6}, {65000, 0, 1000, 1, 65000, 464, 1}};
  // In the first two cases one zero side replaces both: 0x3 and 2x0 become 8x6, with the left edge
  // kept. In the third, 65000 + 1000 = 66000 wraps in 16 bits to 66000 - 65536 = 464, and that sum
  // becomes the width.
  for (const Case& c : cases) {
    Bytes image{0x2C};
    giftest::Append16(image, c.left);
    giftest::Append16(image, c.top);
    giftest::Append16(image, c.w);
    giftest::Append16(image, c.h);
    image.push_back(0);
    // The pixels are decoded into the corrected size, so the data is made for that: 8 * 6 = 48
    // pixels in the first case, although its descriptor says 0x3.
    const Bytes lzw = giftest::Lzw(Bytes(c.wantW * c.wantH, 1), c.wantW, c.wantH, 2, 4);
    image.insert(image.end(), lzw.begin(), lzw.end());
    THtGifImage gif;
    giftest::Load(gif, Cat({giftest::Header(8, 6, 4), image, giftest::Trailer()}));
    ASSERT_EQ(gif.Frames().Count(), 1);
    const THtGIFFrame& f = *gif.Frames().GetFrame(0);
    EXPECT_EQ(f.Left(), c.wantLeft);
    EXPECT_EQ(f.Width(), c.wantW);
    EXPECT_EQ(f.Height(), c.wantH);
    // Correcting a frame can push it past the declared 8x6 screen: the second case ends at column
    // 1 + 8 = 9, so the load has to widen the image to at least 9.
    EXPECT_GE(gif.Width(), f.Left() + f.Width()) << "the screen contains the frame";
  }
}

TEST(GifStream, ExtensionKindsReadAsTheFileHasThem) {
  // A graphic control extension whose block size says 7 is still 6 bytes; disposal 5 is kept as read.
  const Bytes gce{0x21, 0xF9, 7, 5 << 2 | 1, 30, 0, 2, 0};
  // The 12 bytes of the plain text header are four 16-bit values, low byte first (left 1, top 2,
  // grid width 3, grid height 4), then cell width 5, cell height 6 and the two colour indices. The
  // text itself follows in sub-blocks.
  const Bytes text{0x21, 0x01, 12, 1, 0, 2, 0, 3, 0, 4, 0, 5, 6, 1, 0, 2, 'h', 'i', 0};
  // An application block of size 10: the identifier's eleventh byte is the byte after the ten.
  const Bytes app10{0x21, 0xFF, 10, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', '1', '2', 2, 'x', 'y', 0};
  // An unknown ID 4 skipped by its size, then the loop count 7 in a sub-block whose ID is 9 (only the low three
  // bits count).
  const Bytes loop{0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 4, 9, 9, 3, 9, 7, 0, 0};
  THtGifImage image;
  giftest::Load(image, Cat({giftest::Header(2, 2, 4), gce, text, app10, loop, SmallImage(), giftest::Trailer()}));
  ASSERT_EQ(image.Frames().Count(), 1);
  const TGIFExtensionList& ext = image.Frames().GetFrame(0)->Extensions();
  // Finding all four shows that each reader stops exactly at the end of its block. In app10 the
  // byte 2 serves twice, as the last authentication character and as the length of the sub-block
  // "xy". If the first use consumed it, 'x' would be read as a length of 120 and swallow the
  // blocks behind it.
  ASSERT_EQ(ext.Count(), 4);
  auto* g = static_cast<TGIFGraphicControlExtension*>(ext.GetExtension(0));
  EXPECT_EQ(g->Delay(), 30);
  EXPECT_EQ(static_cast<int>(g->Disposal()), 5);
  EXPECT_EQ(g->TransparentColorIndex(), 2);
  // The frame hands out the object in its list, not a copy, so changes made through either pointer
  // are seen by both.
  EXPECT_EQ(image.Frames().GetFrame(0)->GraphicControlExtension(), g);
  auto* t = static_cast<TGIFTextExtension*>(ext.GetExtension(1));
  EXPECT_EQ(t->GridWidth(), 3);
  EXPECT_EQ(t->CharHeight(), 6);
  EXPECT_EQ(t->Text()[0], u"hi");
  // static_cast checks nothing at run time, so the class is asserted first; a wrong one would make
  // the reads below undefined.
  ASSERT_TRUE(Is<TGIFUnknownAppExtension>(ext.GetExtension(2)));
  auto* u = static_cast<TGIFUnknownAppExtension*>(ext.GetExtension(2));
  EXPECT_EQ(u->Identifier(), u"ABCDEFGH");
  EXPECT_EQ(u->Authentication(), u"12\x02");
  ASSERT_TRUE(Is<TGIFAppExtNSLoop>(ext.GetExtension(3)));
  // The ID 9 counts as a loop count because 9 & 7 = 1; the two bytes after it, 7 and 0, are the
  // number with its low byte first.
  EXPECT_EQ(static_cast<TGIFAppExtNSLoop*>(ext.GetExtension(3))->Loops(), 7);
  // The image reports one more than the stored number: 7 gives 8.
  EXPECT_EQ(image.LoopCount(), 8);
}

TEST(GifStream, MalformedExtensionsFailWithTheirMessages) {
  struct Case {
    const char* what;
    Bytes ext;
    const char* message;
  };
  // Sizes 10 and 11 are accepted for an application block, so 9 and 12 are the nearest refused
  // ones. A loop count needs three bytes, the ID and a 16-bit number; the short sub-block has two.
  // The last case ends right after the label, and the failed lookup is reported as an unknown
  // type, not as missing data.
  const Case cases[] = {
      {"unknown label", {0x21, 0x77, 0}, "Unknown extension type"},
      {"application block below 10", {0x21, 0xFF, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, "Unsupported Application Extension block size"},
      {"application block above 11", {0x21, 0xFF, 12, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 'x', 0},
       "Unsupported Application Extension block size"},
      {"loop sub-block too short", {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 2, 1, 0, 0},
       "Invalid GIF data"},
      {"cut comment", {0x21, 0xFE, 9, 'a'}, "Premature end of data"},
      {"stream ends in the application lookup", {0x21, 0xFF}, "Unknown extension type"},
  };
  for (const Case& c : cases) {
    THtGifImage image;
    EXPECT_EQ(GifMessage([&] { giftest::Load(image, Cat({giftest::Header(2, 2, 4), SmallImage(), c.ext})); }), c.message)
        << c.what;
    // Exactly one also means that the failed extension leaves no second frame behind, unlike a
    // good extension after the last image.
    EXPECT_EQ(image.Frames().Count(), 1) << "the frames read before stay: " << c.what;
  }
}

TEST(GifStream, TheEndOfTheStreamEndsTheLoopsThatReadSingleBytes) {
  // Looping data and unknown application blocks cut before their terminator.
  const Bytes cuts[] = {
      {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 2, 0},
      {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3},
      {0x21, 0xFF, 11, 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', '1', '.', '0', 1, 'a'},
      {0x21, 0xFE, 1, 'a'},
      {0x21, 0xF9, 4},
  };
  for (const Bytes& cut : cuts) {
    THtGifImage image;
    // Either outcome is accepted, an error or a normal return. What matters is that the load comes
    // back at all, since a loop waiting for a zero terminator would never see one here.
    try {
      giftest::Load(image, Cat({giftest::Header(2, 2, 4), SmallImage(), cut}));
    } catch (const EHtGIFException&) {
    }
    // At least one, not exactly one: a cut extension that is still accepted may add a frame
    // without pixels after the image.
    EXPECT_GE(image.Frames().Count(), 1);
  }
}

TEST(GifStream, ColorTables) {
  TGIFColorTable t;
  EXPECT_EQ(GifMessage([&] { t.GetColor(0); }), "Color table is empty");
  EXPECT_EQ(t.BitsPerPixel(), 0);
  t.Add(0x0000FF);
  t.Add(0x00FF00);
  t.Add(0xFF0000);
  // Three entries need two bits, since one bit can address only two.
  EXPECT_EQ(t.BitsPerPixel(), 2);
  // Reading tolerates a bad index, while Delete and SetColor below throw for one.
  EXPECT_EQ(t.GetColor(300), 0x0000FFu) << "an index outside the table gives entry 0";
  EXPECT_EQ(t.IndexOf(0x123456), -1);
  t.SetOptimized(true);
  EXPECT_EQ(t.IndexOf(0x123456), -1) << "sorted or not";
  EXPECT_EQ(t.AddUnique(0x123456), 3);
  EXPECT_EQ(t.AddUnique(0x00FF00), 1);
  EXPECT_FALSE(t.Optimized()) << "adding clears the sort mark";
  // The table holds four entries now, so 4 is the first index past the end.
  EXPECT_EQ(GifMessage([&] { t.Delete(4); }), "Bad color index");
  EXPECT_EQ(GifMessage([&] { t.SetColor(-1, 0); }), "Bad color index");
  t.Delete(3);
  // Three entries are written as four, the fourth black.
  TBytesStream s;
  // The low byte of a colour is red and is written first: 0x0000FF becomes FF 00 00.
  t.SaveToStream(s);
  EXPECT_EQ(s.Bytes(), (Bytes{0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0}));
  TGIFColorTable full;
  for (int i = 0; i < 256; ++i) full.Add(static_cast<Cardinal>(i));
  EXPECT_EQ(full.BitsPerPixel(), 8);
  // 256 entries are the limit, as a pixel index is one byte; the 257th is refused.
  EXPECT_EQ(GifMessage([&] { full.Add(1); }), "Too many colors");
}

TEST(GifStream, AHeaderWithoutGlobalTableWritesPackedFields0x77) {
  THtGifImage image;
  giftest::Load(image, Cat({giftest::Header(2, 2, 0), giftest::Image({0, 0, 2, 2, {0, 1, 1, 0}, 2, 4, 4}),
                            giftest::Trailer()}));
  const Bytes saved = giftest::Save(image);
  // Byte 10 follows the signature (6 bytes), width (2) and height (2). In 0x77 the top bit is
  // clear, meaning no global table, and so is the sort bit 0x08.
  EXPECT_EQ(saved[10], 0x77);
}

TEST(GifStream, SortingATableByUse) {
  // Two entries used 2 and 1 times: only the sort mark changes.
  {
    THtGifImage image;
    giftest::Load(image, Cat({giftest::Header(3, 1, 2), giftest::Image({0, 0, 3, 1, {0, 0, 1}, 2, 2}), giftest::Trailer()}));
    EXPECT_TRUE(image.GlobalColorTable()->Optimize());
    EXPECT_TRUE(image.GlobalColorTable()->Optimized());
    EXPECT_EQ(giftest::FrameData(*image.Frames().GetFrame(0)), (Bytes{0, 0, 1}));
    EXPECT_EQ(image.GlobalColorTable()->Count(), 2);
  }
  // Four entries used 5, 3, 0 and 0 times: the first two stay, the unused two swap and are dropped.
  {
    THtGifImage image;
    giftest::Load(image, Cat({giftest::Header(8, 1, 4), giftest::Image({0, 0, 8, 1, {0, 1, 0, 1, 0, 1, 0, 0}, 2, 4}),
                              giftest::Trailer()}));
    // The colours are fetched before the call because sorting rearranges the table in place.
    const Cardinal c0 = image.GlobalColorTable()->GetColor(0), c1 = image.GlobalColorTable()->GetColor(1);
    EXPECT_TRUE(image.GlobalColorTable()->Optimize());
    EXPECT_EQ(image.GlobalColorTable()->Count(), 2);
    EXPECT_EQ(image.GlobalColorTable()->GetColor(0), c0);
    EXPECT_EQ(image.GlobalColorTable()->GetColor(1), c1);
  }
  // Most used first; the transparent index and the pixels follow; values past the table become 0.
  {
    THtGifImage image;
    // The data is coded for 8 colours so that it can hold the pixel 7, which the 4-entry table
    // does not cover.
    giftest::Load(image, Cat({giftest::Header(6, 1, 4), giftest::Gce(0, 0, 1),
                              giftest::Image({0, 0, 6, 1, {2, 2, 2, 1, 0, 7}, 3, 8}), giftest::Trailer()}));
    const Cardinal c2 = image.GlobalColorTable()->GetColor(2);
    EXPECT_TRUE(image.GlobalColorTable()->Optimize());
    const THtGIFFrame& f = *image.Frames().GetFrame(0);
    EXPECT_EQ(image.GlobalColorTable()->GetColor(0), c2);
    // Pixel 3 had the transparent index 1 before the sort. Comparing the two new values checks
    // that they moved together, without fixing where entries 0 and 1 end up.
    EXPECT_EQ(f.GraphicControlExtension()->TransparentColorIndex(), giftest::FrameData(f)[3]);
    EXPECT_EQ(giftest::FrameData(f)[0], 0);
    EXPECT_EQ(giftest::FrameData(f)[5], 0) << "a value past the table";
  }
  // The global table of an image without frames is not sorted.
  THtGifImage empty;
  empty.GlobalColorTable()->Add(1);
  empty.GlobalColorTable()->Add(2);
  EXPECT_FALSE(empty.GlobalColorTable()->Optimize());
}

TEST(GifStream, GraphicControlExtensionTransparentIndexIsCheckedAgainstTheTable) {
  THtGifImage image;
  giftest::Load(image, Cat({giftest::Header(2, 2, 4), giftest::Gce(0, 0, 0), SmallImage(), giftest::Trailer()}));
  THtGIFFrame& f = *image.Frames().GetFrame(0);
  TGIFGraphicControlExtension* g = f.GraphicControlExtension();
  g->SetTransparentColorIndex(4);  // the table's count: a black entry is appended
  EXPECT_EQ(g->TransparentColorIndex(), 4);
  EXPECT_EQ(image.GlobalColorTable()->Count(), 5);
  EXPECT_EQ(image.GlobalColorTable()->GetColor(4), 0u);
  // With five entries, 9 lies beyond even the appendable position 5, so the index falls back to 0
  // and the table does not grow.
  g->SetTransparentColorIndex(9);
  EXPECT_EQ(g->TransparentColorIndex(), 0);
  g->SetDisposal(fdmPreviousFrame);
  // The disposal sits above bit 0, the transparency flag: 3 << 2 = 12, plus 1 gives 13. Changing
  // the disposal must leave that flag set.
  EXPECT_EQ(g->Record().PackedFields, (3 << 2) | 1);
}

TEST(GifStream, ExtensionPropertiesAndCopies) {
  THtGifImage image;
  giftest::Load(image, Cat({giftest::Header(2, 2, 4), SmallImage(), giftest::Trailer()}));
  THtGIFFrame& f = *image.Frames().GetFrame(0);
  auto* text = new TGIFTextExtension(&f);
  // The global table has four entries, yet the lookup fails: it uses the frame's own table, which
  // is empty, and does not fall back.
  EXPECT_EQ(GifMessage([&] { text->ForegroundColor(); }), "Color table is empty");
  auto* app = new TGIFUnknownAppExtension(&f);
  app->SetIdentifier(u"AB");
  // The identifier is a fixed field of eight characters, so shorter names are filled with spaces.
  EXPECT_EQ(app->Identifier(), u"AB      ");
  auto* comment = new TGIFCommentExtension(&f);
  TStringList lines;
  lines.SetText(u"one\r\ntwo");
  comment->SetText(lines);
  auto* copy = new TGIFCommentExtension(&f);
  copy->Assign(comment);
  // The line ends of the source text are not kept: the list stores lines, and reading them back
  // puts one \n after each, the last included.
  EXPECT_EQ(copy->Text().Text(), u"one\ntwo\n");
  EXPECT_EQ(GifMessage([&] { text->Assign(comment); }), "Internal error: Extension Instance does not match Extension Label");
  // Nothing here adds the extensions to the list; constructing each one with the frame does. The
  // refused Assign has not changed the count.
  EXPECT_EQ(f.Extensions().Count(), 4);
  delete comment;
  EXPECT_EQ(f.Extensions().Count(), 3) << "a freed extension leaves its list";
}

TEST(GifStream, RegistriesFindTheLatestRegistration) {
  TGIFApplicationRec ident;
  ident.FromBytes(reinterpret_cast<const Byte*>("TAMBERLO1.0"));
  // Unknown until registered, then the registered class; removed again afterwards.
  const Bytes app{0x21, 0xFF, 11, 'T', 'A', 'M', 'B', 'E', 'R', 'L', 'O', '1', '.', '0', 3, 1, 5, 0, 0};
  // The class is chosen while the stream is read, so each call loads a fresh image to see the
  // registry as it is now. The sub-block in app has the form of a loop count, so the registered
  // class can parse it.
  auto kindOf = [&](const Bytes& ext) {
    THtGifImage image;
    giftest::Load(image, Cat({giftest::Header(2, 2, 4), ext, SmallImage(), giftest::Trailer()}));
    return image.Frames().GetFrame(0)->Extensions().GetExtension(0)->ClassType();
  };
  EXPECT_EQ(kindOf(app), TGIFUnknownAppExtension::ClassRef());
  TGIFApplicationExtension::RegisterExtension(ident, TGIFAppExtNSLoop::ClassRef());
  EXPECT_EQ(kindOf(app), TGIFAppExtNSLoop::ClassRef());
  // Removal goes by class, not by identifier, so the default entries of this class go too. The
  // registry is shared by the whole program, which is why both are registered again below.
  AppExtensionRegistry().Remove(TGIFAppExtNSLoop::ClassRef());
  EXPECT_EQ(kindOf(app), TGIFUnknownAppExtension::ClassRef());
  // Put the defaults back for the other tests.
  TGIFApplicationRec ns, anim;
  ns.FromBytes(reinterpret_cast<const Byte*>("NETSCAPE2.0"));
  anim.FromBytes(reinterpret_cast<const Byte*>("ANIMEXTS1.0"));
  TGIFApplicationExtension::RegisterExtension(ns, TGIFAppExtNSLoop::ClassRef());
  TGIFApplicationExtension::RegisterExtension(anim, TGIFAppExtNSLoop::ClassRef());
  EXPECT_EQ(kindOf(giftest::Loop(3)), TGIFAppExtNSLoop::ClassRef());
}

TEST(GifStream, ARoundTripKeepsEveryPart) {
  const Bytes gif = Cat({giftest::Header(6, 4, 8, 3, 0), giftest::Loop(2), giftest::Gce(2, 7, 1),
                         Bytes{0x21, 0xFE, 2, 'h', 'i', 0},
                         giftest::Image({1, 1, 3, 2, {0, 1, 2, 3, 0, 1}, 2, 4, 4, true}),
                         giftest::Gce(1, 9), giftest::Image({0, 0, 6, 4, giftest::Ramp(24, 8), 3, 8}),
                         giftest::Trailer()});
  THtGifImage a;
  giftest::Load(a, gif);
  THtGifImage b;
  giftest::Load(b, giftest::Save(a));
  ASSERT_EQ(b.Frames().Count(), 2);
  // The two saves are compared with each other, not with gif, because the first save already
  // changes bytes: the comment "hi" gains a line end. After that, loading and saving again must
  // change nothing.
  EXPECT_EQ(giftest::Save(b), giftest::Save(a));
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(giftest::FrameData(*b.Frames().GetFrame(i)), giftest::FrameData(*a.Frames().GetFrame(i)));
  EXPECT_TRUE(b.Frames().GetFrame(0)->Interlaced());
  EXPECT_EQ(b.LoopCount(), 3);
  EXPECT_EQ(b.BackgroundColorIndex(), 3);
}

}  // namespace
}  // namespace ht
