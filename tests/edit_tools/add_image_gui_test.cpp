// The insert-image dialog and its item on the display: the controls at their places with their captions, the
// element list shown with "Set as background" and hidden again, OK refused on blanks (but accepted for an embedded
// picture, whose boxes are closed), the file dialog's answer; and the item inserting a file, a URL, an embedded
// picture (PNG data for any file), a background on the chosen block, or changing the current picture.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/base64.h"
#include "edit_tools/add_image_form.h"
#include "edit_tools/insert_dialog_items.h"
#include "elements/image_element.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/dialogs/edit_dialogs.h"
#include "platform/ui/dialogs/form_answer.h"
#include "platform/ui/main_loop.h"
#include "toolbar_item_fixture.h"

namespace ht {

namespace {

// Checks the insert-image form through its own controls, then the toolbar item that uses its
// answer. The AddImageForm tests work on a bare form with no editor, and one of them runs it
// modally with a hook that presses its buttons. The AddImageItemGui tests let a dialog hook answer
// with JSON keyed by the form's control names, then compare the editor's document with what that
// answer should produce. Both hooks are set through free functions and outlast the form or click
// they serve, so they have to be cleared once the test is done with them.
TEST(AddImageForm, ControlsStandAtTheirPlacesWithTheirCaptions) {
  TAddImageForm f;
  EXPECT_EQ(f.Caption(), u"Insert image");
  EXPECT_EQ(f.Width(), 548);
  EXPECT_EQ(f.Height(), 317);
  struct TCase {
    const char16_t* Name;
    Integer L, T, W, H;
    const char16_t* Text;
    Boolean Visible, Checked;
  };
  // The rows are compared by index with what DescribeFormControls returns, so their order is part
  // of the expectation. A new control needs its row at the matching position, not just at the end.
  const TCase cases[] = {
      {u"Label1", 24, 16, 16, 13, u"File", true, false},
      {u"Label2", 24, 72, 32, 13, u"or URL", true, false},
      {u"FileNameEdit", 24, 35, 489, 21, u"", true, false},
      {u"SelectFileBtn", 513, 33, 23, 22, u"...", true, false},
      {u"URLEdit", 24, 91, 512, 21, u"", true, false},
      {u"RadioGroup1", 24, 132, 209, 149, u"Align", true, false},
      {u"AlignInline", 40, 157, 113, 17, u"Inline", true, true},
      {u"AlignLeft", 40, 180, 113, 17, u"Left", true, false},
      {u"AlignRight", 40, 203, 113, 17, u"Right", true, false},
      {u"OKBtn", 359, 284, 75, 25, u"OK", true, false},
      {u"CancelBtn", 454, 284, 75, 25, u"Cancel", true, false},
      {u"Label3", 280, 179, 28, 13, u"Width", true, false},
      {u"WidthEdit", 326, 176, 97, 22, u"0", true, false},
      {u"AlignBackground", 40, 226, 113, 17, u"Set as background", true, false},
      {u"HeightEdit", 326, 221, 97, 22, u"0", true, false},
      {u"Label4", 277, 224, 31, 13, u"Height", true, false},
      {u"ElementCombo", 72, 249, 105, 21, u"", false, false},
      {u"EmbedBox", 280, 132, 177, 17, u"Embed image into document", true, false},
  };
  const std::vector<TFormControlInfo> got = DescribeFormControls(f);
  // The loop below indexes cases by the length of got, so a differing count has to stop the test
  // here.
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(Utf16ToUtf8(c.Name));
    EXPECT_EQ(got[i].Name, c.Name);
    const TRect& b = got[i].Bounds;
    // Bounds holds edges while the table holds sizes: OKBtn at left 359 and top 284 with size 75
    // by 25 has its right edge at 434 and its bottom at 309. Comparing the four numbers as one
    // vector shows them together when one is off.
    EXPECT_EQ((std::vector<Integer>{b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top}),
              (std::vector<Integer>{c.L, c.T, c.W, c.H}));
    EXPECT_EQ(got[i].Text, c.Text);
    EXPECT_EQ(got[i].Visible, c.Visible);
    EXPECT_EQ(got[i].Checked, c.Checked);
  }
  // Captions and masks alternate between the bars, and the masks under one caption are parted by
  // semicolons.
  EXPECT_EQ(f.FileOpenDialog1->Filter, u"Images|*.jpg;*.jpeg;*.png;*.bmp;*.gif|All files|*.*");
}

TEST(AddImageForm, SetAsBackgroundShowsTheElementListAndAnotherAlignmentHidesIt) {
  TAddImageForm f;
  struct TStep {
    // A pointer to member lets the table name a button without naming a form; it is bound to f in
    // the loop.
    TRadioButton* TAddImageForm::*Button;
    Boolean ListVisible;
  };
  // One form goes through the steps in turn, so a step starts from what the one before left. The
  // list is shown and hidden twice, and the last step moves between two alignments that both keep
  // it hidden.
  const TStep steps[] = {{&TAddImageForm::AlignBackground, true}, {&TAddImageForm::AlignLeft, false},
                         {&TAddImageForm::AlignBackground, true}, {&TAddImageForm::AlignRight, false},
                         {&TAddImageForm::AlignInline, false}};
  for (const TStep& s : steps) {
    (f.*s.Button)->Click();
    EXPECT_EQ(f.ElementCombo->Visible(), s.ListVisible);
    // One group: exactly the clicked button is checked.
    Integer checked = 0;
    // Each checked button adds one. A sum of 1 together with the clicked button being checked
    // means the other three are not.
    for (TRadioButton* r : {f.AlignInline, f.AlignLeft, f.AlignRight, f.AlignBackground}) checked += r->Checked();
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE((f.*s.Button)->Checked());
  }
}

TEST(AddImageForm, OkIsRefusedOnBlanksUnlessBothBoxesAreClosed) {
  struct TCase {
    const char16_t* File;
    const char16_t* Url;
    Boolean Closed;  // both boxes disabled
    TModalResult Result;
    Boolean CanClose;
  };
  // Spaces and tabs count as blank, and one filled box of the two is enough for OK. The same
  // blanks that refuse mrOk let mrCancel through, and they also pass with mrOk once both boxes are
  // disabled.
  const TCase cases[] = {
      {u"", u"", false, mrOk, false},        {u"   ", u"", false, mrOk, false},
      {u" \t", u"  ", false, mrOk, false},   {u"a.png", u"", false, mrOk, true},
      {u"", u"x.example/a.png", false, mrOk, true}, {u"", u"", false, mrCancel, true},
      {u"", u"", true, mrOk, true},
  };
  for (const TCase& c : cases) {
    // A new form for each case keeps the disabled boxes of one case from reaching the next.
    TAddImageForm f;
    f.FileNameEdit->SetText(c.File);
    f.URLEdit->SetText(c.Url);
    if (c.Closed) {
      f.FileNameEdit->SetEnabled(false);
      f.URLEdit->SetEnabled(false);
    }
    // CloseQuery is asked directly with the result a button would give, so no window has to be
    // shown.
    EXPECT_EQ(f.CloseQuery(c.Result), c.CanClose) << Utf16ToUtf8(c.File) << "|" << Utf16ToUtf8(c.Url);
  }
}

TEST(AddImageForm, TheShownDialogStaysOpenOnARefusedOkAndCancelCloses) {
  TAddImageForm f;
  std::vector<TModalResult> seen;
  // The hook runs inside ShowModal, which does not return until the form gets a result. It
  // therefore has to end the form itself, which the Cancel click at its end does.
  SetModalFormShownHook([&](TModalForm& F) {
    auto& form = static_cast<TAddImageForm&>(F);
    form.FileNameEdit->SetText(u"   ");
    form.OKBtn->Click();
    // Read before Cancel is clicked, since that click sets a result of its own. A refused OK
    // leaves mrNone behind, which keeps the modal loop going.
    seen.push_back(F.ModalResult());
    EXPECT_TRUE(F.Modal());
    EXPECT_TRUE(F.Visible());
    form.CancelBtn->Click();
  });
  EXPECT_EQ(f.ShowModal(), mrCancel);
  SetModalFormShownHook(nullptr);
  // The single entry also shows that the hook ran exactly once.
  EXPECT_EQ(seen, std::vector<TModalResult>{mrNone});
  EXPECT_FALSE(f.Visible());
}

TEST(AddImageForm, TheFileDialogReplacesTheNameOnlyWhenConfirmed) {
  TAddImageForm f;
  f.FileNameEdit->SetText(u"old.png");
  String started;
  // While this is null the hook cancels the dialog; pointing it at a string makes the next click a
  // confirmed one.
  const String* answer = nullptr;
  SetEditDialogHook([&](const String& Kind, const String&, String& Value, Boolean& Handled) {
    EXPECT_EQ(Kind, u"open");
    Handled = true;
    // Value carries data both ways: it comes in as the name now in the box and goes out as the
    // chosen one.
    started = Value;
    if (!answer) return false;
    Value = *answer;
    return true;
  });
  // This click is cancelled, so the box has to keep its old name although the dialog was opened
  // with it.
  f.SelectFileBtn->Click();
  EXPECT_EQ(started, u"old.png");
  EXPECT_EQ(f.FileNameEdit->Text(), u"old.png");
  const String chosen = u"/tmp/new.png";
  answer = &chosen;
  f.SelectFileBtn->Click();
  EXPECT_EQ(f.FileNameEdit->Text(), u"/tmp/new.png");
  // The lambda refers to locals of this test, so it must not stay installed after they are gone.
  SetEditDialogHook(nullptr);
}

TEST(AddImageItem, AddressesOfFilesAndTypedUrls) {
  const std::pair<const char16_t*, const char16_t*> files[] = {
      {u"C:\\pics\\a.png", u"file://C:/pics/a.png"},
      {u"/home/u/a b.png", u"file:///home/u/a b.png"},
      {u"FILE:///x.png", u"FILE:///x.png"}};
  for (const auto& [in, out] : files) EXPECT_EQ(PictureFileUrl(in), out);
  const std::pair<const char16_t*, const char16_t*> urls[] = {{u"x.example/a.png", u"http://x.example/a.png"},
                                                              {u"HTTP://x/a.png", u"HTTP://x/a.png"},
                                                              {u"https://x/a.png", u"https://x/a.png"},
                                                              {u"ftp://x/a.png", u"http://ftp://x/a.png"}};
  for (const auto& [in, out] : urls) EXPECT_EQ(PictureWebUrl(in), out);
}

// Fixture for the item's tests. ClickAddImage builds a toolbar holding just this item, clicks its
// face and plays back scripted answers, leaving the requests in Asked for the test to check.
class AddImageItemGui : public TToolbarItemTest {
 protected:
  void TearDown() override {
    // ClickAddImage leaves its hook installed, and that hook refers to the call's own locals. The
    // next call replaces it; the last one is cleared here.
    SetEditDialogHook(nullptr);
    TToolbarItemTest::TearDown();
  }

