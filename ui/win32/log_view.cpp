/*
 * Holds a log's text in one string, draws it and keeps its scroll place and selection. Each added
 * line ends in a single '\n', and starts_ records where the lines begin, first entry 0, so after
 * an addition the last line is empty. Proc creates the object with its window and passes messages
 * to Handle, whose input handling comes back here through Select and ScrollTo. Widths are measured
 * as lines are added and feed the horizontal bar. Code that changes the text or the view must then
 * update the bars, repaint and move the system caret.
 */
#include "log_view.h"

#include <algorithm>
#include <climits>

#include "quarvane/win32_text.h"

namespace quarvane::win32 {

namespace {

constexpr wchar_t kClass[] = L"QuarvaneLog";
// Room between the frame and the text.
constexpr int kMargin = 2;

// A device context of the control with its font, for measuring.
class FontDc {
  public:
    // Without a font of its own the control measures with the stock GUI font, the same choice
    // Paint makes, so measured and drawn widths agree.
    FontDc(HWND window, HFONT font) : window_(window), dc_(::GetDC(window)) {
        old_ = ::SelectObject(dc_, font != nullptr ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    }
    ~FontDc() {
        ::SelectObject(dc_, old_);
        ::ReleaseDC(window_, dc_);
    }
    // A copy would release the same device context twice.
    FontDc(const FontDc&) = delete;
    FontDc& operator=(const FontDc&) = delete;
    operator HDC() const { return dc_; }

  private:
    HWND window_;
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace

// The line end counts as blank, so word moves cross lines while a selected word stays within one.
bool LogView::Blank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n';
}

// Takes a signed value so that callers may subtract freely: with most at 9, -2 gives 0 and 12
// gives 9. Cast unchecked, -2 would become a huge number.
std::size_t LogView::Clamp(long long value, std::size_t most) {
    return value < 0 ? 0 : std::min(static_cast<std::size_t>(value), most);
}

const wchar_t* LogView::Register(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // A class can be registered once per module, so later calls find it here and just return the
    // name.
    if (::GetClassInfoExW(instance, kClass, &windowClass)) {
        return kClass;
    }
    // Without this style Windows sends no WM_LBUTTONDBLCLK, and selecting a word by double click
    // would stop working.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &LogView::Proc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_IBEAM));
    windowClass.lpszClassName = kClass;
    ::RegisterClassExW(&windowClass);
    return kClass;
}

LogView* LogView::Of(HWND window) {
    // Room for the class name and its zero. Checking the name first keeps another window's user
    // data from being taken for a LogView.
    wchar_t name[16] = {};
    if (window == nullptr || ::GetClassNameW(window, name, 16) == 0 ||
        std::wstring_view(name) != kClass) {
        return nullptr;
    }
    return reinterpret_cast<LogView*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK LogView::Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    // The object is made here and lives until WM_NCDESTROY. Messages outside that span find null
    // and get the default handling.
    if (message == WM_NCCREATE) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new LogView(window)));
    }
    auto* self = reinterpret_cast<LogView*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return ::DefWindowProcW(window, message, w, l);
    }
    // The window's last message. The pointer is cleared before the object is deleted, and the
    // return keeps Handle from running on it.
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

std::size_t LogView::Inside(long long outside) const {
    const std::size_t at = Clamp(outside, text_.size() + Lines() - 1);
    // The last line whose start, counted outside, is at or before `at`.
    std::size_t low = 0, high = Lines();
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        (starts_[middle] + middle <= at ? low : high) = middle;
    }
    return std::min(at - low, LineEnd(low));
}

std::size_t LogView::LineEnd(std::size_t line) const {
    // The place of the line's '\n', which is not part of the line; the last line has none and runs
    // to the end of the text.
    return line + 1 < Lines() ? starts_[line + 1] - 1 : text_.size();
}

std::size_t LogView::Rows() const {
    RECT client{};
    ::GetClientRect(window_, &client);
    // Counts whole rows, so 100 pixels at 16 a line give 6. At least one, so that paging still
    // moves in a very low window.
    return std::max<std::size_t>(1, static_cast<std::size_t>(client.bottom / lineHeight_));
}

std::size_t LogView::LastTop() const {
    // The first line shown when the view is at the end: 10 lines in 4 rows give 6, and 0 when
    // everything fits.
    return Lines() > Rows() ? Lines() - Rows() : 0;
}

void LogView::MeasureFont() {
    FontDc dc(window_, font_);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    // Held to at least 1 because the height and width are divisors and scroll steps elsewhere.
    lineHeight_ = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
    charWidth_ = std::max<int>(1, metrics.tmAveCharWidth);
    // Widths in the old font mean nothing now, so the widest line is sought afresh over the whole
    // log.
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
    // Rounds down for points above the view, where plain division would round towards zero: at 16
    // pixels a line, -1 and -16 give row -1, and -17 gives -2.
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
        // Compares with the middle of the character: for one from 10 to 18 pixels, 13 gives the
        // position before it and 14 the one after.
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
        // With no line end left, the length is larger than what remains and substr stops at the
        // end.
        const std::wstring_view piece = line.substr(from, end - from);
        const std::size_t start = text_.size();
        text_ += piece;
        text_ += L'\n';
        starts_.push_back(text_.size());
        // Only a line about as long as the longest can be the widest.
        if (piece.size() * 4 >= longest_ * 3) {
            // With longest_ at 80, pieces of 60 characters or more are measured. The test spares a
            // long log the cost of measuring its short lines.
            width_ = std::max(width_, Width(start, start + piece.size(), dc));
            longest_ = std::max(longest_, piece.size());
        }
        if (end == std::wstring_view::npos) {
            return;
        }
        // A "\r\n" pair parts the text once; a lone '\r' or '\n' does so too. Text after it, even
        // if empty, becomes another line, so "a\n" adds "a" and an empty line.
        from = end + (line.compare(end, 2, L"\r\n") == 0 ? 2 : 1);
    }
}

