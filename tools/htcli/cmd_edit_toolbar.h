// The toolbars of "htcli edit": the commands and queries that show, drive and read the editor's selection toolbar,
// its docked toolbar and toolbars filled with named item classes (see cmd_edit_toolbar.cpp for the list).
#pragma once

#include <memory>
#include <string>

#include "platform/rtl/types.h"

namespace ht {
class THtmlEditor;
class THtEditContextPanel;
}  // namespace ht

namespace htcli {

class TEditToolbarDriver {
 public:
  explicit TEditToolbarDriver(ht::THtmlEditor& Editor);
  ~TEditToolbarDriver();
  TEditToolbarDriver(const TEditToolbarDriver&) = delete;
  TEditToolbarDriver& operator=(const TEditToolbarDriver&) = delete;

  // Runs Name:Arg when it is a toolbar command or query; False otherwise.
  bool Run(const std::string& Name, const std::string& Arg);
  // Frees the toolbars filled here (before the editor goes).
  void Release();

 private:
  ht::THtEditContextPanel* Current();
  ht::THtEditContextPanel* NewestSubmenu();
  void Events(ht::THtEditContextPanel* P, const std::string& Kind, const std::string& Selector);
  void PrintToolbar();

  ht::THtmlEditor& FEditor;
  std::unique_ptr<ht::THtEditContextPanel> FItems;
  std::string FUse;  // "selection", "context", "items" or empty (the last shown)
  std::string FLastShown;
};

// The usage of the commands above, for "htcli edit".
extern const char* const kEditToolbarUsage;

}  // namespace htcli
