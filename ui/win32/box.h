#pragma once

// The question and error boxes of the Windows window. MessageBoxW breaks its text only
// at blanks and cuts a path without them at the right edge, so the text stands in a
// read-only multi-line field that breaks it anywhere, in a dialog as wide as the text
// needs up to two thirds of the screen and as tall as the screen allows. The field
// holds the text exactly, for assistive technology and for copying. The window that
// owns a box is left enabled, so that a close asked of it during the box reaches it.

#include <windows.h>

#include <string_view>

namespace quarvane::win32 {

enum class BoxKind {
    kQuestion,  // Yes, No and Cancel, the question icon, Yes the default
    kError,     // OK alone, no icon
};

// Shows the box owned by `owner` and returns the button pressed: IDYES, IDNO, IDCANCEL
// (also Esc, the close button, or IDCANCEL sent to the dialog), or IDOK.
int ShowBox(HWND owner, std::wstring_view title, std::wstring_view text, BoxKind kind);

// The read-only field that holds a box's text.
inline constexpr int kBoxTextId = 100;

}  // namespace quarvane::win32