void LogView::Append(std::span<const LogLine> lines) {
    if (lines.empty()) {
        return;
    }
    // Both flags must be taken before the lines are added, as Lines and LastTop change with them.
    const bool follow =
        LogPlace{.atEnd = top_ >= LastTop(), .selection = anchor_ != caret_}.Follows();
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
    // Otherwise the new lines lie below the view and nothing on the screen has changed. Positions
    // held by the selection stay valid, since text is added at the end.
    if (follow || seen) {
        ::InvalidateRect(window_, nullptr, FALSE);
        ShowCaret();
    }
}

void LogView::SetText(const wchar_t* text) {
    // Resets the view and asks for a repaint, which comes later and so shows the new text. Null or
    // empty text stops here, where AddLine would add an empty line.
    Clear();
    if (text != nullptr && *text != L'\0') {
        FontDc dc(window_, font_);
        AddLine(text, dc);
        UpdateBars();
    }
}

void LogView::Clear() {
    // Swapping with an empty string gives the memory back, which clear() need not do.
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
    // Leaves a sixteenth more for the added '\r's, 1600 characters reserving 1700; shorter lines
    // just make the string grow.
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
    // Cuts the string to what was really copied, as the length reported beforehand may be too
    // large.
    caption.resize(static_cast<std::size_t>(
        ::GetWindowTextW(label, caption.data(), static_cast<int>(caption.size()))));
    // Drops the mark of the access key: "&Log" is read as "Log".
    std::erase(caption, L'&');
    return caption;
}

// Draws into a bitmap and copies it over in one step, so no half-drawn state shows.
void LogView::Paint(HDC target) {
    RECT client{};
    ::GetClientRect(window_, &client);
    const HDC dc = ::CreateCompatibleDC(target);
    // Made for the target, because a new memory context is monochrome and its bitmap would be too.
    const HBITMAP bitmap = ::CreateCompatibleBitmap(target, std::max<LONG>(client.right, 1),
                                                    std::max<LONG>(client.bottom, 1));
    const HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    const HGDIOBJ oldFont =
        ::SelectObject(dc, font_ != nullptr ? font_ : ::GetStockObject(DEFAULT_GUI_FONT));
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
        ::ExtTextOutW(dc, x0, top, 0, nullptr, text_.data() + start, static_cast<UINT>(end - start),
                      nullptr);
        // Cuts the selection to this line: with 4 to 12 selected, a line from 0 to 6 gets 4 to 6,
        // and lineEnd is true because 12 is past 6.
        const std::size_t a = std::clamp(from, start, end);
        const std::size_t b = std::clamp(to, start, end);
        const bool lineEnd = from <= end && to > end;  // the selection takes the line end
        if (a == b && !lineEnd) {
            continue;
        }
        const int left = x0 + Width(start, a, dc);
        // The extra width stands for the line end and makes a selected empty line visible.
        const int right = x0 + Width(start, b, dc) + (lineEnd ? charWidth_ : 0);
        const RECT band{left, top, right, top + lineHeight_};
        ::FillRect(dc, &band, ::GetSysColorBrush(COLOR_HIGHLIGHT));
        ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
        ::ExtTextOutW(dc, left, top, ETO_CLIPPED, &band, text_.data() + a, static_cast<UINT>(b - a),
                      nullptr);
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
    // Bars with nothing to scroll are disabled, not hidden, so the client area keeps its size as
    // the log grows.
    bar.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    // The maximum is inclusive and the bar stops a page short of it: 10 lines and 4 rows give 9 -
    // 4 + 1 = 6, the same as LastTop.
    bar.nMax = static_cast<int>(std::min<std::size_t>(Lines() - 1, INT_MAX));
    bar.nPage = static_cast<UINT>(Rows());
    bar.nPos = static_cast<int>(top_);
    ::SetScrollInfo(window_, SB_VERT, &bar, TRUE);
    // In pixels, and the same sum as the limit in ScrollTo; the two must change together.
    bar.nMax = width_ + 2 * kMargin + charWidth_;
    bar.nPage = static_cast<UINT>(std::max<LONG>(client.right, 0));
    bar.nPos = left_;
    ::SetScrollInfo(window_, SB_HORZ, &bar, TRUE);
}

void LogView::ScrollTo(std::size_t top, int left) {
    RECT client{};
    ::GetClientRect(window_, &client);
    // Limits both values itself, so callers may pass places beyond the text.
    top = std::min(top, LastTop());
    left = std::clamp(
        left, 0, std::max(0, width_ + 2 * kMargin + charWidth_ - static_cast<int>(client.right)));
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
    // One row more than Rows, for the line partly visible at the bottom.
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
        // Puts the position mid-view, so that typing along an edge does not scroll at each step: x
        // 900 in 400 pixels gives 700.
        left = std::max(0, x - static_cast<int>(client.right) / 2);
    }
    ScrollTo(top, left);
}

// The anchor may lie after the caret, so readers of the pair take the smaller and the larger. Both
// are cut to the text's length.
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
    // Grows both ways to the nearest blanks: position 4 in "ab cd" selects 3 to 5. Between two
    // blanks the selection is empty.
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

}  // namespace quarvane::win32
