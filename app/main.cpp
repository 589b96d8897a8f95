/*
 * Passes control to the installer's main routine and returns its status.
 */
#include "app/Installer.h"

int main() { return Installer::main(); }
