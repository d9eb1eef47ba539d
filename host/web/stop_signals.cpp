// The web page has no signals: a run there stops by the page's Stop alone.

#include <string>

#include "quarvane/stop_signals.h"

namespace quarvane {

std::string StopSignalName(int signal) {
    return std::to_string(signal);
}

}  // namespace quarvane
