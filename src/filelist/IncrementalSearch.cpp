/*
 * Turns the typed pattern into one regular expression and tries it on the names one by one from a
 * start position. A wildcard pattern is first translated by wildcardToRegex and then, if asked
 * for, widened by expandRuns with what Migemo answers. SearchList only supplies the names and the
 * count of a file list.
 */
#include "filelist/IncrementalSearch.h"

#include "filelist/FileList.h"
#include "platform/MigemoLibrary.h"

#include <boost/regex.hpp>

#include <string>

namespace tesuvo::filelist {

namespace {

bool isRunCharacter(QChar c) {
    return c.isLetter() || c == u'-';
}

}  // namespace

// Works character by character: "img*.jpg" becomes "img.*\.jpg" and "a?" becomes "a.{1}".
QString wildcardToRegex(const QString& pattern) {
    static const QString kSpecial = QStringLiteral("$()+.[]^{}");
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'*') {
            out += QStringLiteral(".*");
        } else if (c == u'?') {
            out += QStringLiteral(".{1}");
        } else if (c == u'\\') {
            // An escape keeps the next character as it is; at the end it is a backslash itself.
            if (i + 1 < pattern.size()) {
                out += c;
                out += pattern[++i];
            } else
                out += QStringLiteral("\\\\");
        } else if (kSpecial.contains(c)) {
            out += u'\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

QString expandRuns(const QString& pattern, const std::function<QString(const QString&)>& query) {
    QString out;
    qsizetype i = 0;
    while (i < pattern.size()) {
        if (!isRunCharacter(pattern[i])) {
            out += pattern[i++];
            continue;
        }
        // A run is as long as possible and is asked about as a whole: "neko-12" asks for "neko-"
        // and copies "12" unchanged.
        qsizetype end = i;
        while (end < pattern.size() && isRunCharacter(pattern[end])) ++end;
        const QString run = pattern.mid(i, end - i);
        QString expanded = query ? query(run) : QString();
        if (expanded.isEmpty()) {
            out += run;
        } else {
            // An unescaped brace in the answer could be read as a repeat count. Its other
            // characters stay, so it can carry regular expression syntax of its own.
            expanded.replace(u'{', QStringLiteral("\\{")).replace(u'}', QStringLiteral("\\}"));
            out += expanded;
        }
        i = end;
    }
    return out;
}

std::optional<int> searchNames(const std::function<QString(int)>& nameAt, int count,
                               const QString& pattern, const SearchOptions& options, int start,
                               bool forward) {
    QString expression = options.wildcard ? wildcardToRegex(pattern) : pattern;
    // The expansion comes after the wildcard translation, which would otherwise escape the syntax
    // Migemo returns. Without wildcards the pattern is already a regular expression and its
    // letters are left alone.
    if (options.wildcard && options.useMigemo) {
        platform::MigemoLibrary& migemo = platform::MigemoLibrary::process();
        if (migemo.IsAvailable() && migemo.LoadDictionary())
            expression =
                expandRuns(expression, [&migemo](const QString& run) { return migemo.query(run); });
    }
    // regex_match has to cover the whole name, so the rest is allowed for here: "img" finds
    // "img001.jpg" but not "myimg.jpg". An empty pattern matches the name at the start position.
    expression += QStringLiteral(".*");
    boost::wregex regex;
    try {
        boost::wregex::flag_type flags = boost::regex_constants::perl;
        if (options.ignoreCase) flags |= boost::regex_constants::icase;
        regex.assign(expression.toStdWString(), flags);
    } catch (const std::exception&) {
        return std::nullopt;  // does not compile
    }
    const int step = forward ? 1 : -1;
    // A start outside 0 to count - 1 tries no name and gives none.
    for (int i = start; i >= 0 && i < count; i += step) {
        const std::wstring name = nameAt(i).toStdWString();
        try {
            if (boost::regex_match(name, regex)) return i;
        } catch (const std::exception&) {
            // Too complex for this name (the matcher's limit): not a match.
        }
    }
    return std::nullopt;
}

std::optional<int> SearchList(const FileList& list, const QString& pattern,
                              const SearchOptions& options, int start, bool forward) {
    return searchNames([&list](int i) { return list.at(i).name; }, list.count(), pattern, options,
                       start, forward);
}

}  // namespace tesuvo::filelist
