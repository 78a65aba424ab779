// Fixture of the layering check: a file that reaches SDL through the system include folder.
#include <SDL2/SDL.h>
