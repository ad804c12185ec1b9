// The root object class and class references.
//
// Every class that is created through a class reference, asked for its class name or tested with Is/As declares
// its metaclass with HT_DECLARE_CLASS in its body and defines it with HT_DEFINE_CLASS in its .cpp. There is one
// immutable metaclass object per class, constant-initialised (no static-initialisation side effects), so pointer
// equality of two class references is exact class identity.
//
// Creation is two-phase where a constructor would call a virtual that a derived class overrides: the metaclass (or
// Construct<T>) constructs the object, then calls its AfterConstruction.
//
// A family of classes with constructor forms of its own (say, elements created with their document) derives its
// metaclass type from TClassMeta and an implementation template from TClassMetaImpl:
//
//   class TElementMeta : public TClassMeta {
//    public:
//     using TClassMeta::TClassMeta;
//     using TClassMeta::Create;
//     virtual std::unique_ptr<TElement> Create(TDocument* doc) const;   // throws EAbstractError here
//   };
//   template <class T> class TElementMetaImpl : public TClassMetaImpl<T, TElementMeta> {
//    public:
//     using TClassMetaImpl<T, TElementMeta>::TClassMetaImpl;
//     using TElementMeta::Create;
//     std::unique_ptr<TElement> Create(TDocument* doc) const override { return Construct<T>(doc); }
//   };
//   class TElement : public TObject {
//     HT_DECLARE_CLASS_META(TElement, TObject, TElementMeta, TElementMetaImpl)
//     ...
//   };
//   class TDivElement : public TElement {
//     HT_DECLARE_CLASS(TDivElement, TElement)   // inherits TElementMeta / TElementMetaImpl
//   };
//
// Then TDivElement::ClassRef() is a const TElementMeta*, and ClassRef()->Create(doc) makes a TDivElement.
// Per-class state lives in mutable (atomic) members of such a derived metaclass type.
#pragma once

#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/rtl/types.h"

namespace ht {

class TObject;

namespace object_detail {
// The number of objects that hold a handle (object_handles.h); while it is 0 a destructor does no look-up.
extern std::atomic<Integer> gHandleCount;
void ReleaseObjectHandle(TObject* Obj) noexcept;
}  // namespace object_detail

// Creates an object of class T with the given constructor arguments, then runs its AfterConstruction.
template <class T, class... Args>
std::unique_ptr<T> Construct(Args&&... args) {
  std::unique_ptr<T> obj(new T(std::forward<Args>(args)...));
  obj->AfterConstruction();
  return obj;
}

class TClassMeta {
 public:
  constexpr TClassMeta(const Char* className, const TClassMeta* parent) noexcept
      : FClassName(className), FParent(parent) {}
  TClassMeta(const TClassMeta&) = delete;
  TClassMeta& operator=(const TClassMeta&) = delete;

  String ClassName() const { return String(FClassName); }
  StringView ClassNameView() const noexcept { return StringView(FClassName); }
  const TClassMeta* ClassParent() const noexcept { return FParent; }
  // True when this class is cls or derives from it. A null cls gives False.
  bool InheritsFrom(const TClassMeta* cls) const noexcept {
    for (const TClassMeta* c = this; c; c = c->FParent)
      if (c == cls) return true;
    return false;
  }
  // The default constructor form. Raises EAbstractError for a class that cannot be created that way (abstract, or
  // without a default constructor).
  virtual std::unique_ptr<TObject> Create() const;

 protected:
  // Metaclass objects live for the whole program and are never deleted through this type.
  ~TClassMeta() = default;
  [[noreturn]] void RaiseAbstract() const;

 private:
  const Char* FClassName;
  const TClassMeta* FParent;
};

using TClass = const TClassMeta*;

// The metaclass of class T: implements the default constructor form when T has one.
template <class T, class MetaBase = TClassMeta>
class TClassMetaImpl : public MetaBase {
 public:
  using MetaBase::MetaBase;
  using MetaBase::Create;
  std::unique_ptr<TObject> Create() const override {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      return Construct<T>();
    else
      this->RaiseAbstract();
  }
};

// In the body of class Cls (derived from Parent); keeps the parent's metaclass types.
#define HT_DECLARE_CLASS(Cls, Parent)                                                              \
 public:                                                                                           \
  using inherited = Parent;                                                                        \
  static constexpr const ClassMetaType* ClassRef() noexcept { return &sHtClassMeta; }              \
  const ClassMetaType* ClassType() const noexcept override { return &sHtClassMeta; }               \
                                                                                                   \
 private:                                                                                          \
  static const MetaImplType<Cls> sHtClassMeta;                                                     \
                                                                                                   \
 public:

// In the body of class Cls (derived from Parent) that introduces the metaclass type Meta (derived from Parent's)
// and the implementation template MetaImpl<T> for itself and its descendants.
#define HT_DECLARE_CLASS_META(Cls, Parent, Meta, MetaImpl)                                         \
 public:                                                                                           \
  using ClassMetaType = Meta;                                                                      \
  template <class HtT>                                                                             \
  using MetaImplType = MetaImpl<HtT>;                                                              \
  HT_DECLARE_CLASS(Cls, Parent)

// In the .cpp of class Cls (at namespace scope, inside the class's namespace).
#define HT_DEFINE_CLASS(Cls) \
  constinit const Cls::MetaImplType<Cls> Cls::sHtClassMeta{u"" #Cls, Cls::inherited::ClassRef()};

class TObject {
 public:
  using ClassMetaType = TClassMeta;
  template <class T>
  using MetaImplType = TClassMetaImpl<T>;

  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  // An object that was given a handle leaves the handle table here, so that every copy of the handle reads as
  // nothing afterwards.
  virtual ~TObject() {
    if (object_detail::gHandleCount.load(std::memory_order_acquire) != 0) object_detail::ReleaseObjectHandle(this);
  }

  static constexpr const TClassMeta* ClassRef() noexcept { return &sHtClassMeta; }
  virtual const TClassMeta* ClassType() const noexcept { return &sHtClassMeta; }
  String ClassName() const { return ClassType()->ClassName(); }
  bool InheritsFrom(const TClassMeta* cls) const noexcept { return ClassType()->InheritsFrom(cls); }
  // Runs after the constructor of the most derived class when the object is made through its class reference or
  // Construct<T>; virtual calls reach the overrides here.
  virtual void AfterConstruction() {}

 private:
  static const TClassMetaImpl<TObject> sHtClassMeta;
};

// The "is" test: obj is not null and its class is T or derives from T.
template <class T>
bool Is(const TObject* obj) noexcept {
  return obj && obj->ClassType()->InheritsFrom(T::ClassRef());
}

[[noreturn]] void RaiseInvalidCast();

// The "as" cast: null stays null; an object of another class raises EInvalidCast "Invalid class typecast".
template <class T>
T* As(TObject* obj) {
  if (!obj) return nullptr;
  if (!obj->ClassType()->InheritsFrom(T::ClassRef())) RaiseInvalidCast();
  return static_cast<T*>(obj);
}
template <class T>
const T* As(const TObject* obj) {
  if (!obj) return nullptr;
  if (!obj->ClassType()->InheritsFrom(T::ClassRef())) RaiseInvalidCast();
  return static_cast<const T*>(obj);
}

}  // namespace ht
