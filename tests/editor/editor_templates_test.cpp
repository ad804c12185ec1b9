// Templates without a window: the ten registered functions, the registry, the variable lookup by path, the two
// menus and the field labels.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/dictionary.h"
#include "document/html_global.h"
#include "editor/editor_templates.h"
#include "markup/xml_node.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/popup_menu.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

String Call(const String& Name, const String& Text) {
  THtTemplateFunctionContainer* c = FindTemplateFunction(Name);
  if (!c) throw Exception(u"no function " + Name);
  return c->F(Text);
}

TEST(TemplateFunctions, GiveTheirResults) {
  struct Case {
    const char* Name;
    const char* Text;
    const char* Result;
  } cases[] = {
      {"eq", "x=x:yes", "yes"},
      {"eq", "x=y:yes", ""},
      {"eq", "X=x:yes", ""},
      {"eq", "=x", "=x"},
      {"eq", "no operands", "no operands"},
      {"eq", "a=a:b:c", "b:c"},
      {"charstorects", "ab", "<div class=\"charrect\">a</div><div class=\"charrect\">b</div>"},
      {"charstorects", "", ""},
      // Text never becomes markup.
      {"charstorects", "<&>\"",
       "<div class=\"charrect\">&lt;</div><div class=\"charrect\">&amp;</div><div class=\"charrect\">&gt;</div>"
       "<div class=\"charrect\">&quot;</div>"},
      // A character beyond the basic plane stays whole in one div.
      {"charstorects", "x\xF0\x9F\x98\x80", "<div class=\"charrect\">x</div><div class=\"charrect\">\xF0\x9F\x98\x80</div>"},
      {"trim", " \t\x01 ab c \r\n", "ab c"},
      {"trim", " \t\x01\x1F  ", ""},
      {"upper", "stra\xC3\x9F" "e \xC3\xA9t\xC3\xA9", "STRA\xC3\x9F" "E \xC3\x89T\xC3\x89"},
      {"lower", "\xC3\x89T\xC3\x89 ABC", "\xC3\xA9t\xC3\xA9 abc"},
      {"padleft", "5 ab", "   ab"},
      {"padleft", "2 abc", "abc"},
      {"padleft", "-3 ab", "ab"},
      {"padleft", "no-blank", "no-blank"},
      {"formatmoney", "1234567.891", "1 234 567.89"},
      {"formatmoney", "12345678901234", "12 345 678 901 234"},
      {"formatmoney", "-1234.5", "-1 234.5"},
      {"formatmoney", "5", "5"},
      {"formatmoney", "not a number", "0"},
      // "|" comes before a blank: a date with a time of day needs it.
      {"formatdate", "05.03.2024 10:11|dd.mm.yyyy hh:nn", "05.03.2024 10:11"},
      {"formatdate", "05.03.2024 yyyy-mm-dd", "2024-03-05"},
      {"formatdate", "not a date|yyyy", "not a date|yyyy"},
      {"formatdate", "nodelimiter", "nodelimiter"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf16ToUtf8(Call(U(c.Name), U(c.Text))), c.Result) << c.Name << "(" << c.Text << ")";
  // The date is now's, in the pattern given.
  EXPECT_EQ(Call(u"date", u"yyyy").size(), 4u);
}

TEST(TemplateFunctions, PadLeftRefusesCountsItWouldNotAllocate) {
  for (const char* text : {"70000 x", "99999999999 x", "x y", " y"})
    EXPECT_THROW(Call(u"padleft", U(text)), EConvertError) << text;
  EXPECT_EQ(Call(u"padleft", u"65536 x").size(), 65536u);
}

// "include" reads regular files inside the allowed folders only.
class TemplateInclude : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ht_template_include_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Root = pattern;
    fs::create_directories(Root / "in" / "sub");
    Write(Root / "in" / "utf8.txt", "caf\xC3\xA9 <b>");
    Write(Root / "in" / "sub" / "ansi.txt", "caf\xE9");
    Write(Root / "secret.txt", "secret");
    fs::create_symlink(Root / "secret.txt", Root / "in" / "link.txt");
    ASSERT_EQ(mkfifo((Root / "in" / "fifo").c_str(), 0600), 0);
    // Larger than an include may be: a sparse file, so nothing is written.
    { std::ofstream(Root / "in" / "big.txt"); }
    fs::resize_file(Root / "in" / "big.txt", kMaxTemplateIncludeSize + 1);
    Saved = GetHtGlobal()->GetAllowedFolders();
    GetHtGlobal()->SetAllowedFolders({U((Root / "in").string())});
  }
  void TearDown() override {
    GetHtGlobal()->SetAllowedFolders(Saved);
    fs::remove_all(Root);
  }
  static void Write(const fs::path& P, const std::string& Bytes) { std::ofstream(P, std::ios::binary) << Bytes; }

  fs::path Root;
  std::vector<String> Saved;
};

