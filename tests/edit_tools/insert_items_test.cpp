// The table, layout, image, emoji and link items without a display: their faces and lists as the toolbar reads
// them, the link's attribute text and address check, and the multi-input dialog's geometry and answer text.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "edit_tools/context_toolbars.h"
#include "edit_tools/insert_dialog_items.h"
#include "edit_tools/layout_items.h"
#include "edit_tools/link_item.h"
#include "edit_tools/table_items.h"
#include "platform/rtl/embedded_resources.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/multi_input.h"

namespace ht {

namespace {

// Turns UTF-16 text into UTF-8 so that it can be compared with plain literals and streamed into
// failure messages.
std::string Utf8(const String& S) { return Utf16ToUtf8(S); }

// Counts the places where Part starts. The search resumes one character after each hit, not after
// its end, so overlapping hits count too: "aa" is found twice in "aaa".
size_t Occurrences(const String& S, StringView Part) {
  size_t n = 0;
  for (size_t at = S.find(Part); at != String::npos; at = S.find(Part, at + 1)) ++n;
  return n;
}

TEST(InsertItems, FacesCarryTheirIdsAndTitles) {
  // Both constructor arguments are null, so every face below has to render without what they would
  // supply.
  THtEditContextPanel p(nullptr, nullptr);
  struct TCase {
    CHtEditContextItem Class;
    const char16_t* Id;
    // Only a characteristic fragment of the face, searched for anywhere in the markup; the opening
    // tag with the id is checked separately.
    const char16_t* FacePart;
  };
  const TCase cases[] = {
      {THtEditContextMergeCells::ClassRef(), u"mergecells", u"title=\"Merge Cells\"><span style=\"font-size: 18px; "
                                                            u"line-height: 16px; color: darkorange;\">&#9869;</span>"},
      {THtEditContexAlignTop::ClassRef(), u"aligntop", u"style=\"color:#668\">&#9620;</div>"},
      {THtEditContexAlignBottom::ClassRef(), u"alignbottom", u"style=\"color:#668\">&#9601;</div>"},
      {THtEditContexAlignMiddle::ClassRef(), u"alignmiddle", u"style=\"color:#668\">&#10134;</div>"},
      {THtEditContextColumns::ClassRef(), u"columns",
       u"class=\"ecbutton down fade\" title=\"Columns\"><svg width=\"14\" height=\"14\">"},
      {THtEditContextTextCase::ClassRef(), u"textcase",
       u"title=\"Text case\" style=\"min-width: 18px; padding-left: 3px;\">Aa</div>"},
      {THtEditContextFootnote::ClassRef(), u"footnote",
       u"title=\"Insert footnote\">AB<sup style=\"color:red\">1</sup></div>"},
      {THtEditContexFormatPainter::ClassRef(), u"formatpainter",
       u"title=\"Format painter\"><svg height=\"20\" width=\"20\" viewBox=\"5 5 64 64\">"},
      {THtEditContextImageAlignLeft::ClassRef(), u"imageleft",
       u"style=\"width:20px\"><svg viewBox=\"0 -60 512 452\" shape-rendering=\"crispEdges\" width=\"18\" "
       u"height=\"18\" style=\"position: absolute; atop: 1px\">"},
      {THtEditContextImageAlignRight::ClassRef(), u"imageright", u"cx=\"426.667\""},
      {THtEditContextImageAlignInline::ClassRef(), u"imageinline", u"cx=\"320\""},
      {THtEditContextImageAlignClear::ClassRef(), u"imageclear", u"stroke-width: 28px;"},
      {THtEditContextSmiles::ClassRef(), u"smiles",
       u"<div id=\"smiles\" title=\"Insert emoji\" class=\"ecbutton down fade\" style=\"padding-right: 14px\"> "
       u"<svg width=\"16\" height=\"16\" viewBox=\"0 -20 512 492\"> "},
      {THtEditContextLink::ClassRef(), u"link",
       u"title=\"Add or edit link\"><svg viewBox=\"0 -70 469 400\" width=\"13\" height=\"13\"><g "
       u"fill=\"windowtext\">"},
  };
  for (const TCase& c : cases) {
    // The class reference serves as a factory, so one loop covers unrelated item classes. The item
    // belongs to this pass and is freed before the next case.
    std::unique_ptr<THtEditContextItem> item = c.Class->Create(&p);
    const String face = item->Render();
    EXPECT_EQ(item->Id, c.Id);
    // A reverse search limited to position 0 can only match at the start, so a result of 0 means
    // "begins with" and a face with anything before its opening tag fails.
    EXPECT_EQ(face.rfind(u"<div id=\"" + String(c.Id) + u"\"", 0), 0u) << Utf8(face);
    EXPECT_NE(face.find(c.FacePart), String::npos) << Utf8(face);
    // The item's class must also be found by its name, not just through the reference used above.
    EXPECT_NE(FindEditContextItemClass(item->ClassName()), nullptr) << Utf8(item->ClassName());
  }
}

TEST(InsertItems, TablePickerHasEightRowsOfTenCellsTheSettingsAndThePalette) {
  THtEditContextPanel p(nullptr, nullptr);
  THtEditContextAddTableList list(&p);
  const String html = list.Render();
  // The style block has to open the markup exactly, line ends included; the limit of 0 makes this
  // a prefix test.
  EXPECT_EQ(html.rfind(u"<style> body{font-size: 12pt; min-height: 192px;} #main td {width: 12px; height: 14px; "
                       u"border: solid silver 1px;}\r\n#main td:hover {background: orange}\r\n",
                       0),
            0u);
  // The searched text is one whole row with cells 1 to 10, so eight hits mean eight identical
  // rows. Cell ids repeat from row to row, and therefore an id gives the column but not the row.
  EXPECT_EQ(Occurrences(html, u"<tr><td id=\"1\"/><td id=\"2\"/><td id=\"3\"/><td id=\"4\"/><td id=\"5\"/><td "
                              u"id=\"6\"/><td id=\"7\"/><td id=\"8\"/><td id=\"9\"/><td id=\"10\"/></tr>\r\n"),
            8u);
  EXPECT_NE(html.find(u"<div class=\"title\" id=\"title\">1 x 1</div>"), String::npos);
  EXPECT_NE(html.find(u"<div id=\"tableborder\" style=\"position:absolute; width:190px\">"), String::npos);
  for (const char16_t* id : {u"s0", u"s5", u"w50", u"w75", u"w100", u"wauto", u"m1", u"m5", u"pp", u"r1", u"r5",
                             u"mp", u"auto", u"other"})
    EXPECT_NE(html.find(u"id=\"" + String(id) + u"\""), String::npos) << Utf8(id);
  // The placeholder must have been replaced by the time Render returns.
  EXPECT_EQ(html.find(u"<%COLOR%>"), String::npos);
  // The closing tags are 5 + 5 + 8 = 18 characters long, so this compares the very end of the
  // markup. Change the 18 together with the expected text.
  EXPECT_EQ(html.substr(html.size() - 18), u"</td></tr></table>");
}

TEST(InsertItems, ColumnCaseAndEmojiListsHoldTheirEntries) {
  THtEditContextPanel p(nullptr, nullptr);
  // The list is a temporary that is gone after this statement; the checks work on the returned
  // string alone.
  const String columns = THtEditContextColumnList(&p).Render();
  EXPECT_EQ(Occurrences(columns, u"id=\"colitem\""), 4u);
  EXPECT_EQ(Occurrences(columns, u"id=\"lineitem\""), 4u);
  // The icon for three columns draws three strokes of 9 in a width of 32: 0 to 9, 12 to 21 and 23
  // to 32. The gaps are 3 and 2, since the width does not divide evenly.
  EXPECT_NE(columns.find(u"columns=\"3\"><svg shape-rendering=\"crispEdges\" width=\"32\" height=\"32\"><path "
                         u"stroke=\"windowtext\" d=\"M0,3 h9 M12,3 h9 M23,3 h9 M0,7 h9"),
            String::npos)
      << Utf8(columns);
  // The entry for no rule still shows something: a dashed grey vertical line in the middle of the
  // icon, at x = 16.
  EXPECT_NE(columns.find(u"line=\"0\"><svg shape-rendering=\"crispEdges\" width=\"32\" height=\"32\"><path "
                         u"stroke=\"gray\" stroke-dasharray=\"3.3\" d=\"M16,0 v30\"/></svg></div>"),
            String::npos);
  // Without an editor the count and the rule are 0: only the rule entry 0 is active.
  EXPECT_EQ(Occurrences(columns, u"eclistbox fade active"), 1u);

  const String cases = THtEditContextTextCaseList(&p).Render();
  // The position in this array is the expected textcase value: 0 capitalises the first letter, 1
  // is all lower case, 2 all upper case and 3 capitalises each word.
  const char16_t* specimens[] = {u"Aaaa aa aaa.", u"aaaa aa aaa.", u"AAAA AA AAA.", u"Aaaa Aa Aaa."};
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(cases.find(u"font-family: 'Courier New' \" textcase=\"" + Utf8ToUtf16(std::to_string(i)) + u"\">" +
                         specimens[i] + u"</div>"),
              String::npos)
        << i;

  const String smiles = THtEditContextSmileList(&p).Render();
  // The pictures run from X62976 to X63017, both included: 63017 - 62976 + 1 = 42. The next two
  // checks pin the ends of that range.
  EXPECT_EQ(Occurrences(smiles, u"<div class=\"eclistbox fade\"><img src=\"_resource/X"), 42u);
  EXPECT_NE(smiles.find(u"<img src=\"_resource/X62976:PNG\" width=\"30\" /></div>"), String::npos);
  EXPECT_NE(smiles.find(u"<img src=\"_resource/X63017:PNG\" width=\"30\" /></div>"), String::npos);
}

TEST(InsertItems, TheLayersStartUpRegistersTheFortyTwoEmojiPicturesAsPngResources) {
  for (Integer n = kFirstEmojiResource; n <= kLastEmojiResource; ++n) {
    const String name = u"X" + Utf8ToUtf16(std::to_string(n));
    std::string_view bytes;
    ASSERT_TRUE(FindEmbeddedResource(name, u"PNG", bytes)) << n;
    // Guards the reads below: the height occupies bytes 20 to 23, so at least 24 bytes must be
    // there.
    ASSERT_GT(bytes.size(), 24u);
    // The fixed eight-byte signature that opens every PNG file.
    EXPECT_EQ(bytes.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8)) << n;
    // PNG stores its numbers with the highest byte first. Going through unsigned char keeps bytes
    // from 0x80 up from being sign-extended; the bytes 00 00 00 40 give 64.
    auto be32 = [&](size_t At) {
      return (static_cast<unsigned>(static_cast<unsigned char>(bytes[At])) << 24) |
             (static_cast<unsigned>(static_cast<unsigned char>(bytes[At + 1])) << 16) |
             (static_cast<unsigned>(static_cast<unsigned char>(bytes[At + 2])) << 8) |
             static_cast<unsigned>(static_cast<unsigned char>(bytes[At + 3]));
    };
    // The width follows 8 signature bytes, 4 bytes of chunk length and 4 of chunk type, hence
    // offset 16; the height is the next four bytes.
    EXPECT_EQ(be32(16), 64u) << n;  // the header's width and height
    EXPECT_EQ(be32(20), 64u) << n;
  }
  std::string_view none;
  // One number past the last picture must find nothing, so the range has a firm end.
  EXPECT_FALSE(FindEmbeddedResource(u"X63018", u"PNG", none));
}

TEST(InsertItems, LinkAttributesStandInTheirQuotesExactly) {
  struct TCase {
    const char16_t* Url;
    const char16_t* Title;
    const char16_t* Target;
    Boolean Entities;
    const char* Expected;
  };
  // A double quote inside a value becomes an entity whichever way Entities is set, so it can't end
  // the attribute early. An empty title or target leaves its attribute out altogether. The last
  // row, with Entities false, also expects the ampersand and angle brackets as entities.
  const TCase cases[] = {
      {u"http://a.example/", u"", u"", true, "href=\"http://a.example/\""},
      {u"http://a.example/?q=\"x\" onclick=\"y", u"", u"", true,
       "href=\"http://a.example/?q=&quot;x&quot; onclick=&quot;y\""},
      {u"u", u"a \"t\"", u"_blank", true, "href=\"u\" title=\"a &quot;t&quot;\" target=\"_blank\""},
      {u"u?a=1&b=<2>", u"", u"t\"", false, "href=\"u?a=1&amp;b=&lt;2&gt;\" target=\"t&quot;\""},
  };
  // The whole string is compared, so the order href, title, target and the single spaces between
  // them are fixed too.
  for (const TCase& c : cases)
    EXPECT_EQ(Utf8(LinkAttributes(c.Url, c.Title, c.Target, c.Entities)), c.Expected) << Utf8(c.Url);
}

TEST(InsertItems, LinkAddressesThatRunScriptOrReachFilesAreRefused) {
  struct TCase {
    const char16_t* Url;
    Boolean Accepted;
  };
  // Addresses without a scheme, and the empty one, are accepted. Mixed case, a tab inside the
  // scheme name or a space before it must not hide a refused scheme.
  const TCase cases[] = {{u"http://a.example/", true},     {u"https://a.example/x?y=1", true},
                         {u"mailto:a@b.example", true},    {u"www.example.com", true},
                         {u"page.html#top", true},         {u"", true},
                         {u"javascript:alert(1)", false},  {u"JavaScript:x", false},
                         {u"java\tscript:x", false},       {u" vbscript:x", false},
                         {u"file:///etc/passwd", false},   {u"data:text/html,<b>", false}};
  for (const TCase& c : cases) EXPECT_EQ(IsAcceptedLinkAddress(c.Url), c.Accepted) << Utf8(c.Url);
}

// Recomputes the layout from the metrics and compares it field by field. The sets cover one to
// three fields, labels of unequal width, and labels about two lines high (28 with Y = 14, 48 with
// Y = 25).
TEST(InsertItems, MultiInputGeometryFollowsTheUnitsOfTheFormFont) {
  struct TCase {
    Integer X, Y, Ascent, EditHeight, EditClientTop;
    std::vector<Integer> Widths, Heights;
    Integer EditWidth;
  };
  const TCase cases[] = {{11, 18, 13, 34, 9, {30, 34, 45}, {17, 17, 17}, 250},
                         {8, 14, 11, 23, 4, {60}, {28}, 100},
                         {15, 25, 19, 40, 8, {10, 90}, {24, 48}, 250}};
  for (const TCase& c : cases) {
    TMultiInputMetrics m;
    m.X = c.X;
    m.Y = c.Y;
    m.Ascent = c.Ascent;
    m.EditHeight = c.EditHeight;
    m.EditClientTop = c.EditClientTop;
    m.LabelWidths = c.Widths;
    m.LabelHeights = c.Heights;
    const TMultiInputLayout L = LayoutMultiInput(m, c.EditWidth);
    Integer widest = 0;
    for (Integer w : c.Widths) widest = std::max(widest, w);
    // The label column is the widest label plus one X. In the first case that is 45 + 11 = 56, and
    // the margin is 8 * 11 / 4 = 22, so the fields start at 78.
    const Integer p = widest + c.X;
    const Integer margin = MulDiv(8, c.X, 4);
    EXPECT_EQ(L.LabelColumn, p);
    // First case: (250 + 56) * 11 / 4 = 841.5, which rounds to 842.
    EXPECT_EQ(L.ClientWidth, MulDiv(c.EditWidth + p, c.X, 4));
    // Stops the test here on a wrong count, because the loop below indexes Edits by label.
    ASSERT_EQ(L.Edits.size(), c.Widths.size());
    Integer y = MulDiv(8, c.Y, 8);
    for (size_t i = 0; i < c.Widths.size(); ++i) {
      EXPECT_EQ(L.Labels[i].Left, margin);
      EXPECT_EQ(L.Labels[i].Top, y);
      EXPECT_EQ(L.Edits[i].Left, margin + p);
      // The baselines: the label's last line's and the field's text's meet.
      EXPECT_EQ(L.Edits[i].Top + c.EditClientTop + c.Ascent + 1,
                L.Labels[i].Top + c.Heights[i] - c.Y + c.Ascent + 1);
      EXPECT_EQ(L.Edits[i].Right, L.ClientWidth - margin);
      // The next label starts 5 below the field, not below the previous label: 8 + 34 + 5 = 47 for
      // the second row of the first case.
      y = L.Edits[i].Top + c.EditHeight + 5;
    }
    const Integer w = MulDiv(50, c.X, 4);
    EXPECT_EQ(L.Ok.Top, L.Edits.back().Bottom + 15);
    EXPECT_EQ(L.Cancel.Top, L.Ok.Top);
    EXPECT_EQ(L.Ok.Right - L.Ok.Left, w);
    EXPECT_EQ(L.Ok.Bottom - L.Ok.Top, MulDiv(14, c.Y, 8));
    // Two buttons, each followed by a margin, are set from the right edge. First case: w is 137.5
    // rounded to 138, so OK starts at 842 - 2 * 160 = 522 and Cancel at 682.
    EXPECT_EQ(L.Ok.Left, L.ClientWidth - 2 * (w + margin));
    EXPECT_EQ(L.Cancel.Left, L.ClientWidth - (w + margin));
    EXPECT_LT(L.Ok.Right, L.Cancel.Left);
    EXPECT_EQ(L.ClientHeight, L.Cancel.Bottom + 13);
  }
  // MulDiv rounds halves away from zero: (250 + 41) * 11 / 4 = 800.25 -> 800, 7 * 10 / 4 = 17.5 -> 18.
  EXPECT_EQ(MulDiv(291, 11, 4), 800);
  EXPECT_EQ(MulDiv(7, 10, 4), 18);
}

TEST(InsertItems, PasswordPromptsAndTheDialogsAnswerText) {
  // Every call writes this flag: it is true after the first prompt and must be back to false after
  // the second.
  Boolean password = false;
  EXPECT_EQ(ShownPrompt(u"\x01Password", password), u"Password");
  EXPECT_TRUE(password);
  // The leading mark counts only when text follows it; alone, it is shown as it stands and asks
  // for no password.
  EXPECT_EQ(ShownPrompt(u"\x01", password), u"\x01");
  EXPECT_FALSE(password);
  EXPECT_EQ(ShownPrompt(u"URL:", password), u"URL:");
  EXPECT_FALSE(password);

  const std::vector<String> values = {u"http://a/?q=\"1\"\\", u"", u"line\nnext\x01"};
  const String json = MultiInputValuesJSON(values);
  EXPECT_EQ(Utf8(json), "[\"http://a/?q=\\\"1\\\"\\\\\",\"\",\"line\\u000anext\\u0001\"]");
  std::vector<String> back;
  ASSERT_TRUE(ParseMultiInputValues(json, back));
  EXPECT_EQ(back, values);
  // In turn: no text, an unclosed list, a missing bracket after a value, a trailing comma, braces,
  // an unknown escape, a number, and text after the end. Each must fail and leave the caller's
  // vector as it was.
  for (const char16_t* bad : {u"", u"[", u"[\"a\"", u"[\"a\",]", u"{\"a\"}", u"[\"\\x\"]", u"[1]", u"[\"a\"] x"}) {
    std::vector<String> v = {u"kept"};
    EXPECT_FALSE(ParseMultiInputValues(bad, v)) << Utf8(bad);
    EXPECT_EQ(v.front(), u"kept");
  }
  // Blanks around the tokens are allowed. The vector still holds the three values from the round
  // trip, so the comparison also shows that a successful parse replaces the contents and does not
  // append.
  ASSERT_TRUE(ParseMultiInputValues(u" [ \"a\\u00e9\" , \"\\/\" ] ", back));
  EXPECT_EQ(back, (std::vector<String>{u"a\u00e9", u"/"}));
}

// The picture embedder reads only a regular file of a picture's size, through a link too; a pipe, a folder, a device
// or a huge sparse file are refused at once (none of them may hang the dialog's click or fill memory).
TEST(InsertItems, PictureFilesAreReadOnlyWhenRegularAndOfAPicturesSize) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("ht_picture_files_" + std::to_string(::getpid()));
  // Clears anything left under this name, since mkfifo and the symlink calls fail when their
  // target name already exists.
  fs::remove_all(dir);
  fs::create_directories(dir / "folder");
  { std::ofstream(dir / "a.png", std::ios::binary) << "\x89PNG\r\n"; }
  // Nothing ever writes to this pipe, so an ordinary blocking open for reading would wait forever.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  { std::ofstream(dir / "huge.png", std::ios::binary); }
  // 64 * 1048576 + 1 = 67108865 bytes, one more than 64 MiB. Growing the file by resizing writes
  // no picture data, which keeps the test quick.
  fs::resize_file(dir / "huge.png", (std::uintmax_t(64) << 20) + 1);
  fs::create_symlink(dir / "a.png", dir / "link.png");
  // With the next link, this shows that what a link points to decides, not the link itself: the
  // link to a.png is read, these two are refused.
  fs::create_symlink(dir / "pipe", dir / "link-to-pipe");
  fs::create_symlink("/dev/zero", dir / "link-to-zero");
  struct TCase {
    std::string Name;
    bool Read;
  };
  const TCase cases[] = {{(dir / "a.png").string(), true},          {(dir / "link.png").string(), true},
                         {(dir / "folder").string(), false},        {(dir / "pipe").string(), false},
                         {(dir / "link-to-pipe").string(), false},  {"/dev/zero", false},
                         {(dir / "link-to-zero").string(), false},  {(dir / "huge.png").string(), false},
                         {(dir / "missing.png").string(), false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Read) {
      const TBytes bytes = ReadPictureFile(Utf8ToUtf16(c.Name));
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\x89PNG\r\n");
    } else {
      // A missing file, a folder, a pipe, a device and an oversized file all raise the same
      // exception type, so a caller needs only one handler.
      EXPECT_THROW((void)ReadPictureFile(Utf8ToUtf16(c.Name)), EFOpenError);
    }
  }
  // Removes the links themselves and does not follow them, so /dev/zero is left alone.
  fs::remove_all(dir);
}

}  // namespace

}  // namespace ht
