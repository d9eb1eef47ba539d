/*
 * Reduces a run's outcome counts to one exit status through the table's rows.
 */
#include "quarvane/outcome_table.h"

#include <algorithm>

namespace quarvane {

ExitStatus StatusOf(const RunCounts& counts) {
    // An empty run keeps this 0.
    ExitStatus status = kExitSound;
    for (const OutcomeRow& row : kOutcomeTable) {
        if (counts.Of(row.outcome) > 0) {
            status = std::max(status, row.status);
        }
    }
    return status;
}

}  // namespace quarvane
