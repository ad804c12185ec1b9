/*
 * Builds a small class tree whose metaclass adds its own Create(Integer) and Kind, then uses the
 * classes through references to them. A call on such a reference goes by virtual dispatch to
 * TShapeMetaImpl, which makes an object of the exact class and lets AfterConstruction run on it.
 * The tests also cover identity, inheritance, casts and classes that cannot be created by default.
 */
#include "platform/rtl/object.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

namespace ht {
namespace {

// A small hierarchy with a derived metaclass that adds a constructor form and a class-level virtual.
class TShape;
class TShapeMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  // TShape is still incomplete here, so the body, which raises, comes after the class definitions.
  virtual std::unique_ptr<TShape> Create(Integer size) const;
  virtual StringView Kind() const { return u"shape"; }
};
template <class T>
class TShapeMetaImpl : public TClassMetaImpl<T, TShapeMeta> {
 public:
  using TClassMetaImpl<T, TShapeMeta>::TClassMetaImpl;
  using TShapeMeta::Create;
  // A class that uses this metaclass needs a constructor callable with one Integer.
  std::unique_ptr<TShape> Create(Integer size) const override { return Construct<T>(size); }
  // Static functions are not virtual, so the name is looked up in T: a class without its own
  // StaticKind reports its parent's.
  StringView Kind() const override { return T::StaticKind(); }
};

class TShape : public TObject {
  HT_DECLARE_CLASS_META(TShape, TObject, TShapeMeta, TShapeMetaImpl)
 public:
  explicit TShape(Integer size = 1) : FSize(size) {}
  static StringView StaticKind() { return u"shape"; }
  // Called from AfterConstruction so that the override of the most derived class is reached.
  virtual Integer Area() const { return 0; }
  void AfterConstruction() override { FAreaAtCreation = Area(); }
  Integer FSize;
  // Stays at -1 until AfterConstruction has run, which tells a missed call from an area of 0.
  Integer FAreaAtCreation = -1;
};

class TSquare : public TShape {
  HT_DECLARE_CLASS(TSquare, TShape)
 public:
  using TShape::TShape;
  static StringView StaticKind() { return u"square"; }
  Integer Area() const override { return FSize * FSize; }
};

class TAbstractThing : public TObject {
  HT_DECLARE_CLASS(TAbstractThing, TObject)
 public:
  virtual void Run() = 0;
};

// Without a default constructor the parameterless Create() has nothing to call and raises, just as
// it does for the abstract class above.
class TNeedsArgument : public TObject {
  HT_DECLARE_CLASS(TNeedsArgument, TObject)
 public:
  explicit TNeedsArgument(int) {}
};

HT_DEFINE_CLASS(TShape)
HT_DEFINE_CLASS(TSquare)
HT_DEFINE_CLASS(TAbstractThing)
HT_DEFINE_CLASS(TNeedsArgument)

std::unique_ptr<TShape> TShapeMeta::Create(Integer) const { RaiseAbstract(); }

TEST(ClassReference, NamesParentsAndInheritance) {
  EXPECT_EQ(TSquare::ClassRef()->ClassName(), u"TSquare");
  EXPECT_EQ(TSquare::ClassRef()->ClassParent(), TShape::ClassRef());
  EXPECT_EQ(TShape::ClassRef()->ClassParent(), TObject::ClassRef());
  EXPECT_EQ(TObject::ClassRef()->ClassParent(), nullptr);
  EXPECT_TRUE(TSquare::ClassRef()->InheritsFrom(TObject::ClassRef()));
  // A class counts as inheriting from itself.
  EXPECT_TRUE(TSquare::ClassRef()->InheritsFrom(TSquare::ClassRef()));
  EXPECT_FALSE(TShape::ClassRef()->InheritsFrom(TSquare::ClassRef()));
  EXPECT_FALSE(TShape::ClassRef()->InheritsFrom(nullptr));

  TSquare sq(3);
  const TObject& asObject = sq;
  EXPECT_EQ(asObject.ClassType(), TSquare::ClassRef());  // exact class identity through the base
  EXPECT_EQ(asObject.ClassName(), u"TSquare");
}

TEST(ClassReference, CreatesThroughMetaclassWithTwoPhaseConstruction) {
  // Held as the base metaclass on purpose, so that Create(4) and Kind() must find TSquare's
  // versions at run time.
  const TShapeMeta* cls = TSquare::ClassRef();
  std::unique_ptr<TShape> s = cls->Create(4);
  EXPECT_EQ(s->ClassType(), TSquare::ClassRef());
  EXPECT_EQ(s->FAreaAtCreation, 16);  // the override ran after construction
  EXPECT_EQ(cls->Kind(), u"square");
  EXPECT_EQ(TShape::ClassRef()->Kind(), u"shape");

  std::unique_ptr<TObject> d = TSquare::ClassRef()->Create();  // the default form
  EXPECT_EQ(d->ClassType(), TSquare::ClassRef());
  // The size defaults to 1, so the area is 1 * 1.
  EXPECT_EQ(As<TSquare>(d.get())->FAreaAtCreation, 1);

  EXPECT_THROW(TAbstractThing::ClassRef()->Create(), EAbstractError);
  EXPECT_THROW(TNeedsArgument::ClassRef()->Create(), EAbstractError);
  EXPECT_NE(TObject::ClassRef()->Create(), nullptr);
}

TEST(ClassReference, IsAndAs) {
  TSquare sq;
  TShape sh;
  TObject* o = &sq;
  EXPECT_TRUE(Is<TShape>(o));
  EXPECT_TRUE(Is<TSquare>(o));
  EXPECT_FALSE(Is<TSquare>(static_cast<TObject*>(&sh)));
  // Null is an instance of no class, yet As lets null through unchanged.
  EXPECT_FALSE(Is<TObject>(nullptr));
  EXPECT_EQ(As<TShape>(o), &sq);
  EXPECT_EQ(As<TShape>(static_cast<TObject*>(nullptr)), nullptr);
  try {
    As<TSquare>(static_cast<TObject*>(&sh));
    FAIL() << "no exception";
  } catch (const EInvalidCast& e) {
    EXPECT_EQ(e.Message(), u"Invalid class typecast");
  }
}

// Metaclass objects are constant-initialised: usable in constant expressions, nothing to run at start-up.
static_assert(TSquare::ClassRef() != TShape::ClassRef());

}  // namespace
}  // namespace ht
