// The application object: the component that a program's forms join (TCustomForm(Application())), so that
// documents can reach the components of any form by name ("_forms/FORM/COMPONENT").
//
// Made on first use and kept for the process; it frees the components it still owns only when the program asks
// (DestroyComponents). Main thread: forms join and leave it there, before and after the documents that name them
// load their pictures.
#pragma once

#include "platform/rtl/component.h"

namespace ht {

class TApplication : public TComponent {
  HT_DECLARE_CLASS(TApplication, TComponent)
 public:
  TApplication();
};

TApplication* Application();

}  // namespace ht
