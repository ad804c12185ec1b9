/*
 * Files the sections of keyframe rules under rounded percentages, one list per animation name, and
 * steps a running animation through its percentages. The map adds sections as they arrive and
 * queues the lists that fall out of order, so SortSteps must run before a list is read as
 * ascending. On the animation side, Tick moves the time and picks the step, while CalcStepTime
 * gives the length of the current step and sets the flag that lets Tick move to another one.
 */
#include "css/css_keyframes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "base/object_list.h"
#include "css/css_selectors.h"
#include "css/css_values.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

StringView KeyFrameListName(const TObject* AObj) { return static_cast<const TCSSKeyFrameList*>(AObj)->Name; }

// The percentage a step selector names: "from" 0, "to" 100, "N%" N; -1 when it cannot be read.
double StepPercent(const String& Tag) {
  if (Tag == u"from") return 0;
  if (Tag == u"to") return 100;
  if (Tag.size() < 2) return -1;
  std::string ascii;
  for (size_t i = 0; i + 1 < Tag.size(); ++i) {
    // Narrowing a wider character could turn it into a digit: U+0135 would become 0x35, which is
    // '5'.
    if (Tag[i] > 127) return -1;
    ascii += static_cast<char>(Tag[i]);
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  // The whole number must be consumed. from_chars also reads "inf" and "nan", and a NaN would slip
  // through the caller's range check, as both its comparisons would be false.
  if (ec != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(v)) return -1;
  return v;
}

Integer ClampToInteger(Int64 v) {
  // The minimum is spelled as a subtraction because the literal 0x80000000 does not fit a signed
  // 32-bit integer.
  return v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF - 1 ? -0x7FFFFFFF - 1 : static_cast<Integer>(v));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

TCSSKeyFrameList::TCSSKeyFrameList(const String& AName) : Name(AName) {
  // A percentage given twice is filed twice.
  SetDuplicates(dupAccept);
  SetSorted(false);
}

// Files Section once per readable selector, so "from, 50%" puts the same section under 0 and 50.
void TCSSKeyFrameList::AddSection(TCSSSection* Section) {
  if (!Section) return;
  for (Integer i = 0; i < Section->Selectors->Count(); ++i) {
    auto* S = static_cast<TCSSSelector*>(Section->Selectors->GetItem(i));
    const double p = StepPercent(S->Tag);
    // Tested before rounding, so 100.4% is dropped instead of becoming 100.
    if (p < 0 || p > 100) continue;
    const Integer percent = static_cast<Integer>(Round(p));
    // Comparing with the last entry is enough: while each step is at least its predecessor, the
    // list is ascending. Adding 0, 100, 50 clears the flag at 50.
    if (Count() > 0 && percent < Get(Count() - 1)) InOrder = false;
    AddObject(percent, Section);
  }
}

void TCSSKeyFrameList::SortSteps() {
  if (InOrder) return;
  std::vector<std::pair<Integer, TObject*>> steps;
  steps.reserve(static_cast<size_t>(Count()));
  for (Integer i = 0; i < Count(); ++i) steps.emplace_back(Get(i), GetObject(i));
  // Stable, so sections given for the same percentage keep the order they were added in.
  std::stable_sort(steps.begin(), steps.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  for (Integer i = 0; i < Count(); ++i) {
    Put(i, steps[static_cast<size_t>(i)].first);
    PutObject(i, steps[static_cast<size_t>(i)].second);
  }
  InOrder = true;
}

TCSSKeyFrameMap::TCSSKeyFrameMap()
    : THtObjectDictionary(16, false, &KeyFrameListName), Owned(std::make_unique<THtObjectList>(true)) {}

TCSSKeyFrameMap::~TCSSKeyFrameMap() {
  // The entries point to lists that Owned frees, and the name callback reads those lists, so the
  // dictionary is emptied first.
  Clear();
  Owned.reset();
}

void TCSSKeyFrameMap::Add(const String& Name, TCSSSection* Section) {
  TCSSKeyFrameList* list = Find(Name);
  if (!list) {
    list = new TCSSKeyFrameList(Name);
    THtObjectDictionary::Add(list->Name, list);
    Owned->Add(list);
  }
  const bool wasInOrder = list->InOrder;
  list->AddSection(Section);
  // Queued only when the flag flips, so a list is in the queue once however many later steps are
  // out of order.
  if (wasInOrder && !list->InOrder) FOutOfOrder.push_back(list);
  // The map takes the section over even when none of its selectors gave a step.
  if (Section) Owned->Add(Section);
}

void TCSSKeyFrameMap::SortSteps() {
  for (TCSSKeyFrameList* list : FOutOfOrder) list->SortSteps();
  FOutOfOrder.clear();
}

TCSSKeyFrameList* TCSSKeyFrameMap::Find(StringView Name) const {
  return static_cast<TCSSKeyFrameList*>(THtObjectDictionary::Find(Name));
}

// ---------------------------------------------------------------------------------------------------------------

Integer TCSSAnimation::CalcStepTime() {
  const Int64 n = static_cast<Int64>(Percents.size());
  if (Elapsed == 0) {
    // Before the start, the first interval counts: percentages 0 and 25 with a Duration of 2000
    // give 500. The product is taken in 64 bits and clamped afterwards.
    StepTime = n >= 2 ? ClampToInteger((static_cast<Int64>(Percents[1]) - Percents[0]) * Duration / 100) : Duration;
    return 0;
  }
  Changed = true;
  const Integer i = Step;
  // A step outside the percentages (the list was refilled meanwhile) lasts nothing.
  StepTime = i < 1 || i >= n ? 0 : ClampToInteger((static_cast<Int64>(Percents[i]) - Percents[i - 1]) * Duration / 100);
  return i;
}

static Single ProgressOf(Integer Elapsed, Integer Duration) {
  if (Elapsed < 0) return -1;
  // Without a duration there is nothing to be part of.
  if (Duration <= 0) return 0;
  // In double, as Elapsed * 100 would overflow a 32-bit integer above 21474836.
  return static_cast<Single>(static_cast<double>(Elapsed) * 100 / Duration);
}

Single TCSSAnimation::Progress() const { return ProgressOf(Elapsed, Duration); }

// Answers true when a step change is due, or when an iteration ends or restarts with iterations
// left. The step is chosen from the time before Delta is added.
Boolean TCSSAnimation::Tick(Integer Delta) {
  const Integer count = static_cast<Integer>(Percents.size());
  if (Duration == 0 || count < 2) return false;
  if (Delay > 0) {
    Delay = ClampToInteger(static_cast<Int64>(Delay) - Delta);
    if (Delay > 0) return false;
  }
  if (Elapsed > 0) {
    const Single p = Progress();
    // Finds the first percentage not yet passed: with 0, 50, 100 and a progress of 60 it stops at
    // index 2. Past the last percentage it equals count, which is not a valid step.
    NewStep = 1;
    while (NewStep < count && p > Percents[NewStep]) ++NewStep;
  }
  const bool valid = NewStep >= 0 && NewStep < count;
  Boolean result = (valid && NewStep != Step) || Elapsed < 0;
  // Step moves only if Changed was set since the last move, which CalcStepTime does once Elapsed
  // is not 0.
  if (valid && Changed && NewStep != Step) {
    Step = NewStep;
    Changed = false;
  }
  const Int64 e = static_cast<Int64>(Elapsed) + Delta;
  // Kept at 1 or more, since 0 stands for not started and negative for an iteration just ended.
  Elapsed = e < 1 ? 1 : ClampToInteger(e);
  if (Elapsed > Duration) {
    // A negative count is never lowered, so it repeats without end; a count of 1 drops to 0 and
    // the result becomes false.
    if (Iterations > 0) --Iterations;
    Elapsed = -1;
    result = Iterations != 0;
    NewStep = 0;
    if (Changed && Step != 0) {
      Step = 0;
      Changed = false;
    }
  }
  if (Step != NewStep && Iterations != 0) result = true;
  return result;
}

}  // namespace ht
