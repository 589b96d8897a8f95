#pragma once
#include "framework/framework.h"

// The application object. It adds nothing to the framework's application: it
// handles no application event and no menu item.
class App : public Application {
 public:
  void Constructor() override;
};
