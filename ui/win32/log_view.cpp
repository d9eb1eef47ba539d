#include "log_view.h"

#include <oleacc.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>

#include "quarvane/win32_text.h"

namespace quarvane::win32 {

namespace {

constexpr wchar_t kClass[] = L"QuarvaneLog";
// Room between the frame and the text.
constexpr int kMargin = 2;
// The context menu's commands.
constexpr UINT_PTR kCopy = 1;
constexpr UINT_PTR kSelectAll = 2;

// A device context of the control with its font, for measuring.
class FontDc {
  public:
    FontDc(HWND window, HFONT font) : window_(window), dc_(::GetDC(window)) {
        old_ = ::SelectObject(dc_, font != nullptr ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    }
    ~FontDc() {
        ::SelectObject(dc_, old_);
        ::ReleaseDC(window_, dc_);
    }
    FontDc(const FontDc&) = delete;
    FontDc& operator=(const FontDc&) = delete;
    operator HDC() const { return dc_; }

  private:
    HWND window_;
    HDC dc_;
    HGDIOBJ old_;
};

bool Blank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n';
}

std::size_t Clamp(long long value, std::size_t most) {
    return value < 0 ? 0 : std::min(static_cast<std::size_t>(value), most);
}

}  // namespace

const wchar_t* LogView::Register(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    if (::GetClassInfoExW(instance, kClass, &windowClass)) {
        return kClass;
    }
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &LogView::Proc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_IBEAM));
    windowClass.lpszClassName = kClass;
    ::RegisterClassExW(&windowClass);
    return kClass;
}

LogView* LogView::Of(HWND window) {
    wchar_t name[16] = {};
    if (window == nullptr || ::GetClassNameW(window, name, 16) == 0 ||
        std::wstring_view(name) != kClass) {
        return nullptr;
    }
    return reinterpret_cast<LogView*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK LogView::Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new LogView(window)));
    }
    auto* self = reinterpret_cast<LogView*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return ::DefWindowProcW(window, message, w, l);
    }
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (self->accessible_ != nullptr) {
            self->accessible_->Release();
        }
        delete self;
        return ::DefWindowProcW(window, message, w, l);
    }
    return self->Handle(message, w, l);
}

std::size_t LogView::LineOf(std::size_t position) const {
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), position) -
                                    starts_.begin()) -
           1;
}

std::size_t LogView::LineEnd(std::size_t line) const {
    return line + 1 < Lines() ? starts_[line + 1] - 1 : text_.size();
}

std::size_t LogView::Rows() const {
    RECT client{};
    ::GetClientRect(window_, &client);
    return std::max<std::size_t>(1, static_cast<std::size_t>(client.bottom / lineHeight_));
}

std::size_t LogView::LastTop() const {
    return Lines() > Rows() ? Lines() - Rows() : 0;
}

void LogView::MeasureFont() {
    FontDc dc(window_, font_);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    lineHeight_ = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
    charWidth_ = std::max<int>(1, metrics.tmAveCharWidth);
    longest_ = 0;
    width_ = 0;
    for (std::size_t line = 0; line < Lines(); ++line) {
        width_ = std::max(width_, Width(starts_[line], LineEnd(line), dc));
        longest_ = std::max(longest_, LineEnd(line) - starts_[line]);
    }
}

int LogView::Width(std::size_t from, std::size_t to, HDC dc) const {
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text_.data() + from, static_cast<int>(to - from), &size);
    return size.cx;
}

// The position nearest to a point of the client area; above or below the view, the
// lines there.
std::size_t LogView::PositionAt(int x, int y) const {
    const long long row = y >= 0 ? y / lineHeight_ : -1 - (-y - 1) / lineHeight_;
    const std::size_t line = Clamp(static_cast<long long>(top_) + row, Lines() - 1);
    const std::size_t start = starts_[line];
    const std::size_t end = LineEnd(line);
    const int want = x + left_ - kMargin;
    if (end == start || want <= 0) {
        return start;
    }
    std::vector<int> ends(end - start);
    FontDc dc(window_, font_);
    SIZE size{};
    ::GetTextExtentExPointW(dc, text_.data() + start, static_cast<int>(end - start), INT_MAX,
                            nullptr, ends.data(), &size);
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const int before = i == 0 ? 0 : ends[i - 1];
        if (want < (before + ends[i]) / 2) {
            return start + i;
        }
    }
    return end;
}

