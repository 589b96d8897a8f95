#pragma once
#include "framework/framework.h"

// The application's menu bar: a File menu with the quit item and an Edit menu
// with the editing commands. The program attaches no action of its own to any
// item; the quit item quits through the framework.
class MenuBar1 : public MenuBar {
 public:
  // Builds the File menu, then the Edit menu.
  void Constructor();
  void Untitled0();
  void Untitled1();
};

// The shared instance, nil until the accessor first runs; released at shut-down.
extern Ref<class MenuBar1> MenuBar1_implicitInstance;

// The shared instance, built on the first call.
Ref<class MenuBar1> MenuBar1();
