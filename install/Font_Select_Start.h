#pragma once

// The way into font selection once the licence agreement is accepted: finds
// the mounted volume disc, loads its catalogue, clears the installed flag and
// opens the font selection screen.
void Font_Select_Start();
