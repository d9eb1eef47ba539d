#pragma once

// What the check and the folder run need from whoever shows them: a message log
// and two modal boxes. The window and the console program each implement this.

#include <string_view>

namespace quarvane {

enum class Answer { kYes, kNo, kCancel };

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    // Appends one line to the message log.
    virtual void Disp(std::string_view text) = 0;
    // Empties the message log.
    virtual void Clear() = 0;
    // The question box: Yes, No and Cancel, Yes the default.
    virtual Answer Ask(std::string_view question) = 0;
    // The error box: one OK button.
    virtual void ShowError(std::string_view text) = 0;
    // The run calls this before each file: a front end may show waiting lines here,
    // and ends the run by returning false.
    virtual bool BeforeFile() { return true; }
};

// The flags one run works with. The window and the console take `verbose` and
// `confirm` from their options; only the console's check mode clears `write`.
struct RunFlags {
    bool verbose = false;
    bool confirm = false;
    bool write = true;
};

}  // namespace quarvane
