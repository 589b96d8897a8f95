/*
 * Defines the application object's Constructor, which does nothing when start-up calls it.
 */
#include "app/App.h"

void App::Constructor() {}
