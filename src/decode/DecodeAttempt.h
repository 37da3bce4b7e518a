#pragma once

#include <QString>

#include <vector>

namespace tesuvo::decode {

// What one decoder made of a source during a load: the picture, "not mine" (the decoder does not
// take this kind of file), or "unreadable" (it is the decoder's kind but could not be decoded),
// with the reason in the decoder's own words (libjpeg's message, a plug-in's result code, a size
// limit, a refused allocation, a file that cannot be opened).
struct DecodeAttempt {
    enum class Outcome { Decoded, NotMine, Unreadable };

    QString decoder;  // "libjpeg", a plug-in's file name, "movie", or "dispatch"
    Outcome outcome = Outcome::NotMine;
    QString reason;  // empty when decoded
};

using DecodeAttempts = std::vector<DecodeAttempt>;

// "decoder: not mine: reason" / "decoder: unreadable: reason" / "decoder: decoded".
QString describeAttempt(const DecodeAttempt& attempt);

// Why a load found no picture, in one line for the user: the first decoder that took the file
// and failed on it says why; else the last one that turned it away; else that none takes it.
QString failureReason(const DecodeAttempts& attempts);

}  // namespace tesuvo::decode
