// The viewer's named image sources without a display: their registration, the names that outside URLs may pick,
// the dialog icon table and the pictures of the application's components; and the system colours for documents. The icons themselves are checked by htcli_image_source_test.sh, in
// processes whose XDG data folders hold the project's test theme.
#include "document/named_image_sources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/color_values.h"
#include "canvas/canvas.h"
#include "canvas/images.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/html_global.h"
#include "markup/node.h"
#include "platform/gfx/pictures.h"
#include "platform/rtl/system_colors.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/application.h"
#include "platform/ui/image_list.h"

namespace ht {
namespace {

const THtBytes kUntouched = {1, 2, 3};

// What the shared object answers for URL, with the bytes it left in a buffer that held kUntouched.
struct TAnswer {
  Boolean Found = false;
  THtBytes Data;
};

TAnswer Ask(const String& Url) {
  TAnswer answer;
  answer.Data = kUntouched;
  answer.Found = GetHtGlobal()->GetImage(nullptr, Url, answer.Data);
  return answer;
}

TEST(NamedImageSourcesTest, TheLayerRegistersTheFourSourcesAndTheThemeColourCallback) {
  const std::shared_ptr<IHtGlobal> global = GetHtGlobal();
  for (const char16_t* url : {u"_shellsmallicons/.pdf", u"_shelllargeicons/.pdf", u"_dialogicons/shield",
                              u"_forms/Form/Logo", u"_DialogIcons/shield", u"_FORMS/x"})
    EXPECT_TRUE(global->IsVirtualImage(url)) << Utf16ToUtf8(url);
  EXPECT_FALSE(global->IsVirtualImage(u"_dialogicons")) << "a name without its slash names no source";
  EXPECT_EQ(THtmlNode::ThemeColorPrc(), &StyleThemeColor);
  // Starting the layer again registers nothing twice.
  RegisterViewerImageSources();
  EXPECT_TRUE(global->IsVirtualImage(u"_forms/x"));
}

TEST(NamedImageSourcesTest, DialogNamesMapExactlyAndAnythingElseIsTheComputer) {
  const struct {
    const char16_t* Name;
    const char* Icon;
  } cases[] = {
      {u"information", "dialog-information"}, {u"asterisk", "dialog-information"},
      {u"hand", "dialog-error"},              {u"error", "dialog-error"},
      {u"question", "dialog-question"},       {u"exclamation", "dialog-warning"},
      {u"warning", "dialog-warning"},         {u"shield", "security-high"},
      {u"Shield", "computer"},                {u"shield ", "computer"},
      {u"", "computer"},                      {u"../shield", "computer"},
      {u"winlogo", "computer"},
  };
  for (const auto& c : cases) EXPECT_STREQ(DialogIconThemeName(c.Name), c.Icon) << Utf16ToUtf8(c.Name);
  EXPECT_STREQ(DialogIconThemeName(String(1'000'000, u'x')), "computer");
}

TEST(NamedImageSourcesTest, OutsideNamesPickOnlyPlainFileNames) {
  const struct {
    String Name;
    Boolean Plain;
  } cases[] = {
      {u".pdf", true},
      {u"report 2026.PDF", true},
      {u"x.tar.gz", true},
      {String(MaxImageSourceName - 4, u'a') + u".pdf", true},
      {String(MaxImageSourceName - 3, u'a') + u".pdf", false},
      {u"", false},
      {u"/etc/passwd", false},
      {u"a/b.pdf", false},
      {u"..", false},
      {u"../x.pdf", false},
      {u"x..pdf", false},
      {u"a\\b.pdf", false},
      {String(u"a\0b.pdf", 7), false},
      {u"line\nbreak.pdf", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.Name), c.Plain) << Utf16ToUtf8(c.Name.substr(0, 40));
}

TEST(NamedImageSourcesTest, ShellSourcesRefuseNamesThatCouldReachFilesAndLeaveTheBufferAlone) {
  const String huge = String(200'000, u'a') + u".pdf";
  for (const String& source : {String(u"_shellsmallicons/"), String(u"_shelllargeicons/")}) {
    for (const String& rest : {String(u"../../../etc/passwd"), String(u"/etc/passwd"), String(u"dir/x.pdf"),
                               String(u"..\\x.pdf"), String(), huge}) {
      const TAnswer answer = Ask(source + rest);
      EXPECT_FALSE(answer.Found) << Utf16ToUtf8((source + rest).substr(0, 60));
      EXPECT_EQ(answer.Data, kUntouched);
    }
  }
}

// A form of the application with a picture, an image component without one, an image list of two entries and a
// component that holds no picture.
class FormsSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = new TComponent(Application());
    Form->SetName(u"ChatForm");
    auto* logo = new TImage(Form);
    logo->SetName(u"Logo");
    logo->SetPicture(TPicture::Filled(3, 2, 0xFFCC2200u));
    LogoPng = logo->SavePictureToBytes();
    (new TImage(Form))->SetName(u"Blank");
    auto* icons = new TImageList(Form, 4, 4);
    icons->SetName(u"Icons");
    icons->Add(TPicture::Filled(4, 4, 0xFF0000FFu));
    icons->Add(TPicture::Filled(4, 4, 0xFF00FF00u));
    SecondIconPng = icons->GetPng(1);
    (new TComponent(Form))->SetName(u"Other");
  }
  void TearDown() override { delete Form; }

