// TINTBOX, the material editor: shows and edits the materials, textures and shade tables that
// one model file fills into the engine's tables, and writes the file back.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ov_records.h"

// Program state.
extern OV_Model* editmodel;         // the model of the command line; never freed
extern std::string modelfile;       // its name as typed, whole: shown after "File", used by the save
extern int32_t editmode;            // page shown: 0 materials, 1 textures, 2 shade tables
extern int32_t curmaterial, curtexture, curtable;
extern OV_Material* materialptr;    // entry curmaterial of OV_Materials
extern OV_Texture* textureptr;      // entry curtexture of OV_Textures
extern OV_ShadeTable* tableptr;     // entry curtable of OV_ShadeTables
extern int32_t materialsused, texturesused, tablesused;  // raised by the add commands, never lowered
extern int32_t firstpage, lastpage;  // video pages the field drawers draw on
extern int32_t reloadgui;            // 1: the next initmenu draws the whole screen

// Start-up, loop and save (main.cpp).
void appmain(int argc, char** argv);
// The engine for OV_RendererMode (the driver, the three tables) and the GUI started.
void startengine();
// Reads the model file into editmodel and takes the counts in use; a file that cannot be read
// ends the program, with the reason. Texture and shade-table files it names that could not be
// read are reported (and marked on their pages).
void loadmodel(const char* name);
void editloop();
void restorescreen();
// Sets segment flag 0x20 exactly where a face's front or back material is environment mapped.
void markenvsegments(OV_Model* model);
// The "SAVE" question and, for "Yes", the save; a file that could not be written is reported.
void savechanges();

// The screen and the field drawers (screen.cpp).
void initmenu();
void showmaterialnumber();
void showmaterialname();
void showrendermethod();
void showmattexture();
void showbasecolor();
void showshades();
void showmattable();
void showenvmap();
void showenvaxis();
void showmipmap();
void showmipmaterial1();
void showmipmaterial2();
void showmipmaterial3();
void showmipmaterial4();
void showmipshift1();
void showmipshift2();
void showmipshift3();
void showmipshift4();
void showtexturenumber();
void showtexturename();
void showtablenumber();
void showtablename();
void showred();
void showgreen();
void showblue();
void showalpha();

// The texts the drawers show (screen.cpp).
std::string rendermethodtext(int32_t method);
// "%i (%s)" of a texture or shade-table number; "EMPTY" for a number outside the table or a
// slot without a name.
std::string texturetext(int32_t texture);
std::string tabletext(int32_t table);

// The controls and commands (controls.cpp).
// Tests the controls of the page shown; 1 when one of them acted (and waited), else 0.
int32_t pagecontrols();
void addmaterial();
void addtexture();
void addtable();
// Clears the current entry of the page shown, freeing what it holds.
void deleteentry();
// The name entry of the current entry of the page shown.
void editname();
