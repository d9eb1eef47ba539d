// The log's keys, mouse, context menu and messages (log_view.h).

#include <oleacc.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>

#include "log_view.h"
#include "quarvane/catalog.h"
#include "quarvane/win32_text.h"

namespace quarvane::win32 {

namespace {

// The context menu's commands.
constexpr UINT_PTR kCopy = 1;
// Numbered from one because TrackPopupMenu answers 0 when the menu is dismissed.
constexpr UINT_PTR kSelectAll = 2;

}  // namespace

// Works out where the caret goes, then moves it through Select, which also scrolls it into view.
// The anchor stays put with Shift and goes along without it. Keys that leave the caret alone
// return before that last step.
void LogView::Key(WPARAM key) {
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const std::size_t line = LineOf(caret_);
    const std::size_t column = caret_ - starts_[line];
    // The column counts characters, not pixels, and comes from the caret's present place. From
    // column 10, a step onto a line of 4 characters lands at column 4, and the next step starts
    // from 4.
    const auto onLine = [&](long long target) {
        const std::size_t other = Clamp(target, Lines() - 1);
        return std::min(starts_[other] + column, LineEnd(other));
    };
    std::size_t to = caret_;
    switch (key) {
        case VK_LEFT:
            // An unshifted arrow with text selected goes to the selection's near edge and no
            // further, even with Ctrl held.
            if (!shift && anchor_ != caret_) {
                to = std::min(anchor_, caret_);
            } else if (ctrl) {
                // Blanks first, then the word before them: in "ab  cd  " the caret goes from 8
                // over the blanks to 6 and on to 4. A line end counts as blank, so the move
                // crosses lines.
                while (to > 0 && Blank(text_[to - 1])) {
                    --to;
                }
                while (to > 0 && !Blank(text_[to - 1])) {
                    --to;
                }
            } else if (to > 0) {
                --to;
            }
            break;
        case VK_RIGHT:
            if (!shift && anchor_ != caret_) {
                to = std::max(anchor_, caret_);
            } else if (ctrl) {
                // The mirror order, word and then blanks, stops at the start of the next word: in
                // "ab  cd" from 0 past 2 to 4.
                while (to < text_.size() && !Blank(text_[to])) {
                    ++to;
                }
                while (to < text_.size() && Blank(text_[to])) {
                    ++to;
                }
            } else if (to < text_.size()) {
                ++to;
            }
            break;
        case VK_UP:
            to = onLine(static_cast<long long>(line) - 1);
            break;
        case VK_DOWN:
            to = onLine(static_cast<long long>(line) + 1);
            break;
        case VK_PRIOR:
        case VK_NEXT: {
            const long long page = static_cast<long long>(Rows()) * (key == VK_PRIOR ? -1 : 1);
            to = onLine(static_cast<long long>(line) + page);
            // The view moves by the same page as the caret, so the caret keeps its row on the
            // screen unless an end of the log is near. Select then scrolls only if the caret is
            // still out of view.
            ScrollTo(Clamp(static_cast<long long>(top_) + page, LastTop()), left_);
            break;
        }
        case VK_HOME:
            to = ctrl ? 0 : starts_[line];
            break;
        case VK_END:
            to = ctrl ? text_.size() : LineEnd(line);
            break;
        case 'A':
            if (ctrl) {
                // Returns instead of breaking, since the Select at the end would collapse this
                // selection to the caret. The view stays where it is.
                Select(0, text_.size(), false);
            }
            return;
        case 'C':
        case VK_INSERT:
            if (ctrl) {
                Copy();
            }
            return;
        default:
            return;
    }
    Select(shift ? anchor_ : to, to, true);
}

void LogView::Copy() const {
    const std::wstring text = Text(std::min(anchor_, caret_), std::max(anchor_, caret_));
    // Tested before the clipboard is opened and emptied, so copying with nothing selected leaves
    // its contents alone.
    if (text.empty() || !::OpenClipboard(window_)) {
        return;
    }
    ::EmptyClipboard();
    // The clipboard wants movable memory and a terminating zero, hence the extra character here
    // and in the copy below.
    if (const HGLOBAL data = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
        auto* copy = static_cast<wchar_t*>(::GlobalLock(data));
        std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
        ::GlobalUnlock(data);
        // On success the system owns the memory and it must not be freed here; on failure it is
        // still ours.
        if (::SetClipboardData(CF_UNICODETEXT, data) == nullptr) {
            ::GlobalFree(data);
        }
    }
    ::CloseClipboard();
}

// The context menu: Copy and Select All, at the mouse or, from the keyboard, at the
// caret.
void LogView::Menu(LPARAM where) {
    // The signed macros matter: screen coordinates are negative on a monitor left of or above the
    // primary one.
    POINT at{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
    // Both coordinates are -1 when the menu was asked for from the keyboard.
    if (at.x == -1 && at.y == -1) {
        ::GetCaretPos(&at);
        // One line down, so that the menu opens below the caret's line and does not cover it.
        at.y += lineHeight_;
        ::ClientToScreen(window_, &at);
    }
    const HMENU menu = ::CreatePopupMenu();
    // TRANSLATORS: the log's context menu; after the tab, the command's key.
    ::AppendMenuW(menu, MF_STRING | (anchor_ == caret_ ? MF_GRAYED : 0), kCopy,
                  Wide(Tr("&Copy\tCtrl+C")).c_str());
    // TRANSLATORS: the log's context menu; after the tab, the command's key.
    ::AppendMenuW(menu, MF_STRING | (text_.empty() ? MF_GRAYED : 0), kSelectAll,
                  Wide(Tr("Select &All\tCtrl+A")).c_str());
    // TPM_RETURNCMD makes the call wait and return the command, so no WM_COMMAND is sent. A
    // dismissed menu gives 0, which matches neither branch.
    const auto chosen = static_cast<UINT_PTR>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr));
    ::DestroyMenu(menu);
    if (chosen == kCopy) {
        Copy();
    } else if (chosen == kSelectAll) {
        Select(0, text_.size(), false);
    }
}

