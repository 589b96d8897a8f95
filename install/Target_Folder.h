#pragma once
#include <string>

// The fonts folder to install into, and whether anything was installed.
namespace Target_Folder {

// True once a font has been installed, whole, into the fonts folder since the
// licence agreement was accepted.
extern bool g_install;

// The fonts folder as a classic folder path ("<startup volume>:Library:Fonts:"),
// or the empty string on a system the installer does not provide for. Runs the
// system-version check on every call.
std::string Target_Folder();

}  // namespace Target_Folder
