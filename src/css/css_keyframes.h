// Keyframes: the step rules of every @keyframes block of a sheet, by name, and the clock of one element's keyframe
// animation, which decides which step's declarations apply. Steps switch discretely; nothing is interpolated.
#pragma once

#include <memory>
#include <vector>

#include "base/dictionary.h"
#include "base/id_list.h"
#include "css/css_properties.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/object.h"

namespace ht {

class THtObjectList;
class TCSSSection;

// One @keyframes block: items (step percentage 0..100, step rule), sorted by percentage.
class TCSSKeyFrameList : public TIDList {
 public:
  explicit TCSSKeyFrameList(const String& AName = String());
  String Name;
  // Files the rule under the percentage of each of its selectors ("from" 0, "to" 100, else "N%"), at the end; the
  // map puts its steps in order (SortSteps) once the sheet is read.
  void AddSection(TCSSSection* Section);
  // The steps by percentage, equal percentages in the order they were filed.
  void SortSteps();
  Boolean InOrder = true;  // no step was filed before one with a greater percentage
};

// Keyframe lists by name. The dictionary does not own; Owned holds every list and every step rule.
class TCSSKeyFrameMap : public THtObjectDictionary {
 public:
  TCSSKeyFrameMap();
  ~TCSSKeyFrameMap() override;
  std::unique_ptr<THtObjectList> Owned;

  // Section is new to the map, which takes it.
  void Add(const String& Name, TCSSSection* Section);
  TCSSKeyFrameList* Find(StringView Name) const;
  // Puts the steps of every list that Add left out of order in order. Steps are appended while a sheet is read and
  // sorted once, so a sheet of many steps costs n log n instead of a sorted insertion each.
  void SortSteps();

 private:
  std::vector<TCSSKeyFrameList*> FOutOfOrder;
};

using TCSSAnimationSteps = std::vector<Integer>;

// The keyframe animation state of one element; the animation thread advances its clock.
class TCSSAnimation : public TObject {
 public:
  Integer Step = 0;        // index into Percents of the step applied now
  Integer NewStep = 0;     // the step the clock has reached
  Boolean Changed = false; // NewStep may be taken over into Step
  String Name;
  Integer Duration = 0;    // milliseconds per iteration
  Integer Delay = 0;       // milliseconds still to wait
  TCSSTiming Timing = tmEase;
  Integer Elapsed = 0;     // milliseconds into the iteration; -1 between iterations
  Integer Iterations = 0;  // iterations left; -1 for ever
  Boolean Running = false;
  TCSSAnimationSteps Percents;
  Integer StepTime = 0;    // milliseconds the current step lasts

  Integer CalcStepTime();
  Single Progress() const;
  Boolean Tick(Integer Delta);
};

}  // namespace ht
