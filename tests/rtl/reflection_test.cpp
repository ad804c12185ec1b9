/*
 * Publishes a record and two related classes, then reads, writes and calls their members by name.
 * Publishing happens once per program, from the fixture's SetUp, while the tests create their own
 * objects to work on. A lookup begins at the class it is given and climbs to the parents, and the
 * type info of the member found decides how a text or value is converted. The last test needs no
 * tables: it checks which names are refused.
 */
#include "platform/rtl/reflection.h"

#include <gtest/gtest.h>

#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

// The enumerator names double as texts: values are written in full, such as alRight, and can be
// read without the two-letter prefix.
HT_ENUM(TReflAlign, alNone, alLeft, alRight)
HT_ENUM(TReflOption, roBold, roItalic, roUnderline)

struct TReflPoint {
  Integer X = 0;
  Integer Y = 0;
};

class TReflShape : public TObject {
  HT_DECLARE_CLASS(TReflShape, TObject)

 public:
  String Caption;
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer v) { FWidth = v; }
  Integer Grow(Integer by, bool twice) {
    FWidth += twice ? 2 * by : by;
    return FWidth;
  }

 private:
  // Private, so it is published as the property Width through its getter and setter.
  Integer FWidth = 0;
};

class TReflBox : public TReflShape {
  HT_DECLARE_CLASS(TReflBox, TReflShape)

 public:
  TReflAlign Align = alNone;
  TSet<TReflOption, uint8_t> Options;
  double Ratio = 0;
  TDateTime Created = 0;
  bool Visible = false;
  TReflPoint Origin;
  std::vector<Integer> Items;
  // A plain pointer that the box does not delete; the tests point it at objects on the stack.
  TReflShape* Link = nullptr;
  String Describe() const { return Caption + u":" + IntToStr(GetWidth()); }
};

HT_DEFINE_CLASS(TReflShape)
HT_DEFINE_CLASS(TReflBox)

namespace {

void RegisterTestTables() {
  // The initialiser of a local static runs on the first call only, so SetUp can call this before
  // each test without publishing anything twice.
  static const bool done = [] {
    PublishRecord<TReflPoint>(u"TReflPoint").Field(u"X", &TReflPoint::X).Field(u"Y", &TReflPoint::Y);
    PublishClass<TReflShape>()
        .Field(u"Caption", &TReflShape::Caption)
        .Property(u"Width", &TReflShape::GetWidth, &TReflShape::SetWidth)
        .Method(u"Grow", &TReflShape::Grow);
    // The order of these calls is the order of the table, and a test compares it. Created is given
    // its type info explicitly, and the tests expect it to show as TDateTime and not as Double.
    PublishClass<TReflBox>()
        .Field(u"Align", &TReflBox::Align)
        .Field(u"Options", &TReflBox::Options)
        .Field(u"Ratio", &TReflBox::Ratio)
        .Field(u"Created", &TReflBox::Created, TypeInfoDateTime())
        .Field(u"Visible", &TReflBox::Visible)
        .Field(u"Origin", &TReflBox::Origin)
        .Field(u"Items", &TReflBox::Items)
        .Field(u"Link", &TReflBox::Link)
        .Method(u"Describe", &TReflBox::Describe);
    return true;
  }();
  (void)done;
}

class ReflectionTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestTables(); }
};

}  // namespace

