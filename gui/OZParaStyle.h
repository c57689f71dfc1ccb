#pragma once
// A paragraph style is the text record the surfaces draw: text, font, colour, text rectangle,
// margins, alignment (DrawText format bits) and effect bits (shadow mode, case).
#include "gui/OZText.h"

using OZParaStyle = OZText;
