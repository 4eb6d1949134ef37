// The drawing surface: which surface Jix draws on, its lock and its clip window.
#include "jix95/jix.h"

jblock jcursurface = nullptr;
uint8_t* jscreenptr = nullptr;
int16_t jscreenpitch = 0;
int16_t jmodeheight = 0;
// The start clip window is the whole of a 320 x 200 surface.
int16_t jscreenwidth = 320;
int16_t jscreenheight = 200;
int16_t jclipx1 = 0, jclipy1 = 0, jclipx2 = 319, jclipy2 = 199;
uint8_t jcurcolor = 0;
IDirectDrawPalette* jddpalette = nullptr;

void jsetclip(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  jclipx1 = x1 < 0 ? 0 : x1;
  jclipy1 = y1 < 0 ? 0 : y1;
  jclipx2 = x2 >= jscreenwidth ? static_cast<int16_t>(jscreenwidth - 1) : x2;
  jclipy2 = y2 >= jscreenheight ? static_cast<int16_t>(jscreenheight - 1) : y2;
}
