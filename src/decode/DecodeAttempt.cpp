/*
 * Puts the outcome of decoder attempts into words, either one attempt at a time or as a single
 * reason for the whole load, where the order of the attempts decides which reason wins.
 */
#include "decode/DecodeAttempt.h"

#include <QCoreApplication>

#include <algorithm>

namespace tesuvo::decode {

QString describeAttempt(const DecodeAttempt& attempt) {
    switch (attempt.outcome) {
        case DecodeAttempt::Outcome::Decoded:
            return attempt.decoder + QStringLiteral(": decoded");
        case DecodeAttempt::Outcome::NotMine:
            return attempt.decoder + QStringLiteral(": not mine: ") + attempt.reason;
        case DecodeAttempt::Outcome::Unreadable:
            return attempt.decoder + QStringLiteral(": unreadable: ") + attempt.reason;
    }
    // Reached only by a value outside the enumeration.
    return attempt.decoder;
}

QString failureReason(const DecodeAttempts& attempts) {
    using Outcome = DecodeAttempt::Outcome;
    const auto unreadable = std::find_if(attempts.begin(), attempts.end(), [](const auto& a) {
        return a.outcome == Outcome::Unreadable;
    });
    // A failure without a reason still wins over any refusal, and the decoder's name stands in for
    // the reason.
    if (unreadable != attempts.end())
        return unreadable->reason.isEmpty() ? unreadable->decoder + QStringLiteral(": unreadable")
                                            : unreadable->reason;
    // Searches from the back and passes over refusals without a reason; an empty list ends at the
    // general text below.
    const auto refused = std::find_if(attempts.rbegin(), attempts.rend(), [](const auto& a) {
        return a.outcome == Outcome::NotMine && !a.reason.isEmpty();
    });
    if (refused != attempts.rend()) return refused->reason;
    return QCoreApplication::translate("DecodeAttempt", "no decoder takes this file");
}

}  // namespace tesuvo::decode
