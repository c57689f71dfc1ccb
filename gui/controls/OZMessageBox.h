#pragma once
// The program's own skinned message box: a modal GL form over the main window with a text, a title
// and one button for each requested answer. Button flags and results are the single-bit modal
// results of the forms (1 yes, 2 no, 4 OK, 8 cancel, 16 retry, 32 ignore, 64 abort); buttons stand
// left to right in the order Yes, No, OK, Cancel, Ignore, Retry, Abort. A box closed any other way
// (Escape, closing the window) answers 8.
//
// The skin is skin file 10: the form's skin with the label "msgtext" and a child "buttonstyle" whose
// child element is the template of every button ("spacing" between buttons, "bottomspace" below).
//
// UI thread only; the box runs its own nested message loop and nothing of it survives the call.
#include "core/text/OZStrW.h"

#include <cstdint>

class OZFormGL;

// Shows the box modally during the program's modal phase; answers the pressed button's flag or 8.
int32_t OZMessageBox(uint32_t arg_nFlags, const OZStrW& arg_sText, const OZStrW& arg_sTitle, uint32_t arg_nDefault);

// Builds the box without showing it: its buttons laid out in a centred row, the default's button
// focused. The caller holds the only reference.
OZFormGL* CreateMessageBoxForm(uint32_t arg_nFlags, uint32_t arg_nDefault);