  // Clicks the item with the dialog answered by Answers in turn (nullptr: cancelled); the kinds asked and the
  // state each was asked with.
  void ClickAddImage(THtmlEditor* E, const std::vector<const char16_t*>& Answers) {
    size_t next = 0;
    // Starting empty makes Asked[0] the first request of this click, also when a test clicks more
    // than once.
    Asked.clear();
    SetEditDialogHook([&](const String& Kind, const String&, String& Value, Boolean& Handled) {
      Asked.push_back(Kind + u" " + Value);
      Handled = true;
      // A null entry does not move next on, so once a script reaches one, further requests are
      // cancelled too, as they are when the script runs out. An item that asks again after a
      // refusal thus cannot loop here forever.
      if (next >= Answers.size() || !Answers[next]) return false;
      Value = Answers[next++];
      return true;
    });
    auto tb = Toolbar(E, {THtEditContextAddImage::ClassRef()});
    TElement* face = ById(tb->Document(), u"addimage");
    // A failed assertion only leaves this method, not the calling test, which is why callers check
    // Asked before indexing it.
    ASSERT_NE(face, nullptr);
    Click(*tb, face);
  }

  static std::string WriteFile(const std::string& Name, const std::string& Bytes) {
    const std::string path = ::testing::TempDir() + Name;
    // Binary mode keeps the bytes from being translated. The stream is a temporary, so the file is
    // flushed and closed before the path is returned.
    std::ofstream(path, std::ios::binary) << Bytes;
    return path;
  }

