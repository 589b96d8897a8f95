#pragma once
#include "framework/framework.h"

// The two pictures that the screens read from the application's Resources
// folder. Each is read on first use and kept for the rest of the run; while a
// file is missing or unreadable the picture is nil and the next use tries again.

// The emblem of the welcome screen, from "mark.gif".
Ref<Picture> mark();
// The splash window's backdrop, from "Quorrel.jpg".
Ref<Picture> Quorrel();

// The caches behind the two accessors, nil until a picture has been read.
extern Ref<Picture> g_mark;
extern Ref<Picture> g_Quorrel;
