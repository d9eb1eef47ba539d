#pragma once

#include <istream>
#include <ostream>

#include "quarvane/front_end.h"

namespace quarvane {

// The log on standard output, one line each; the question and the error box on
// standard error, with the answer read from standard input.
class ConsoleFrontEnd final : public FrontEnd {
  public:
    ConsoleFrontEnd(std::istream& in, std::ostream& out, std::ostream& err)
        : in_(in), out_(out), err_(err) {}

    void Disp(std::string_view text) override;
    void Clear() override {}
    Answer Ask(std::string_view question) override;
    void ShowError(std::string_view text) override;

  private:
    std::istream& in_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace quarvane
