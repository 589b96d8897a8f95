#pragma once
// Everything program code uses of the application framework.
#include "framework/Array.h"
#include "framework/Controls.h"
#include "framework/FolderItem.h"
#include "framework/CaseFold.h"
#include "framework/ClassicPath.h"
#include "framework/Host.h"
#include "framework/Menu.h"
#include "framework/Records.h"
#include "framework/Ref.h"
#include "framework/Runtime.h"
#include "framework/Strings.h"
#include "framework/Window.h"