  // One entry per request of the last click, as the kind, a space and the state in JSON, such as a
  // text starting with "addimage {".
  std::vector<String> Asked;
};

TEST_F(AddImageItemGui, InsertsFilesUrlsEmbeddedPicturesAndBackgrounds) {
  // The expected base64 is made from these same bytes, so the cases show that a file is embedded
  // byte for byte, even with content that is no picture.
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "not really a picture";
  const std::string jpegPath = WriteFile("k4b-a.jpg", jpeg);
  const String jpegName = Utf8ToUtf16(jpegPath);
  const String base64 = FastBase64Encode(std::string_view(jpeg));
  struct TCase {
    const char* Name;
    String Answer;
    // Pairs are parted by spaces, so a value here cannot contain one. A value ending in a comma
    // stands for embedded data, and the check adds the base64 text to it.
    const char* Img;         // attribute=value pairs the inserted img carries ("" for none inserted)
    const char* Background;  // the element that takes a background and what it carries
  };
  // Escapes a path for use inside a JSON string, so a backslash becomes two. Without this a
  // temporary directory written with backslashes would spoil the answer.
  auto json = [](const String& S) {
    String out;
    for (Char c : S) {
      if (c == u'\\' || c == u'"') out += u'\\';
      out += c;
    }
    return out;
  };
  // A file name of blanks gives way to the URL beside it. ElementCombo counts outwards from the
  // nearest block: 1 is the div around the paragraph, and with no index given the background lands
  // on the paragraph itself.
  const TCase cases[] = {
      {"file", u"{\"FileNameEdit\": \"C:\\\\pics\\\\a.png\"}", "src=file://C:/pics/a.png", ""},
      {"blank file beside a url", u"{\"FileNameEdit\": \"  \", \"URLEdit\": \"https://x.example/c.png\"}",
       "src=https://x.example/c.png", ""},
      {"url", u"{\"URLEdit\": \"x.example/a.png\", \"WidthEdit\": 40, \"HeightEdit\": 30, \"AlignLeft\": true}",
       "src=http://x.example/a.png width=40 height=30 align=left", ""},
      {"embedded jpeg", u"{\"FileNameEdit\": \"" + json(jpegName) + u"\", \"EmbedBox\": true}",
       "src=data:image/PNG;base64,", ""},
      {"background on the block's parent",
       u"{\"URLEdit\": \"x.example/b.png\", \"AlignBackground\": true, \"ElementCombo\": 1}", "",
       "div style=background-image: url('http://x.example/b.png');"},
      {"embedded background", u"{\"FileNameEdit\": \"" + json(jpegName) + u"\", \"EmbedBox\": true, "
                              u"\"AlignBackground\": true}", "", "p background=data:image/bitmap;base64,"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THtmlEditor* e = NewEditor(u"<div id=\"d\"><p id=\"p\">ab</p></div>");
    PlaceCaret(e, 1);
    ClickAddImage(e, {c.Answer.c_str()});
    ASSERT_FALSE(Asked.empty());
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(Utf16ToUtf8(Asked[0]).rfind("addimage {", 0), 0u);
    // The element list offers the nearest block and each ancestor below html.
    TElement* img = ByTag(e->Doc()->Body(), u"img");
    if (*c.Img) {
      ASSERT_NE(img, nullptr) << Utf8(BodyHTML(e));
      std::string pairs = c.Img;
      // The third case, for example, yields four pairs: src, width, height and align. After the
      // last pair end is the string's length, so at moves past it and the loop stops.
      for (size_t at = 0; at < pairs.size();) {
        size_t end = pairs.find(' ', at);
        if (end == std::string::npos) end = pairs.size();
        const std::string pair = pairs.substr(at, end - at);
        // Only the first equals sign divides name from value, so a value may hold more of them.
        const size_t eq = pair.find('=');
        const std::string name = pair.substr(0, eq), value = pair.substr(eq + 1);
        if (value.back() == ',')  // an embedded picture's bytes live in the image and are written with it
          EXPECT_NE(Utf8(BodyHTML(e)).find(name + "=\"" + value + Utf8(base64) + "\""), std::string::npos)
              << Utf8(BodyHTML(e));
        else
          EXPECT_EQ(Utf8(img->GetAttribute(Utf8ToUtf16(name))), value) << name;
        at = end + 1;
      }
    } else {
      EXPECT_EQ(img, nullptr) << Utf8(BodyHTML(e));
    }
    if (*c.Background) {
      // The text is cut at its first space and then at the first equals sign: "div
      // style=background-image: url(...);" gives the tag div, the attribute style and the rest as
      // value, whose own spaces are kept.
      const std::string b = c.Background;
      const std::string tag = b.substr(0, b.find(' '));
      const std::string rest = b.substr(b.find(' ') + 1);
      const std::string attr = rest.substr(0, rest.find('='));
      std::string value = rest.substr(rest.find('=') + 1);
      if (value.back() == ',') value += Utf8(base64);
      TElement* target = e->Doc()->GetElementbyId(tag == "div" ? u"d" : u"p");
      ASSERT_NE(target, nullptr);
      EXPECT_TRUE(HasCompact(target->GetAttribute(Utf8ToUtf16(attr)), Utf8ToUtf16(value)))
          << Utf8(target->GetAttribute(Utf8ToUtf16(attr)));
    }
    delete e;
  }
}

TEST_F(AddImageItemGui, BlanksAreRefusedAndAMissingFileChangesNothing) {
  THtmlEditor* e = NewEditor(u"<p>ab</p>");
  PlaceCaret(e, 1);
  const String before = BodyHTML(e);
  // The blank name is refused and the dialog asked again, this time with the kind "refused"; the
  // null entry then cancels. Hence two requests and an unchanged document.
  ClickAddImage(e, {u"{\"FileNameEdit\": \"   \"}", nullptr});
  ASSERT_EQ(Asked.size(), 2u);
  EXPECT_EQ(Utf16ToUtf8(Asked[1]).rfind("refused {", 0), 0u);
  EXPECT_EQ(BodyHTML(e), before);
  const std::string missing = ::testing::TempDir() + "k4b-missing.png";
  // Clears away a file left by an earlier run. There is usually none, so the result does not
  // matter.
  std::remove(missing.c_str());
  const String answer = u"{\"FileNameEdit\": \"" + Utf8ToUtf16(missing) + u"\", \"EmbedBox\": true}";
  // Embedding has to read the file, so a missing one raises the exception out of the click, before
  // the document is touched.
  EXPECT_THROW(ClickAddImage(e, {answer.c_str()}), EFOpenError);
  EXPECT_EQ(BodyHTML(e), before);
  delete e;
}

TEST_F(AddImageItemGui, ACurrentPictureIsChangedAlsoWhenEmbedded) {
  struct TCase {
    const char* Name;
    const char16_t* Html;
    const char16_t* Answer;
    const char* State;  // a part of the state the dialog was asked with
    const char16_t* Src;
    const char16_t* Align;
    const char16_t* Style;
  };
  // In the linked case float: right in the style makes the dialog open with AlignRight set, though
  // the image has no align attribute. In the embedded case the answer gives neither file nor URL,
  // and the null Src says the old source must survive.
  const TCase cases[] = {
      {"linked", u"<p>a<img id=\"i\" src=\"http://x.example/a.png\" style=\"float: right; width: 20px\">b</p>",
       u"{\"URLEdit\": \"http://x.example/c.png\", \"AlignLeft\": true, \"HeightEdit\": 9}",
       "\"URLEdit\":\"http://x.example/a.png\",\"AlignInline\":false,\"AlignLeft\":false,\"AlignRight\":true",
       u"http://x.example/c.png", u"left", u"height:9px"},
      {"embedded", u"<p>a<img id=\"i\" src=\"data:image/png;base64,iVBORw0KGgo=\">b</p>",
       u"{\"AlignRight\": true, \"WidthEdit\": 12}", "\"EmbedBox\":true", nullptr, u"right", u"width:12px"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THtmlEditor* e = NewEditor(c.Html);
    TElement* img = e->Doc()->GetElementbyId(u"i");
    ASSERT_NE(img, nullptr);
    // Making the image current is what turns the item from inserting a picture to changing this
    // one.
    e->SetCurrent(img);
    const String src = img->GetAttribute(u"src");
    ClickAddImage(e, {c.Answer});
    // One request means the answer was accepted at once, also for the embedded picture with no
    // name in either box.
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_NE(Utf16ToUtf8(Asked[0]).find(c.State), std::string::npos) << Utf16ToUtf8(Asked[0]);
    // Looked up again by id, so the checks do not rely on the old pointer outliving the change.
    img = e->Doc()->GetElementbyId(u"i");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->GetAttribute(u"src"), c.Src ? String(c.Src) : src);
    EXPECT_EQ(img->GetAttribute(u"align"), c.Align);
    EXPECT_TRUE(HasCompact(img->GetAttribute(u"style"), c.Style)) << Utf8(img->GetAttribute(u"style"));
    delete e;
  }
}

}  // namespace

}  // namespace ht
