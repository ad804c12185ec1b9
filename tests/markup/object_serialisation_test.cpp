/*
 * Checks how published objects and records are turned into XML trees: scalars as attributes,
 * arrays, records and followed objects as child elements. The sample types hold fixed default
 * values, and the fixture publishes their members to the reflection registry before each test body
 * runs, since the writer finds members by their published names. Each test then fills a box or a
 * point, writes it into a fresh root node and reads tags, attributes and child counts back from
 * the returned node.
 */
#include "markup/object_serialisation.h"

#include <gtest/gtest.h>

#include <vector>

#include "markup/xml_node.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

HT_ENUM(TSerAlign, alNone, alLeft, alRight)
HT_ENUM(TSerOption, soOne, soTwo)

struct TSerInner {
  // The 7 is what the first test expects as Z inside Pos, because Pos is built with an empty
  // initialiser for Inner.
  Integer Z = 7;
};
struct TSerPoint {
  Integer X = 0;
  Integer Y = 0;
  TSerInner Inner;
};

// Note is published only here, so finding it on a written TSerBox shows that inherited members are
// written too.
class TSerBase : public TObject {
  HT_DECLARE_CLASS(TSerBase, TObject)

 public:
  String Note = u"base";
};

// Caption has the same name as a member of TSerBox but another value, so the tests can tell whose
// caption ended up in which element. Next lets a child point at a further object.
class TSerChild : public TObject {
  HT_DECLARE_CLASS(TSerChild, TObject)

 public:
  String Caption = u"child";
  TSerChild* Next = nullptr;
};

// The defaults are the expected values of the tests, so changing one means changing the matching
// assertion as well.
class TSerBox : public TSerBase {
  HT_DECLARE_CLASS(TSerBox, TSerBase)

 public:
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer v) { FWidth = v; }
  bool Visible = true;
  String Caption = u"Hi";
  std::vector<Integer> Items{1, 2};
  TSerAlign Align = alLeft;
  double Ratio = 2.5;
  TDateTime Day = 45000;   // 2023-03-15
  TDateTime Clock = 0.75;  // 18:00:00
  TDateTime Stamp = 45000.5;
  // Not empty on purpose: a missing attribute then shows that the set was skipped, not that there
  // was nothing to write.
  TSet<TSerOption, uint8_t> Options{soTwo};
  // The tests point this at objects on the stack, so the box must not delete it.
  TSerChild* Child = nullptr;
  TSerPoint Pos{1, 2, {}};
  std::vector<TSerPoint> Path{{3, 4, {}}};
  std::vector<std::vector<Integer>> Grid{{5}};
  std::shared_ptr<TObject> Service;

 private:
  // Private, so the value is reached through GetWidth and SetWidth, which are published as the
  // property Width.
  Integer FWidth = 10;
};

HT_DEFINE_CLASS(TSerBase)
HT_DEFINE_CLASS(TSerChild)
HT_DEFINE_CLASS(TSerBox)

