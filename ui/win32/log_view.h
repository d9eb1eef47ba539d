#pragma once

// The Windows window's message log: a read-only text control that holds its lines
// once, as UTF-16 with their starts, and draws only the lines in view. Appending a
// batch costs the batch, emptying costs nothing, whatever the log already holds (the
// rich edit control under Wine took 10 KB a line and minutes to empty a big log; the
// edit control's cost a batch grows with the log).
//
// It offers what a read-only edit box does: a caret, selection by characters with the
// mouse and the keys, copy (Ctrl+C, Ctrl+Insert, the context menu), the wheel, the
// scroll bars, the page keys, a focus frame, and the edit box's messages for reading
// it (WM_GETTEXT, EM_GETSEL, EM_SETSEL, EM_GETLINE, EM_GETLINECOUNT, EM_LINEINDEX,
// EM_GETFIRSTVISIBLELINE, EM_LINESCROLL, EM_SCROLLCARET, WM_COPY). Assistive technology
// finds a read-only text named by the label before it, with its text as its value and
// the system caret. Inside, a line end is one character; the messages count it as
// the two of CR LF, as the text they give has it and as an edit box counts.

#include <windows.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quarvane/run_worker.h"

namespace quarvane::win32 {

class LogView {
  public:
    // Registers the control's window class (once) and gives its name.
    static const wchar_t* Register(HINSTANCE instance);
    // The control behind a window of that class, or nullptr.
    static LogView* Of(HWND window);

    // Lines at the end. A view at the last line with nothing selected follows them
    // (the caret goes to the end); a view the user moved, or a selection, stays.
    void Append(std::span<const LogLine> lines);
    // Empties the log and gives its memory back.
    void Clear();

    // Text between two positions, with CR LF line ends.
    std::wstring Text(std::size_t from, std::size_t to) const;
    std::size_t Length() const { return text_.size(); }
    // The caption of the label that names it, without its access-key mark.
    std::wstring Name() const;

  private:
    explicit LogView(HWND window) : window_(window) {}
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT Handle(UINT message, WPARAM w, LPARAM l);

    std::size_t Lines() const { return starts_.size(); }
    std::size_t LineOf(std::size_t position) const;
    // A position as the messages count it (a line end two characters), and back; one
    // between a line's CR and LF is its line's end.
    std::size_t Outside(std::size_t position) const { return position + LineOf(position); }
    std::size_t Inside(long long outside) const;
    std::size_t LineEnd(std::size_t line) const;
    std::size_t Rows() const;
    std::size_t LastTop() const;
    void MeasureFont();
    int Width(std::size_t from, std::size_t to, HDC dc) const;
    std::size_t PositionAt(int x, int y) const;

    void Paint(HDC target);
    void UpdateBars();
    void ScrollTo(std::size_t top, int left);
    void ShowCaret();
    void ShowPosition(std::size_t position);
    void Select(std::size_t anchor, std::size_t caret, bool show);
    void Key(WPARAM key);
    void Copy() const;
    void Menu(LPARAM where);
    void AddLine(std::wstring_view line, HDC dc);
    void SelectWord(std::size_t position);
    void SetText(const wchar_t* text);
    static bool Blank(wchar_t c);
    static std::size_t Clamp(long long value, std::size_t most);

    HWND window_;
    HFONT font_ = nullptr;
    int lineHeight_ = 16;
    int charWidth_ = 7;
    std::wstring text_;                   // every line, each ended by L'\n'
    std::vector<std::size_t> starts_{0};  // where each line starts; the last is empty
    std::size_t longest_ = 0;             // the longest line measured, in characters
    int width_ = 0;                       // the widest line, in pixels
    std::size_t top_ = 0;                 // the first line in view
    int left_ = 0;                        // pixels scrolled to the right
    std::size_t anchor_ = 0, caret_ = 0;  // the selection: where it began, the caret
    int wheel_ = 0;                       // wheel turns not yet a line
    bool focused_ = false;
    IUnknown* accessible_ = nullptr;
};

// The accessible object of a log (log_access.cpp): a read-only text named by its
// label, whose value is the log's text. It asks the window for the log each time, so
// that a reader holding it after the window is gone is told so.
IUnknown* MakeLogAccessible(HWND window);

}  // namespace quarvane::win32