// Answers window messages and a set of the edit box's own. Callers of the text messages count a
// line end as two characters, while text_ holds one, so positions pass through Outside on the way
// out and Inside on the way in. What breaks out of the switch goes to DefWindowProcW.
LRESULT LogView::Handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_CREATE:
            // Must come first: UpdateBars counts rows by dividing by the line height measured
            // here.
            MeasureFont();
            UpdateBars();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = ::BeginPaint(window_, &paint);
            Paint(dc);
            ::EndPaint(window_, &paint);
            return 0;
        }
        case WM_PRINTCLIENT:
            Paint(reinterpret_cast<HDC>(w));
            return 0;
        case WM_ERASEBKGND:
            // Claims the erasing as done. Paint fills the whole client area itself, and erasing
            // before it would flicker.
            return 1;
        case WM_SIZE:
            // Called directly because ScrollTo returns early when the place is unchanged, yet the
            // bars' page sizes depend on the window's size. ScrollTo then pulls the view back if a
            // larger window leaves it past the end.
            UpdateBars();
            ScrollTo(top_, left_);
            return 0;
        case WM_SETFONT:
            font_ = reinterpret_cast<HFONT>(w);
            MeasureFont();
            UpdateBars();
            if (LOWORD(l) != 0) {
                ::InvalidateRect(window_, nullptr, FALSE);
            }
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(font_);
        case WM_SETFOCUS:
            // Set before ShowCaret, which does nothing without the focus. The repaint draws the
            // focus frame.
            focused_ = true;
            ::CreateCaret(window_, nullptr, 1, lineHeight_);
            ShowCaret();
            ::ShowCaret(window_);
            ::InvalidateRect(window_, nullptr, FALSE);
            return 0;
        case WM_KILLFOCUS:
            focused_ = false;
            ::DestroyCaret();
            ::InvalidateRect(window_, nullptr, FALSE);
            return 0;
        case WM_GETDLGCODE:
            // Arrows and characters stay here; Tab and Enter go to the window.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN:
            Key(w);
            return 0;
        case WM_CHAR:
            return 0;  // read-only
        case WM_LBUTTONDOWN: {
            ::SetFocus(window_);
            const std::size_t at = PositionAt(GET_X_LPARAM(l), GET_Y_LPARAM(l));
            // With Shift the old anchor stays and the selection stretches to the click; otherwise
            // both ends start here, and the anchor serves the drag that follows.
            Select((w & MK_SHIFT) != 0 ? anchor_ : at, at, true);
            ::SetCapture(window_);
            return 0;
        }
        case WM_LBUTTONDBLCLK:
            SelectWord(PositionAt(GET_X_LPARAM(l), GET_Y_LPARAM(l)));
            return 0;
        case WM_MOUSEMOVE:
            // Holding the capture is what marks a drag. Points outside the window arrive too,
            // possibly negative; PositionAt maps them to lines beyond the view, and Select scrolls
            // there.
            if (::GetCapture() == window_) {
                Select(anchor_, PositionAt(GET_X_LPARAM(l), GET_Y_LPARAM(l)), true);
            }
            return 0;
        case WM_LBUTTONUP:
            if (::GetCapture() == window_) {
                ::ReleaseCapture();
            }
            return 0;
        case WM_CONTEXTMENU:
            Menu(l);
            return 0;
        case WM_MOUSEWHEEL: {
            UINT perNotch = 3;
            ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
            const long long lines =
                perNotch == WHEEL_PAGESCROLL ? static_cast<long long>(Rows()) : perNotch;
            // Fine wheels send parts of a notch, so the remainder is kept. At 3 lines a notch, a
            // first 30 gives 30 * 3 / 120 = 0 lines; a second makes 60, which gives 1 line, takes
            // off 40 and leaves 20.
            wheel_ += GET_WHEEL_DELTA_WPARAM(w);
            const long long turned = wheel_ * lines / WHEEL_DELTA;
            // Also guards the division: with the wheel set to 0 lines, turned is 0.
            if (turned != 0) {
                wheel_ -= static_cast<int>(turned * WHEEL_DELTA / lines);
                ScrollTo(Clamp(static_cast<long long>(top_) - turned, LastTop()), left_);
            }
            return 0;
        }
        case WM_VSCROLL:
        case WM_HSCROLL: {
            const bool vertical = message == WM_VSCROLL;
            SCROLLINFO bar{};
            bar.cbSize = sizeof bar;
            bar.fMask = SIF_ALL;
            ::GetScrollInfo(window_, vertical ? SB_VERT : SB_HORZ, &bar);
            // Vertical positions are lines, horizontal ones pixels, so a sideways step is an
            // average character's width.
            const long long step = vertical ? 1 : charWidth_;
            const long long page = vertical ? static_cast<long long>(Rows()) : bar.nPage;
            long long at = bar.nPos;
            switch (LOWORD(w)) {
                case SB_LINEUP:
                    at -= step;
                    break;
                case SB_LINEDOWN:
                    at += step;
                    break;
                case SB_PAGEUP:
                    at -= page;
                    break;
                case SB_PAGEDOWN:
                    at += page;
                    break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION:
                    // Taken from the bar because the message itself carries just 16 bits of
                    // position, too few for a long log.
                    at = bar.nTrackPos;
                    break;
                case SB_TOP:
                    at = 0;
                    break;
                case SB_BOTTOM:
                    // A value far past the end will do; Clamp, or the clamp and ScrollTo sideways,
                    // cuts it to the last place.
                    at = LLONG_MAX / 2;
                    break;
                default:
                    return 0;
            }
            if (vertical) {
                ScrollTo(Clamp(at, LastTop()), left_);
            } else {
                ScrollTo(top_, static_cast<int>(std::clamp<long long>(at, 0, INT_MAX)));
            }
            return 0;
        }
        case WM_GETTEXTLENGTH:
            // Adds one for each line end, which Text writes as two characters: "ab\ncd\n" has 6
            // characters and 3 lines, so 6 + 3 - 1 = 8.
            return static_cast<LRESULT>(text_.size() + Lines() - 1);
        case WM_GETTEXT: {
            if (w == 0) {
                return 0;
            }
            const std::wstring text = Text(0, text_.size());
            // The caller's count includes the terminating zero. A count of 0 has returned above,
            // as the subtraction would wrap.
            const std::size_t n = std::min(text.size(), static_cast<std::size_t>(w) - 1);
            auto* out = reinterpret_cast<wchar_t*>(l);
            std::copy(text.data(), text.data() + n, out);
            out[n] = L'\0';
            return static_cast<LRESULT>(n);
        }
        case WM_SETTEXT:
            SetText(reinterpret_cast<const wchar_t*>(l));
            return TRUE;
        case WM_COPY:
            Copy();
            return 0;
        case EM_GETSEL: {
            const auto from = static_cast<DWORD>(Outside(std::min(anchor_, caret_)));
            const auto to = static_cast<DWORD>(Outside(std::max(anchor_, caret_)));
            if (w != 0) {
                *reinterpret_cast<DWORD*>(w) = from;
            }
            if (l != 0) {
                *reinterpret_cast<DWORD*>(l) = to;
            }
            // The result packs both ends into 16 bits each, so it is -1 when either does not fit;
            // the pointers receive the full values.
            return from > 0xFFFF || to > 0xFFFF ? -1 : MAKELRESULT(from, to);
        }
        case EM_SETSEL: {
            // Through int, so that a -1 is seen as negative whether or not the caller widened it
            // with its sign.
            const auto from = static_cast<long long>(static_cast<int>(w));
            const auto to = static_cast<long long>(static_cast<int>(l));
            // A negative start drops the selection at the caret; a negative end means the end of
            // the text, so 0 and -1 select everything. The view does not move: EM_SCROLLCARET does
            // that.
            if (from < 0) {
                Select(caret_, caret_, false);
            } else {
                Select(Inside(from), to < 0 ? text_.size() : Inside(to), false);
            }
            return 0;
        }
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(Lines());
        case EM_LINEINDEX: {
            const auto line = static_cast<int>(w);
            if (line < 0) {
                return static_cast<LRESULT>(Outside(starts_[LineOf(caret_)]));
            }
            return static_cast<std::size_t>(line) < Lines()
                       ? static_cast<LRESULT>(Outside(starts_[static_cast<std::size_t>(line)]))
                       : -1;
        }
        case EM_LINEFROMCHAR: {
            const auto at = static_cast<long long>(static_cast<int>(w));
            return static_cast<LRESULT>(LineOf(at < 0 ? caret_ : Inside(at)));
        }
        case EM_LINELENGTH: {
            const auto at = static_cast<long long>(static_cast<int>(w));
            const std::size_t line = LineOf(at < 0 ? caret_ : Inside(at));
            return static_cast<LRESULT>(LineEnd(line) - starts_[line]);
        }
        case EM_GETLINE: {
            if (w >= Lines() || l == 0) {
                return 0;
            }
            auto* out = reinterpret_cast<wchar_t*>(l);
            // The buffer's first word holds its size in characters and must be read before the
            // copy overwrites it.
            const std::size_t room = *reinterpret_cast<const WORD*>(l);
            const std::size_t start = starts_[w];
            const std::size_t n = std::min(room, LineEnd(w) - start);
            std::copy(text_.data() + start, text_.data() + start + n, out);
            if (n < room) {
                out[n] = L'\0';  // as the edit box does
            }
            return static_cast<LRESULT>(n);
        }
        case EM_GETFIRSTVISIBLELINE:
            return static_cast<LRESULT>(top_);
        case EM_LINESCROLL:
            // The line count comes in the second parameter and the character count in the first;
            // both may be negative.
            ScrollTo(Clamp(static_cast<long long>(top_) + static_cast<int>(l), LastTop()),
                     left_ + static_cast<int>(w) * charWidth_);
            return TRUE;
        case EM_SCROLLCARET:
            ShowPosition(caret_);
            return 0;
        case WM_GETOBJECT:
            if (static_cast<LONG>(l) == static_cast<LONG>(OBJID_CLIENT)) {
                if (accessible_ == nullptr) {
                    // Made on first request and kept for later ones; Proc releases it when the
                    // window goes.
                    accessible_ = MakeLogAccessible(window_);
                }
                if (accessible_ != nullptr) {
                    return ::LresultFromObject(__uuidof(IAccessible), w, accessible_);
                }
            }
            break;
    }
    return ::DefWindowProcW(window_, message, w, l);
}

}  // namespace quarvane::win32
