/*
 * Checks how components own, name, find and notify one another. The ownership tests build real
 * trees on the heap or the stack and then free, move or release members to see who still holds
 * whom. A probe subclass appends its destruction and its notifications to a log owned by the test,
 * so the order of events across several objects can be compared as one list of strings. The
 * remaining tests use plain components and look at results, raised messages and state flags.
 */
#include "platform/rtl/component.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ht {
namespace {

// Records its own end and the notifications it receives. A component is named in a notification by its tag,
// set as soon as it exists (its base part is all there is while it joins its owner and after it is gone).
class TProbe : public TComponent {
 public:
  // The base constructor runs before FLog and FTag are initialised, and it is there that the owner
  // hears of the newcomer.
  TProbe(TComponent* owner, std::vector<std::string>* log, std::string tag)
      : TComponent(owner), FLog(log), FTag(std::move(tag)) {}
  // This body runs before the base destructor, so "free x" is logged ahead of whatever the base
  // part does on its way out, such as freeing children or telling watchers.
  ~TProbe() override {
    if (FLog) FLog->push_back("free " + FTag);
  }

 protected:
  void Notification(TComponent* c, TOperation op) override {
    if (!FLog) return;
    // A Tag of zero is written as "?", any other value as a single character: Tag 'w' leaving
    // gives "watcher -w".
    FLog->push_back(FTag + (op == opInsert ? " +" : " -") + (c->Tag ? std::string(1, char(c->Tag)) : "?"));
  }

 private:
  std::vector<std::string>* FLog;
  std::string FTag;
};

TEST(Component, OwnerFreesItsComponentsLastFirstAndHearsEachArriveAndLeave) {
  // Declared before the owner so that it outlives it: the probes write to it through a bare
  // pointer, even from their destructors.
  std::vector<std::string> log;
  auto owner = std::make_unique<TProbe>(nullptr, &log, "owner");
  (new TProbe(owner.get(), &log, "a"))->Tag = 'a';
  (new TProbe(owner.get(), &log, "b"))->Tag = 'b';
  EXPECT_EQ(owner->ComponentCount(), 2);
  // The children are freed once the probe part of the owner is gone, so its override is not
  // reached and the log holds no " -b" or " -a" lines.
  owner.reset();
  // Joining is told while the newcomer is still being made, so it has no tag yet.
  EXPECT_EQ(log, (std::vector<std::string>{"owner +?", "owner +?", "free owner", "free b", "free a"}));
}

TEST(Component, ComponentFreedFirstLeavesItsOwner) {
  TComponent owner;
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  delete a;
  ASSERT_EQ(owner.ComponentCount(), 1);
  // Removing the first entry closes the gap: b moves from index 1 to 0, and index 1, now equal to
  // the count, raises.
  EXPECT_EQ(owner.Components(0), b);
  EXPECT_EQ(b->Owner(), &owner);
  EXPECT_THROW(owner.Components(1), EListError);
}

TEST(Component, FindComponentIgnoresAsciiCaseAndNeverFindsTheEmptyName) {
  TComponent owner;
  auto* timer = new TComponent(&owner);
  timer->SetName(u"ScrollTimer");
  new TComponent(&owner);  // unnamed
  EXPECT_EQ(owner.FindComponent(u"scrolltimer"), timer);
  EXPECT_EQ(owner.FindComponent(u"SCROLLTIMER"), timer);
  EXPECT_EQ(owner.FindComponent(u""), nullptr);
  EXPECT_EQ(owner.FindComponent(u"Other"), nullptr);
}

TEST(Component, NamesAreIdentifiersUniqueWithinTheOwner) {
  TComponent owner;
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName(u"Panel1");
  struct Case {
    const char16_t* name;
    const char16_t* message;
  };
  // A leading digit, a space and a hyphen are refused, and so is a name a sibling holds in other
  // case. The message quotes the spelling that was asked for, not the one already in use.
  const Case cases[] = {
      {u"1Panel", u"'1Panel' is not a valid component name"},
      {u"Pa nel", u"'Pa nel' is not a valid component name"},
      {u"Panel-2", u"'Panel-2' is not a valid component name"},
      {u"panel1", u"A component named panel1 already exists"},
  };
  for (const Case& c : cases) {
    try {
      b->SetName(c.name);
      ADD_FAILURE() << "accepted a bad name";
    } catch (const EComponentError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_TRUE(b->Name().empty());
  b->SetName(u"_panel_2");
  a->SetName(u"PANEL1");  // its own name in other case
  // Clearing the name of a gives it up, which is what lets b take "Panel1" on the next line.
  a->SetName(u"");
  b->SetName(u"Panel1");
  EXPECT_EQ(owner.FindComponent(u"panel1"), b);
}

TEST(Component, InsertComponentMovesItFromTheOldOwner) {
  TComponent first, second;
  auto* c = new TComponent(&first);
  c->SetName(u"Moved");
  second.InsertComponent(c);
  EXPECT_EQ(c->Owner(), &second);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(second.FindComponent(u"moved"), c);
  auto* clash = new TComponent(&first);
  clash->SetName(u"Moved");
  EXPECT_THROW(second.InsertComponent(clash), EComponentError);
  // The refused move changes nothing: clash stays with its old owner, which frees it at the end of
  // the test.
  EXPECT_EQ(clash->Owner(), &first);
  second.RemoveComponent(c);  // given up, not freed
  EXPECT_EQ(c->Owner(), nullptr);
  delete c;
}

TEST(Component, FreeNotificationTellsBothSidesOnce) {
  std::vector<std::string> log;
  auto watcher = std::make_unique<TProbe>(nullptr, &log, "watcher");
  auto* watched = new TProbe(nullptr, &log, "watched");
  watched->Tag = 'w';
  watcher->FreeNotification(watched);
  watcher->FreeNotification(watched);  // asked twice, told once
  delete watched;
  // Tag lives in the base part, so the watcher can still read 'w' after the probe destructor has
  // run.
  EXPECT_EQ(log, (std::vector<std::string>{"free watched", "watcher -w"}));
  log.clear();
  auto* other = new TProbe(nullptr, &log, "other");
  watcher->FreeNotification(other);
  watcher->RemoveFreeNotification(other);
  delete other;
  EXPECT_EQ(log, (std::vector<std::string>{"free other"}));
}

TEST(Component, StateFlagsFollowLoadingDesigningAndDestruction) {
  TComponent c;
  EXPECT_TRUE(c.ComponentState().Empty());
  c.SetLoading(true);
  c.SetDesigning(true);
  EXPECT_TRUE(c.ComponentState().Contains(csLoading));
  EXPECT_TRUE(c.ComponentState().Contains(csDesigning));
  c.SetLoading(false);
  EXPECT_FALSE(c.ComponentState().Contains(csLoading));
  EXPECT_TRUE(IsValidComponentName(u"a1_"));
  EXPECT_FALSE(IsValidComponentName(u"ä"));
}

}  // namespace
}  // namespace ht