void LogView::AddLine(std::wstring_view line, HDC dc) {
    // A line end inside a line's text parts it, as in any text box.
    for (std::size_t from = 0;;) {
        const std::size_t end = line.find_first_of(L"\r\n", from);
        const std::wstring_view piece = line.substr(from, end - from);
        const std::size_t start = text_.size();
        text_ += piece;
        text_ += L'\n';
        starts_.push_back(text_.size());
        // Only a line about as long as the longest can be the widest.
        if (piece.size() * 4 >= longest_ * 3) {
            width_ = std::max(width_, Width(start, start + piece.size(), dc));
            longest_ = std::max(longest_, piece.size());
        }
        if (end == std::wstring_view::npos) {
            return;
        }
        from = end + (line.compare(end, 2, L"\r\n") == 0 ? 2 : 1);
    }
}

void LogView::Append(std::span<const LogLine> lines) {
    if (lines.empty()) {
        return;
    }
    const bool follow = LogPlace{.atEnd = top_ >= LastTop(), .selection = anchor_ != caret_}.Follows();
    const bool seen = Lines() <= top_ + Rows();  // the new lines come into view
    {
        FontDc dc(window_, font_);
        for (const LogLine& line : lines) {
            AddLine(Wide(line.text), dc);
        }
    }
    if (follow) {
        anchor_ = caret_ = text_.size();
        top_ = LastTop();
    }
    UpdateBars();
    if (follow || seen) {
        ::InvalidateRect(window_, nullptr, FALSE);
        ShowCaret();
    }
}

void LogView::Clear() {
    std::wstring().swap(text_);
    std::vector<std::size_t>{0}.swap(starts_);
    longest_ = 0;
    width_ = 0;
    top_ = 0;
    left_ = 0;
    anchor_ = caret_ = 0;
    UpdateBars();
    ::InvalidateRect(window_, nullptr, FALSE);
    ShowCaret();
}

std::wstring LogView::Text(std::size_t from, std::size_t to) const {
    to = std::min(to, text_.size());
    std::wstring out;
    out.reserve(to > from ? to - from + (to - from) / 16 : 0);
    for (std::size_t i = from; i < to; ++i) {
        if (text_[i] == L'\n') {
            out += L'\r';
        }
        out += text_[i];
    }
    return out;
}

// The label just before the control in z-order names it, as Windows names an edit box.
std::wstring LogView::Name() const {
    const HWND label = ::GetWindow(window_, GW_HWNDPREV);
    wchar_t name[16] = {};
    if (label == nullptr || ::GetClassNameW(label, name, 16) == 0 ||
        _wcsicmp(name, L"STATIC") != 0) {
        return {};
    }
    std::wstring caption(static_cast<std::size_t>(::GetWindowTextLengthW(label)) + 1, L'\0');
    caption.resize(static_cast<std::size_t>(
        ::GetWindowTextW(label, caption.data(), static_cast<int>(caption.size()))));
    std::erase(caption, L'&');
    return caption;
}