TEST_F(ReflectionTest, TablesKeepRegistrationOrderAndKinds) {
  const TReflectTable* t = ClassReflection(TReflBox::ClassRef());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Name, u"TReflBox");
  std::vector<String> names;
  // The table holds only what TReflBox itself published. Caption and Width belong to the parent's
  // table, and FindMember reaches them below by climbing to it.
  for (const TReflectMember& m : t->Fields) names.push_back(m.Name);
  EXPECT_EQ(names, (std::vector<String>{u"Align", u"Options", u"Ratio", u"Created", u"Visible", u"Origin", u"Items",
                                        u"Link"}));
  struct Case {
    const Char* Name;
    TValueKind Kind;
    String TypeName;
  };
  // A set reports the name of its element type, and an array builds its name from that of its
  // elements.
  for (const Case& c : {Case{u"Align", vkEnumeration, u"TReflAlign"}, Case{u"Options", vkSet, u"TReflOption"},
                        Case{u"Ratio", vkFloat, u"Double"}, Case{u"Created", vkFloat, u"TDateTime"},
                        Case{u"Visible", vkBoolean, u"Boolean"}, Case{u"Origin", vkRecord, u"TReflPoint"},
                        Case{u"Items", vkDynArray, u"ArrayOfInteger"}, Case{u"Link", vkObject, u"TReflShape"},
                        Case{u"Caption", vkString, u"String"}, Case{u"Width", vkInteger, u"Integer"}}) {
    const TReflectMember* m = FindMember(TReflBox::ClassRef(), c.Name);
    ASSERT_NE(m, nullptr) << Utf16ToUtf8(c.Name);
    EXPECT_EQ(m->Type()->Kind, c.Kind);
    EXPECT_EQ(m->Type()->TypeName(), c.TypeName);
  }
  EXPECT_EQ(FindMember(TReflBox::ClassRef(), u"Created")->Type()->FloatKind, fkDateTime);
  EXPECT_EQ(FindMember(TReflShape::ClassRef(), u"Align"), nullptr);  // a parent never sees its descendants'
}

TEST_F(ReflectionTest, ReadsAndWritesByNameThroughTheClassChainIgnoringCase) {
  TReflBox box;
  SetMemberValue(&box, u"WIDTH", TValue::FromInteger(12));
  SetMemberText(&box, u"caption", u"Hi");
  SetMemberText(&box, u"align", u"right");  // without the prefix
  // The prefix may be missing on single elements and a space may follow the comma. Reading the
  // value back gives the full names without spaces.
  SetMemberText(&box, u"Options", u"[roBold, underline]");
  SetMemberText(&box, u"ratio", u"2.5");
  SetMemberText(&box, u"visible", u"True");
  EXPECT_EQ(box.GetWidth(), 12);
  EXPECT_EQ(box.Caption, u"Hi");
  EXPECT_EQ(box.Align, alRight);
  EXPECT_EQ(box.Options, (TSet<TReflOption, uint8_t>{roBold, roUnderline}));
  EXPECT_EQ(box.Ratio, 2.5);
  EXPECT_TRUE(box.Visible);

  EXPECT_EQ(GetMemberValue(&box, u"Align").AsString(), u"alRight");
  EXPECT_EQ(GetMemberValue(&box, u"Options").AsString(), u"[roBold,roUnderline]");
  EXPECT_EQ(GetMemberValue(&box, u"Visible").AsString(), u"True");
  EXPECT_EQ(GetMemberValue(&box, u"Ratio").AsString(), u"2.5");
  EXPECT_EQ(GetMemberValue(&box, u"width").AsOrdinal(), 12);
}

TEST_F(ReflectionTest, RecordsArraysAndObjectsRoundTrip) {
  TReflBox box, other;
  box.Origin = {3, 4};
  box.Items = {1, 2, 3};
  box.Link = &other;
  TValue origin = GetMemberValue(&box, u"Origin");
  ASSERT_EQ(origin.Kind(), vkRecord);
  const TReflectTable* rec = origin.Type()->RecordTable();
  ASSERT_NE(rec, nullptr);
  // Fields follow publishing order, so index 1 is Y, which holds 4.
  EXPECT_EQ(ReadRecordMember(rec->Fields[1], origin.RecordData()).AsOrdinal(), 4);
  // The value is a copy: changing the object afterwards leaves it alone.
  box.Origin.Y = 9;
  EXPECT_EQ(ReadRecordMember(rec->Fields[1], origin.RecordData()).AsOrdinal(), 4);
  // Writing the copy back undoes the change of Y from 4 to 9.
  SetMemberValue(&box, u"Origin", origin);
  EXPECT_EQ(box.Origin.Y, 4);

  TValue items = GetMemberValue(&box, u"Items");
  ASSERT_EQ(items.Length(), 3);
  EXPECT_EQ(items.Element(2).AsOrdinal(), 3);
  EXPECT_EQ(items.Element(0).Type()->TypeName(), u"Integer");
  // Three elements make 0 to 2 the valid indexes.
  EXPECT_THROW(items.Element(3), EListError);
  SetMemberValue(&other, u"Items", items);
  EXPECT_EQ(other.Items, (std::vector<Integer>{1, 2, 3}));

  EXPECT_EQ(GetMemberValue(&box, u"Link").AsObject(), &other);
  // An empty value clears an object member.
  SetMemberValue(&box, u"Link", TValue());
  EXPECT_EQ(box.Link, nullptr);
  // An object of a class that is not the member's is refused.
  TObject plain;
  // TObject is an ancestor of TReflShape, not a descendant, so the pointer would not fit the
  // member.
  EXPECT_THROW(SetMemberValue(&box, u"Link", TValue::FromObject(&plain)), EInvalidCast);
}

