#pragma once
#include <cstdint>
#include <string>

#include "framework/framework.h"

// The built-in font catalogue of the fifteen volumes and the working arrays
// through which the selection screen, the install screen and the install loop
// hand fonts to each other. The arrays come in three parallel pairs (file
// name, display name): the current volume's catalogue, the fonts not yet
// installed, and the user's selection; an empty element holds no font.
namespace FONT_Name_Set {

extern StringArray OTF_FileName;
extern StringArray OTF_FontName;
extern StringArray OTF_NewFileName;
extern StringArray OTF_NewFontName;
extern StringArray OTF_SelectFileName;
extern StringArray OTF_SelectFontName;

// The number of fonts of the volume last loaded.
extern int32_t OTF_Font_Suu;
// The current volume's number as text, at most two characters.
extern std::string ID_2;

// Empties all six arrays and loads the catalogue of the volume numbered by the
// text ("1" to "15"); any other text loads nothing.
void FONT_List_Other(const std::string& volume);

// Each loads its volume's fonts into the catalogue pair and sets OTF_Font_Suu.
void Font_Name_01();
void Font_Name_02();
void Font_Name_03();
void Font_Name_04();
void Font_Name_05();
void Font_Name_06();
void Font_Name_07();
void Font_Name_08();
void Font_Name_09();
void Font_Name_10();
void Font_Name_11();
void Font_Name_12();
void Font_Name_13();
void Font_Name_14();
void Font_Name_15();

}  // namespace FONT_Name_Set
