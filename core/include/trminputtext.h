// The text input box of the platform's controls library, for units that ask the user for a
// value in a line of text.
#pragma once

#include "uxctl/uxctl.h"

// Shows the input box preset with `text`; 0 when the user confirmed, `text` then holding what
// was entered, else the box's answer with `text` left alone. The platform's box takes no
// default of its own: the preset is the string itself.
inline int InputText(TrmStringW& text, LPCWSTR prompt, [[maybe_unused]] LPCWSTR defaultText, HWND owner, LPCWSTR title) {
    TrmStringW entered(text);
    VxInputTextWnd box;
    const int result = box.getText(entered, prompt, owner, title);
    if (result == 0)
        text = entered;
    return result;
}