TEST_F(ReflectionTest, CallsMethodsWithConvertedArguments) {
  TReflBox box;
  box.Caption = u"b";
  // The width starts at 0 and doubling adds 2 * 5, which gives 10.
  EXPECT_EQ(CallMethod(&box, u"grow", {TValue::FromInteger(5), TValue::FromBoolean(true)}).AsOrdinal(), 10);
  // The text 1 becomes an Integer and the 0 becomes false, so the width goes from 10 to 11.
  EXPECT_EQ(CallMethod(&box, u"Grow", {TValue::FromString(u"1"), TValue::FromInteger(0)}).AsOrdinal(), 11);
  EXPECT_EQ(CallMethod(&box, u"Describe", {}).AsString(), u"b:11");
  // Grow was published by the parent and is found from the box's class, whatever the case of the
  // name.
  const TReflectMethod* grow = FindMethod(TReflBox::ClassRef(), u"GROW");
  ASSERT_NE(grow, nullptr);
  ASSERT_EQ(grow->Params.size(), 2u);
  EXPECT_EQ(grow->Params[1]()->Kind, vkBoolean);
  // An argument list of the wrong length is refused, with no default for the missing one.
  EXPECT_THROW(CallMethod(&box, u"Grow", {TValue::FromInteger(1)}), EReflectionError);
  EXPECT_THROW(CallMethod(&box, u"Shrink", {}), EReflectionError);
}

TEST_F(ReflectionTest, BadNamesAndTextsRaise) {
  TReflBox box;
  EXPECT_THROW(GetMemberValue(&box, u"Nope"), EReflectionError);
  EXPECT_THROW(GetMemberValue(nullptr, u"Width"), EReflectionError);
  // No digits, no text at all, a fraction, and a number too large for an Integer.
  for (const Char* text : {u"abc", u"", u"1.5", u"99999999999"})
    EXPECT_THROW(SetMemberText(&box, u"Width", text), EConvertError);
  EXPECT_THROW(SetMemberText(&box, u"Align", u"middle"), EConvertError);
  EXPECT_THROW(SetMemberText(&box, u"Visible", u"yes"), EConvertError);
  // The decimal separator is a point; a comma is not accepted.
  EXPECT_THROW(SetMemberText(&box, u"Ratio", u"2,5"), EConvertError);
  EXPECT_THROW(SetMemberText(&box, u"Origin", u"1"), EConvertError);
  // A failed conversion must not touch the member, so the width is still its initial 0.
  EXPECT_EQ(box.GetWidth(), 0);
}

TEST(ReflectionSecrets, SecretsAreNeverRegistered) {
  struct TCredentials {
    String User;
    String Password;
    String ApiKey;
    Char PasswordChar = u'*';
  };
  // Names are judged by more than the presence of a word: ProxyPassword is refused, while
  // PasswordChar, which also contains Password, passes below.
  for (const Char* name : {u"Password", u"ProxyPassword", u"passwd", u"ClientSecret", u"ApiKey"})
    EXPECT_THROW(CheckPublishableName(name), EReflectionError) << Utf16ToUtf8(name);
  EXPECT_NO_THROW(CheckPublishableName(u"PasswordChar"));
  EXPECT_NO_THROW(CheckPublishableName(u"User"));
  EXPECT_THROW(PublishRecord<TCredentials>(u"TCredentials").Field(u"Password", &TCredentials::Password),
               EReflectionError);
  // The refused field must not leave a half-filled table for the record behind.
  EXPECT_EQ(RecordReflection<TCredentials>(), nullptr);
}

}  // namespace ht