namespace {

// The static local runs the lambda on the first call only, so calling this before every test
// publishes each type once per process.
void Register() {
  static const bool done = [] {
    PublishRecord<TSerInner>(u"TSerInner").Field(u"Z", &TSerInner::Z);
    PublishRecord<TSerPoint>(u"TSerPoint")
        .Field(u"X", &TSerPoint::X)
        .Field(u"Y", &TSerPoint::Y)
        .Field(u"Inner", &TSerPoint::Inner);
    PublishClass<TSerBase>().Field(u"Note", &TSerBase::Note);
    PublishClass<TSerChild>().Field(u"Caption", &TSerChild::Caption).Field(u"Next", &TSerChild::Next);
    // Day, Clock and Stamp share one C++ type, so the type information passed with each selects
    // date, time or both. Without it the writer could not tell them apart.
    PublishClass<TSerBox>()
        .Field(u"Visible", &TSerBox::Visible)
        .Field(u"Caption", &TSerBox::Caption)
        .Field(u"Items", &TSerBox::Items)
        .Field(u"Align", &TSerBox::Align)
        .Field(u"Ratio", &TSerBox::Ratio)
        .Field(u"Day", &TSerBox::Day, TypeInfoDate())
        .Field(u"Clock", &TSerBox::Clock, TypeInfoTime())
        .Field(u"Stamp", &TSerBox::Stamp, TypeInfoDateTime())
        .Field(u"Options", &TSerBox::Options)
        .Field(u"Child", &TSerBox::Child)
        .Field(u"Pos", &TSerBox::Pos)
        .Field(u"Path", &TSerBox::Path)
        .Field(u"Grid", &TSerBox::Grid)
        .Field(u"Service", &TSerBox::Service)
        .Property(u"Width", &TSerBox::GetWidth, &TSerBox::SetWidth);
    return true;
  }();
  (void)done;
}

class ObjectSerialisation : public ::testing::Test {
 protected:
  void SetUp() override { Register(); }
};

// Collects the tags of the direct children in document order, so one comparison checks names,
// count and order together.
std::vector<String> ChildTags(const THtXMLNode& n) {
  std::vector<String> tags;
  for (Integer i = 0; i < n.Count(); ++i) tags.push_back(n.GetNode(i)->Tag());
  return tags;
}

TEST_F(ObjectSerialisation, ScalarsBecomeAttributesAndArraysElements) {
  TSerBox box;
  auto root = THtXMLNode::Create();
  THtXMLNode* node = AddObject(*root, &box, u"Box", true, false, false);
  ASSERT_EQ(node->Parent(), root.get());
  EXPECT_EQ(node->Tag(), u"Box");
  struct Case {
    const Char* Name;
    const Char* Value;
  };
  // TDateTime counts days from 1899-12-30 with the time as a fraction: 45000 is 2023-03-15, 0.75
  // of a day is 18:00:00, and 45000.5 is noon on that date.
  for (const Case& c :
       {Case{u"Width", u"10"}, Case{u"Visible", u"True"}, Case{u"Caption", u"Hi"}, Case{u"Note", u"base"},
        Case{u"Align", u"alLeft"}, Case{u"Ratio", u"2.5"}, Case{u"Day", u"2023-03-15"}, Case{u"Clock", u"18:00:00"},
        Case{u"Stamp", u"2023-03-15T12:00:00"}})
    EXPECT_EQ(Utf16ToUtf8(node->GetAttribute(c.Name)), Utf16ToUtf8(c.Value)) << Utf16ToUtf8(c.Name);
  EXPECT_FALSE(node->HasAttribute(u"Options"));  // sets are skipped
  EXPECT_FALSE(node->HasAttribute(u"Child"));    // ClassProp off, and nil anyway
  // Members of the most derived class come first; records and arrays are elements; the interface is skipped.
  EXPECT_EQ(ChildTags(*node), (std::vector<String>{u"Items", u"Pos", u"Path", u"Grid"}));
  THtXMLNode* items = node->NodebyName(u"Items");
  // Items are tagged with their type name in upper case, even though member names keep their
  // published case in this call.
  ASSERT_EQ(ChildTags(*items), (std::vector<String>{u"INTEGER", u"INTEGER"}));
  EXPECT_EQ(items->GetNode(0)->GetAttribute(u"V"), u"1");
  EXPECT_EQ(items->GetNode(1)->GetAttribute(u"V"), u"2");
  // A nested array is a further element V inside the element.
  THtXMLNode* grid = node->NodebyName(u"Grid");
  ASSERT_EQ(grid->Count(), 1);
  EXPECT_EQ(grid->GetNode(0)->Tag(), u"ARRAYOFINTEGER");
  // The path for the 5 is Grid, ARRAYOFINTEGER, V, then the item whose attribute V holds the
  // number.
  EXPECT_EQ(grid->GetNode(0)->NodebyName(u"V")->GetNode(0)->GetAttribute(u"V"), u"5");
  // Records keep their structure: the nested record sits inside its record, a record element inside its item.
  THtXMLNode* pos = node->NodebyName(u"Pos");
  EXPECT_EQ(pos->GetAttribute(u"Y"), u"2");
  ASSERT_NE(pos->NodebyName(u"Inner"), nullptr);
  EXPECT_EQ(pos->NodebyName(u"Inner")->GetAttribute(u"Z"), u"7");
  THtXMLNode* path = node->NodebyName(u"Path");
  ASSERT_EQ(ChildTags(*path), (std::vector<String>{u"TSERPOINT"}));
  EXPECT_EQ(path->GetNode(0)->NodebyName(u"V")->GetAttribute(u"X"), u"3");
}

TEST_F(ObjectSerialisation, UpperCaseNamesAndObjectMembers) {
  TSerBox box;
  TSerChild child, grandchild;
  // Gives the child an object of its own, so the zero child count checked below proves that
  // writing stops after one level.
  child.Next = &grandchild;
  box.Child = &child;
  box.Service = std::make_shared<TObject>();
  auto root = THtXMLNode::Create();
  // With the first flag false no child is added: the object is written into root itself, which is
  // returned and, having no tag, becomes "Object".
  THtXMLNode* node = AddObject(*root, &box, u"", false, true, true);
  EXPECT_EQ(node, root.get());
  EXPECT_EQ(node->Tag(), u"Object");
  EXPECT_EQ(node->GetAttribute(u"CAPTION"), u"Hi");
  // Upper case applies to enum and boolean values as well as to names, while string values such as
  // "Hi" keep their case.
  EXPECT_EQ(node->GetAttribute(u"ALIGN"), u"ALLEFT");
  EXPECT_EQ(node->GetAttribute(u"VISIBLE"), u"TRUE");
  // The object member: a child named by the member, upper-case names inside, its own objects not followed.
  THtXMLNode* c = node->NodebyName(u"CHILD");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetAttribute(u"CAPTION"), u"child");
  EXPECT_EQ(c->Count(), 0);
  ASSERT_NE(node->NodebyName(u"SERVICE"), nullptr);
  EXPECT_EQ(node->NodebyName(u"SERVICE")->Count(), 0);

