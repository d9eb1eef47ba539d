#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <string_view>

namespace quarvane {

// The read-only message log. Lines are appended one block each, so a long run never
// rebuilds the text; while a run holds the user-interface thread the log repaints
// itself about once a frame, so each line shows as it comes.
class MessageLog final : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit MessageLog(QWidget* parent = nullptr);

    void Disp(std::string_view text);
    void Clear();
    // Paints what is still waiting to be shown.
    void Flush();

  private:
    QElapsedTimer sincePaint_;
    bool pending_ = false;
};

}  // namespace quarvane
