#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tesuvo::filelist {

class FileList;

// The file list's incremental search: the first entry, from a start position in one direction,
// whose whole name matches a pattern from its first character on.
struct SearchOptions {
    bool wildcard = true;  // "*" and "?" as wildcards, every other character literal
    bool ignoreCase = true;
    bool useMigemo = false;  // runs of letters also match their kana and kanji spellings
};

// A wildcard pattern as a regular expression: "*" any run, "?" one character, the regular
// expression's special characters literal; a backslash escapes the character after it, and a
// trailing backslash stands for itself.
QString wildcardToRegex(const QString& pattern);

// Every run of letters (and "-") of the pattern replaced by what `query` answers for it (with
// its braces made literal); a run it answers nothing for stays. Text that is not a letter is
// never asked about.
QString expandRuns(const QString& pattern, const std::function<QString(const QString&)>& query);

// The position of the first name from `start` (stepping +1 forward, -1 backward) that matches,
// or none: for no match, a pattern that does not compile, or one too complex to match (such
// patterns count as not matching rather than stopping the search).
std::optional<int> searchNames(const std::function<QString(int)>& nameAt, int count,
                               const QString& pattern, const SearchOptions& options, int start,
                               bool forward);

// The same over a file list's entries; Migemo is used when asked for and available.
std::optional<int> SearchList(const FileList& list, const QString& pattern,
                              const SearchOptions& options, int start, bool forward);

}  // namespace tesuvo::filelist
