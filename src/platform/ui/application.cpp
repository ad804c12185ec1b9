#include "platform/ui/application.h"

namespace ht {

HT_DEFINE_CLASS(TApplication)

TApplication::TApplication() : TComponent(nullptr) {}

TApplication* Application() {
  // Never destroyed: a component freed during the program's exit may still leave it.
  static TApplication* application = new TApplication();
  return application;
}

}  // namespace ht