  // Without a tag name and AsChild, an existing tag stays.
  auto named = THtXMLNode::Create();
  named->SetTag(u"settings");
  EXPECT_EQ(ObjectToXML(&box, false, *named, false)->Tag(), u"settings");
  EXPECT_EQ(named->GetAttribute(u"Width"), u"10");
  EXPECT_EQ(ObjecttoXML(&box)->Tag(), u"Object");
}

// Unlike the records inside an object in the first test, where the element stays "Inner", a record
// written directly gets "INNER" although the last argument is false.
TEST_F(ObjectSerialisation, RecordsAlwaysUseUpperCaseNames) {
  TSerPoint p{5, 6, {8}};
  auto root = THtXMLNode::Create();
  THtXMLNode* node = AddRecord(*root, &p, TypeInfoOf<TSerPoint>(), u"P", true, false);
  EXPECT_EQ(node->Tag(), u"P");
  EXPECT_EQ(node->GetAttribute(u"X"), u"5");
  EXPECT_EQ(node->GetAttribute(u"Y"), u"6");
  ASSERT_NE(node->NodebyName(u"INNER"), nullptr);
  EXPECT_EQ(node->NodebyName(u"INNER")->GetAttribute(u"Z"), u"8");
}

TEST_F(ObjectSerialisation, EmptyArrayGivesAnEmptyElementAndNullWritesNothing) {
  TSerBox box;
  box.Items.clear();
  auto root = THtXMLNode::Create();
  THtXMLNode* node = AddObject(*root, &box, u"B", true, false, false);
  ASSERT_NE(node->NodebyName(u"Items"), nullptr);
  EXPECT_EQ(node->NodebyName(u"Items")->Count(), 0);
  // A null object still yields the named element, so the caller gets a usable node back, but one
  // without children.
  THtXMLNode* none = AddObject(*root, nullptr, u"N", true, false, false);
  EXPECT_EQ(none->Tag(), u"N");
  EXPECT_EQ(none->Count(), 0);
}

}  // namespace
}  // namespace ht