  TComponent* Form = nullptr;
  THtBytes LogoPng, SecondIconPng;
};

TEST_F(FormsSourceTest, NamesAFormThenAPictureOrAnImageListEntry) {
  const struct {
    const char16_t* Url;
    const THtBytes* Picture;  // nullptr: no image
  } cases[] = {
      {u"_forms/ChatForm/Logo", &LogoPng},
      {u"_forms/chatform/LOGO", &LogoPng},
      {u"_forms/ChatForm/Logo/7", &LogoPng},  // an image component has no entries: the index plays no part
      {u"_forms/ChatForm/Icons/1", &SecondIconPng},
      {u"_forms/ChatForm/Icons/+1", &SecondIconPng},
      {u"_forms/ChatForm/Icons/2", nullptr},   // past the end
      {u"_forms/ChatForm/Icons/-1", nullptr},
      {u"_forms/ChatForm/Icons/1x", nullptr},
      {u"_forms/ChatForm/Icons/99999999999", nullptr},
      {u"_forms/ChatForm/Icons/", nullptr},   // the "/" stays in the name
      {u"_forms/ChatForm/Icons", nullptr},    // a list without an index
      {u"_forms/ChatForm/Blank", nullptr},    // an image without a picture
      {u"_forms/ChatForm/Other", nullptr},
      {u"_forms/ChatForm/Missing", nullptr},
      {u"_forms/ChatForm", nullptr},
      {u"_forms/MissingForm/Logo", nullptr},
      {u"_forms/", nullptr},
      {u"_forms/../ChatForm/Logo", nullptr},
  };
  for (const auto& c : cases) {
    const TAnswer answer = Ask(c.Url);
    EXPECT_EQ(answer.Found, c.Picture != nullptr) << Utf16ToUtf8(c.Url);
    EXPECT_EQ(answer.Data, c.Picture ? *c.Picture : kUntouched) << Utf16ToUtf8(c.Url);
  }
}

TEST_F(FormsSourceTest, PicturesArePngOfTheComponentsPixels) {
  const TAnswer answer = Ask(u"_forms/ChatForm/Icons/1");
  ASSERT_TRUE(answer.Found);
  const gfx::TGfxPicture picture = gfx::DecodePicture(answer.Data.data(), answer.Data.size());
  EXPECT_EQ(picture.Format, gfx::gpfPNG);
  EXPECT_EQ(picture.Width, 4);
  EXPECT_EQ(picture.Height, 4);
  EXPECT_EQ(picture.Frames.front().Pixels.Pixel(3, 3), 0xFF00FF00u);
}

TEST_F(FormsSourceTest, ADocumentShowsTheComponentsPictureAndCachesAMissingOneAsNone) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  THtImage* logo = doc->GetImage(u"_forms/ChatForm/Logo", nullptr, false);
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->LoadState.load(), 2);
  EXPECT_EQ(logo->Kind, 4);  // PNG
  EXPECT_EQ(doc->GetImage(u"_forms/ChatForm/Logo", nullptr, false), logo);
  // An entry past the end is no picture for the document either (nothing else serves it: no host events).
  THtImage* missing = doc->GetImage(u"_forms/ChatForm/Icons/5", nullptr, false);
  EXPECT_TRUE(missing == nullptr || !missing->HasData());
}

TEST_F(FormsSourceTest, AFreedFormIsNoLongerFound) {
  delete Form;
  Form = nullptr;
  EXPECT_FALSE(Ask(u"_forms/ChatForm/Logo").Found);
}

TEST_F(FormsSourceTest, AHugeNameIsRefusedWithoutALookup) {
  EXPECT_FALSE(Ask(u"_forms/ChatForm/Logo/" + String(MaxImageSourceName, u'1')).Found);
  EXPECT_FALSE(Ask(u"_forms/" + String(1'000'000, u'A')).Found);
}

TEST(ThemeColorTest, SystemColoursAreTheSystemsWithFullAlpha) {
  const struct {
    Integer Color;
    Cardinal Argb;
  } cases[] = {
      {COLOR_WINDOW, 0xFFFFFFFFu},
      {COLOR_HIGHLIGHT, 0xFF0A246Au},
      {COLOR_INFOBK, 0xFFFFFFE1u},
      {static_cast<Integer>(0xFF000000u | COLOR_HIGHLIGHT), 0xFF0A246Au},  // already in reference form
      {COLOR_HOTLIGHT, 0xFF000080u},
      {200, 0xFF000000u},  // no such index: black, as the platform answers
  };
  for (const auto& c : cases) EXPECT_EQ(StyleThemeColor(c.Color), c.Argb) << c.Color;
  // Documents reach them by name through the callback the layer installed.
  EXPECT_EQ(HtmlColorToARGB(u"highlight"), 0xFF0A246Au);
  EXPECT_EQ(HtmlColorToARGB(u"infobk"), 0xFFFFFFE1u);
}

}  // namespace
}  // namespace ht