TEST_F(TemplateInclude, ReadsFilesInsideTheAllowedFoldersOnly) {
  EXPECT_EQ(Call(u"include", U((Root / "in" / "utf8.txt").string())), U("caf\xC3\xA9 <b>"));
  EXPECT_EQ(Call(u"include", u"utf8.txt"), U("caf\xC3\xA9 <b>"));   // a relative name, in the folder
  EXPECT_EQ(Call(u"include", u"sub/ansi.txt"), U("caf\xC3\xA9"));  // not UTF-8: the system code page
  const std::string refused[] = {
      (Root / "secret.txt").string(),             // outside
      (Root / "in" / ".." / "secret.txt").string(),  // climbing out
      "../secret.txt",
      "sub/../utf8.txt",                          // no ".." at all
      (Root / "in" / "link.txt").string(),        // a link that leads out
      "link.txt",
      (Root / "in" / "fifo").string(),            // not a regular file
      (Root / "in" / "big.txt").string(),         // too large
      (Root / "in" / "sub").string(),             // a folder
      (Root / "in" / "missing.txt").string(),
      "",
      "/etc/passwd",
  };
  for (const std::string& name : refused) EXPECT_THROW(Call(u"include", U(name)), EFOpenError) << name;
}

TEST(TemplateRegistry, HoldsTheTenFunctionsAndReplacesByNameInAnyCase) {
  TemplateFunctionsShutdown();
  THtObjectDictionary* functions = TemplateFunctions();
  ASSERT_NE(functions, nullptr);
  EXPECT_EQ(functions->Count(), 10);
  for (const char* name : {"upper", "lower", "trim", "include", "charstorects", "padleft", "date", "formatmoney",
                           "formatdate", "eq"})
    EXPECT_NE(FindTemplateFunction(U(name)), nullptr) << name;
  // Upper after upper: one function, captioned as registered last, found in any case.
  RegisterTemplateFunction(u"Upper", FindTemplateFunction(u"lower")->F);
  EXPECT_EQ(functions->Count(), 10);
  THtTemplateFunctionContainer* c = FindTemplateFunction(u"UPPER");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Caption, u"Upper");
  EXPECT_EQ(c->Name, u"upper");
  EXPECT_EQ(c->F(u"AbC"), u"abc");
  THtTemplateStorage storage(nullptr);
  TMenuItem menu;
  storage.CreateFunctionMenu(&menu);
  Integer uppers = 0;
  for (Integer i = 0; i < menu.Count(); ++i) uppers += menu.Items(i)->Caption == u"Upper" ? 1 : 0;
  EXPECT_EQ(uppers, 1);
  // Shut down and used again: the ten built-in functions as they were.
  TemplateFunctionsShutdown();
  EXPECT_EQ(FindTemplateFunction(u"upper")->Caption, u"upper");
  EXPECT_EQ(Call(u"upper", u"ab"), u"AB");
}

class TemplateStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    Storage.RegisterVariable(THtXMLNode::Create(String(
        u"<client caption=\"Client\"><name caption=\"Name\" sample=\"Ann\"/><city caption=\"City\"/></client>")));
    Storage.RegisterVariable(THtXMLNode::Create(String(u"<a caption=\"A\"><b sample=\"B1\"/></a>")));
    // A second variable of one name: a path may go through it.
    Storage.RegisterVariable(THtXMLNode::Create(String(u"<a><c sample=\"C1\"/></a>")));
  }
  THtTemplateStorage Storage{nullptr};
};

