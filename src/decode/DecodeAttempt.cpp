#include "decode/DecodeAttempt.h"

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
    return attempt.decoder;
}

}  // namespace tesuvo::decode
