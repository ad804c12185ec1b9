// A form on the display for viewer panels to live on, for the viewer's window tests. The font configuration is
// started, as it answers whether a panel's family is known. With the animation held, the animation thread only
// sleeps and the tests give the ticks themselves; the steps they posted are drained before the form's panels go.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "document/animation_thread.h"
#include "platform/gfx/gfx_startup.h"
#include "platform/ui/controls.h"
#include "platform/ui/main_loop.h"

namespace ht {

class TPanelFormTest : public ::testing::Test {
 protected:
  TPanelFormTest(Integer AWidth, Integer AHeight, Boolean AHoldAnimation)
      : FWidth(AWidth), FHeight(AHeight), FHoldAnimation(AHoldAnimation) {}

  void SetUp() override {
    HtRequireDisplay();
    gfx::GfxStartup();
    if (FHoldAnimation) AnimationThread()->Disabled = true;
    FForm = std::make_unique<TCustomForm>();
    FForm->SetBounds(0, 0, FWidth, FHeight);
  }
  void TearDown() override {
    FForm.reset();
    if (FHoldAnimation) {
      DrainMainThreadQueue();
      if (TAnimationThread* t = ExistingAnimationThread()) t->Disabled = false;
    }
    gfx::GfxShutdown();
  }

  std::unique_ptr<TCustomForm> FForm;

 private:
  Integer FWidth, FHeight;
  Boolean FHoldAnimation;
};

}  // namespace ht