TEST_F(TemplateStorage, FindsVariablesByDottedNamesOnly) {
  THtXMLNode* name = Storage.FindVariable(u"client.name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->Tag(), u"name");
  EXPECT_EQ(Storage.FindVariable(u"client.name(x)"), name);
  EXPECT_EQ(Storage.FindVariable(u"client")->Tag(), u"client");
  ASSERT_NE(Storage.FindVariable(u"a.c"), nullptr);
  EXPECT_EQ(Storage.FindVariable(u"a.c")->GetAttribute(u"sample"), u"C1");
  EXPECT_EQ(THtTemplateStorage::VariablePath(name), u"client.name");
  // Nothing that is not a dotted list of names is looked up, whatever a query language would make of it.
  for (const char* path : {"client.town", "client/name", "//name", "client[1]", "client|client.name", "*", "..",
                           "client..name", ".client", "client.", "", "name", "client.name[@sample='Ann']",
                           "client.*", "client .name", "count(//*)"})
    EXPECT_EQ(Storage.FindVariable(U(path)), nullptr) << path;
}

TEST_F(TemplateStorage, MenusListVariablesAndFunctions) {
  TMenuItem menu;
  menu.Add(std::make_unique<TMenuItem>());
  for (int round = 0; round < 2; ++round) {
    Storage.CreateMenu(&menu);
    ASSERT_EQ(menu.Count(), 3);  // always from an empty item
    TMenuItem* client = menu.Items(0);
    EXPECT_EQ(client->Caption, u"Client");
    EXPECT_FALSE(client->OnClick);
    ASSERT_EQ(client->Count(), 2);
    EXPECT_EQ(client->Items(0)->Caption, u"Name");
    EXPECT_EQ(client->Items(1)->Caption, u"City");
    EXPECT_TRUE(client->Items(0)->OnClick);
    EXPECT_TRUE(client->Items(1)->OnClick);
    EXPECT_EQ(menu.Items(2)->Caption, u"");
  }
  TMenuItem functions;
  Storage.CreateFunctionMenu(&functions);
  Storage.CreateFunctionMenu(&functions);
  EXPECT_EQ(functions.Count(), 2 * TemplateFunctions()->Count());  // never cleared
  // In the registry's slot order.
  Integer pos = 0, i = 0;
  while (TObject* o = TemplateFunctions()->GetNext(pos))
    EXPECT_EQ(functions.Items(i++)->Caption, static_cast<THtTemplateFunctionContainer*>(o)->Caption);
  // Cleared, the storage holds nothing.
  Storage.Clear();
  Storage.CreateMenu(&menu);
  EXPECT_EQ(menu.Count(), 0);
  EXPECT_EQ(Storage.FindVariable(u"client"), nullptr);
}

TEST_F(TemplateStorage, LabelsFieldsInEachMode) {
  Storage.RegisterVariable(THtXMLNode::Create(
      String(u"<customer caption=\"Customer\"><name caption=\"Name\" sample=\"A1\"/></customer>")));
  struct Case {
    const char* Param;
    THtTemplateMode Mode;
    const char* Label;
  } cases[] = {
      {"{{#upper}}{{customer.name}}", htmName, "upper(customer.name)"},
      {"{{#upper}}{{customer.name}}", htmCaption, "upper(Customer.Name)"},
      {"{{#upper}}{{customer.name}}", htmValue, "upper(A1)"},
      {"{{#x}}{{customer.name}}", htmName, "customer.name"},  // not a function: dropped
      {"{{#trim}}{{#upper}}{{a.b}}{{/upper}}{{/trim}}", htmName, "trim(upper(a.b))"},
      {"{{customer.name}}", htmValue, "A1"},
      {"{{client.city}}", htmValue, ""},  // no sample
      {"{{customer.town}}", htmName, ""},
      {"{{#upper", htmName, ""},
      {"customer.name", htmName, ""},
      {"{{//name}}", htmName, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf16ToUtf8(Storage.FieldLabel(U(c.Param), c.Mode)), c.Label) << c.Param << " " << int(c.Mode);
}

}  // namespace
}  // namespace ht