void LogView::Paint(HDC target) {
    RECT client{};
    ::GetClientRect(window_, &client);
    const HDC dc = ::CreateCompatibleDC(target);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(target, std::max<LONG>(client.right, 1),
                                                    std::max<LONG>(client.bottom, 1));
    const HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    const HGDIOBJ oldFont = ::SelectObject(dc, font_ != nullptr ? font_ : ::GetStockObject(DEFAULT_GUI_FONT));
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    ::SetBkMode(dc, TRANSPARENT);
    const std::size_t from = std::min(anchor_, caret_);
    const std::size_t to = std::max(anchor_, caret_);
    const int x0 = kMargin - left_;
    for (std::size_t line = top_, y = 0; line < Lines() && static_cast<LONG>(y) < client.bottom;
         ++line, y += static_cast<std::size_t>(lineHeight_)) {
        const std::size_t start = starts_[line];
        const std::size_t end = LineEnd(line);
        const int top = static_cast<int>(y);
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
        ::ExtTextOutW(dc, x0, top, 0, nullptr, text_.data() + start,
                      static_cast<UINT>(end - start), nullptr);
        const std::size_t a = std::clamp(from, start, end);
        const std::size_t b = std::clamp(to, start, end);
        const bool lineEnd = from <= end && to > end;  // the selection takes the line end
        if (a == b && !lineEnd) {
            continue;
        }
        const int left = x0 + Width(start, a, dc);
        const int right = x0 + Width(start, b, dc) + (lineEnd ? charWidth_ : 0);
        const RECT band{left, top, right, top + lineHeight_};
        ::FillRect(dc, &band, ::GetSysColorBrush(COLOR_HIGHLIGHT));
        ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
        ::ExtTextOutW(dc, left, top, ETO_CLIPPED, &band, text_.data() + a,
                      static_cast<UINT>(b - a), nullptr);
    }
    if (focused_) {
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
        ::DrawFocusRect(dc, &client);
    }
    ::BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

void LogView::UpdateBars() {
    RECT client{};
    ::GetClientRect(window_, &client);
    SCROLLINFO bar{};
    bar.cbSize = sizeof bar;
    bar.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    bar.nMax = static_cast<int>(std::min<std::size_t>(Lines() - 1, INT_MAX));
    bar.nPage = static_cast<UINT>(Rows());
    bar.nPos = static_cast<int>(top_);
    ::SetScrollInfo(window_, SB_VERT, &bar, TRUE);
    bar.nMax = width_ + 2 * kMargin + charWidth_;
    bar.nPage = static_cast<UINT>(std::max<LONG>(client.right, 0));
    bar.nPos = left_;
    ::SetScrollInfo(window_, SB_HORZ, &bar, TRUE);
}

void LogView::ScrollTo(std::size_t top, int left) {
    RECT client{};
    ::GetClientRect(window_, &client);
    top = std::min(top, LastTop());
    left = std::clamp(left, 0,
                      std::max(0, width_ + 2 * kMargin + charWidth_ - static_cast<int>(client.right)));
    if (top == top_ && left == left_) {
        return;
    }
    top_ = top;
    left_ = left;
    UpdateBars();
    ::InvalidateRect(window_, nullptr, FALSE);
    ShowCaret();
}

// The system caret follows the log's caret, so that magnifiers and screen readers find
// it; out of view it is put out of the client area.
void LogView::ShowCaret() {
    if (!focused_) {
        return;
    }
    const std::size_t line = LineOf(caret_);
    int x = -lineHeight_, y = -2 * lineHeight_;
    if (line >= top_ && line < top_ + Rows() + 1) {
        FontDc dc(window_, font_);
        x = kMargin - left_ + Width(starts_[line], caret_, dc);
        y = static_cast<int>(line - top_) * lineHeight_;
    }
    ::SetCaretPos(x, y);
}

void LogView::ShowPosition(std::size_t position) {
    RECT client{};
    ::GetClientRect(window_, &client);
    const std::size_t line = LineOf(position);
    std::size_t top = top_;
    if (line < top) {
        top = line;
    } else if (line >= top + Rows()) {
        top = line - Rows() + 1;
    }
    FontDc dc(window_, font_);
    const int x = Width(starts_[line], position, dc);
    int left = left_;
    if (x < left || x + kMargin + charWidth_ > left + client.right) {
        left = std::max(0, x - static_cast<int>(client.right) / 2);
    }
    ScrollTo(top, left);
}

void LogView::Select(std::size_t anchor, std::size_t caret, bool show) {
    anchor_ = std::min(anchor, text_.size());
    caret_ = std::min(caret, text_.size());
    if (show) {
        ShowPosition(caret_);
    }
    ::InvalidateRect(window_, nullptr, FALSE);
    ShowCaret();
}

void LogView::SelectWord(std::size_t position) {
    std::size_t from = position, to = position;
    while (from > 0 && !Blank(text_[from - 1])) {
        --from;
    }
    while (to < text_.size() && !Blank(text_[to])) {
        ++to;
    }
    Select(from, to, true);
}

// The keys of a read-only text box: arrows, Home and End (with Ctrl the whole log),
// the page keys, with Shift to select; Ctrl+Left and Ctrl+Right go by words; Ctrl+A
// selects all, Ctrl+C and Ctrl+Insert copy.
void LogView::Key(WPARAM key) {
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const std::size_t line = LineOf(caret_);
    const std::size_t column = caret_ - starts_[line];
    const auto onLine = [&](long long target) {
        const std::size_t other = Clamp(target, Lines() - 1);
        return std::min(starts_[other] + column, LineEnd(other));
    };
    std::size_t to = caret_;
    switch (key) {
        case VK_LEFT:
            if (!shift && anchor_ != caret_) {
                to = std::min(anchor_, caret_);
            } else if (ctrl) {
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
    if (text.empty() || !::OpenClipboard(window_)) {
        return;
    }
    ::EmptyClipboard();
    if (const HGLOBAL data = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
        auto* copy = static_cast<wchar_t*>(::GlobalLock(data));
        std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
        ::GlobalUnlock(data);
        if (::SetClipboardData(CF_UNICODETEXT, data) == nullptr) {
            ::GlobalFree(data);
        }
    }
    ::CloseClipboard();
}

// The context menu: Copy and Select All, at the mouse or, from the keyboard, at the
// caret.
void LogView::Menu(LPARAM where) {
    POINT at{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
    if (at.x == -1 && at.y == -1) {
        ::GetCaretPos(&at);
        at.y += lineHeight_;
        ::ClientToScreen(window_, &at);
    }
    const HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING | (anchor_ == caret_ ? MF_GRAYED : 0), kCopy, L"&Copy\tCtrl+C");
    ::AppendMenuW(menu, MF_STRING | (text_.empty() ? MF_GRAYED : 0), kSelectAll,
                  L"Select &All\tCtrl+A");
    const auto chosen = static_cast<UINT_PTR>(::TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr));
    ::DestroyMenu(menu);
    if (chosen == kCopy) {
        Copy();
    } else if (chosen == kSelectAll) {
        Select(0, text_.size(), false);
    }
}

LRESULT LogView::Handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_CREATE:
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
            return 1;
        case WM_SIZE:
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
            Select((w & MK_SHIFT) != 0 ? anchor_ : at, at, true);
            ::SetCapture(window_);
            return 0;
        }
        case WM_LBUTTONDBLCLK:
            SelectWord(PositionAt(GET_X_LPARAM(l), GET_Y_LPARAM(l)));
            return 0;
        case WM_MOUSEMOVE:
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
            wheel_ += GET_WHEEL_DELTA_WPARAM(w);
            const long long turned = wheel_ * lines / WHEEL_DELTA;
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
                    at = bar.nTrackPos;
                    break;
                case SB_TOP:
                    at = 0;
                    break;
                case SB_BOTTOM:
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
            return static_cast<LRESULT>(text_.size() + Lines() - 1);
        case WM_GETTEXT: {
            if (w == 0) {
                return 0;
            }
            const std::wstring text = Text(0, text_.size());
            const std::size_t n = std::min(text.size(), static_cast<std::size_t>(w) - 1);
            auto* out = reinterpret_cast<wchar_t*>(l);
            std::copy(text.data(), text.data() + n, out);
            out[n] = L'\0';
            return static_cast<LRESULT>(n);
        }
        case WM_SETTEXT:
            Clear();
            if (l != 0 && *reinterpret_cast<const wchar_t*>(l) != L'\0') {
                FontDc dc(window_, font_);
                AddLine(reinterpret_cast<const wchar_t*>(l), dc);
                UpdateBars();
            }
            return TRUE;
        case WM_COPY:
            Copy();
            return 0;
        case EM_GETSEL: {
            const auto from = static_cast<DWORD>(std::min(anchor_, caret_));
            const auto to = static_cast<DWORD>(std::max(anchor_, caret_));
            if (w != 0) {
                *reinterpret_cast<DWORD*>(w) = from;
            }
            if (l != 0) {
                *reinterpret_cast<DWORD*>(l) = to;
            }
            return from > 0xFFFF || to > 0xFFFF ? -1 : MAKELRESULT(from, to);
        }
        case EM_SETSEL: {
            const auto from = static_cast<long long>(static_cast<int>(w));
            const auto to = static_cast<long long>(static_cast<int>(l));
            if (from < 0) {
                Select(caret_, caret_, false);
            } else {
                Select(Clamp(from, text_.size()), to < 0 ? text_.size() : Clamp(to, text_.size()),
                       false);
            }
            return 0;
        }
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(Lines());
        case EM_LINEINDEX: {
            const auto line = static_cast<int>(w);
            if (line < 0) {
                return static_cast<LRESULT>(starts_[LineOf(caret_)]);
            }
            return static_cast<std::size_t>(line) < Lines()
                       ? static_cast<LRESULT>(starts_[static_cast<std::size_t>(line)])
                       : -1;
        }
        case EM_LINEFROMCHAR: {
            const auto at = static_cast<long long>(static_cast<int>(w));
            return static_cast<LRESULT>(LineOf(at < 0 ? caret_ : Clamp(at, text_.size())));
        }
        case EM_LINELENGTH: {
            const auto at = static_cast<long long>(static_cast<int>(w));
            const std::size_t line = LineOf(at < 0 ? caret_ : Clamp(at, text_.size()));
            return static_cast<LRESULT>(LineEnd(line) - starts_[line]);
        }
        case EM_GETLINE: {
            if (w >= Lines() || l == 0) {
                return 0;
            }
            auto* out = reinterpret_cast<wchar_t*>(l);
            const std::size_t room = *reinterpret_cast<const WORD*>(l);
            const std::size_t start = starts_[w];
            const std::size_t n = std::min(room, LineEnd(w) - start);
            std::copy(text_.data() + start, text_.data() + start + n, out);
            if (n < room) {
                out[n] = L'\0';  // as the rich edit control does; Wine reads the line to it
            }
            return static_cast<LRESULT>(n);
        }
        case EM_GETFIRSTVISIBLELINE:
            return static_cast<LRESULT>(top_);
        case EM_LINESCROLL:
            ScrollTo(Clamp(static_cast<long long>(top_) + static_cast<int>(l), LastTop()),
                     left_ + static_cast<int>(w) * charWidth_);
            return TRUE;
        case EM_SCROLLCARET:
            ShowPosition(caret_);
            return 0;
        case WM_GETOBJECT:
            if (static_cast<LONG>(l) == static_cast<LONG>(OBJID_CLIENT)) {
                if (accessible_ == nullptr) {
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
