/*
 * Turns a HelpPage into terminal help or roff source and prints whichever the first command-line
 * argument asks for. runHelpOption compares that argument, calls the page function only on a
 * match, and passes the page to helpText or manPage, which build the whole output as one string
 * before printUtf8 writes it. The two renderers share the page but not their layout: helpText
 * wraps lines itself, while manPage leaves wrapping to roff and has to escape its text instead. No
 * state is kept between calls.
 */
#include "platform/HelpPage.h"

#include "tesuvo/Version.h"

#include <cstdio>

namespace tesuvo::platform {

namespace {

constexpr int kWidth = 100;

// Appends `text` wrapped at kWidth, every line indented by `indent` columns; the first line
// continues after `lead` when it fits there.
void appendWrapped(QString& out, const QString& lead, const QString& text, int indent) {
    // With an indent of 14, the lead "  --version" has 11 columns, and 11 + 2 <= 14, so it is
    // padded to 14 and the text follows on the same line. A lead of 13 columns gets a line to
    // itself. An empty lead with indent 0, as used for paragraphs, takes neither branch.
    QString line = lead;
    const QString pad(indent, u' ');
    // The text starts on the lead's line when at least two spaces still separate them.
    if (line.size() + 2 <= indent)
        line += QString(indent - line.size(), u' ');
    else if (!line.isEmpty() && !text.isEmpty()) {
        out += line + u'\n';
        line = pad;
    }
    // Wrapping is tested only once the line holds a word, so a word too long for the width gets a
    // line of its own and runs past it rather than being split or looping forever.
    bool lineHasWord = false;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (lineHasWord && line.size() + 1 + word.size() > kWidth) {
            out += line + u'\n';
            line = pad;
            lineHasWord = false;
        }
        if (lineHasWord) line += u' ';
        line += word;
        lineHasWord = true;
    }
    // Padding with no word after it is dropped, which leaves an empty line instead of trailing
    // blanks.
    out += line.trimmed().isEmpty() ? QString() : line;
    out += u'\n';
}

QString entryHead(const HelpEntry& entry) {
    return entry.argument.isEmpty() ? entry.name : entry.name + u' ' + entry.argument;
}

// roff treats a backslash as an escape and a leading dot or quote as a request; a minus sign in
// an option name must stay a minus sign (not a hyphen) so that searching the page finds it.
QString roffText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\e");
        else if (c == u'-')
            out += QStringLiteral("\\-");
        else
            out += c;
    }
    // "\&" prints nothing but takes the first position, so the dot or quote is no longer where
    // roff looks for a request.
    if (out.startsWith(u'.') || out.startsWith(u'\'')) out.prepend(QStringLiteral("\\&"));
    return out;
}

// The byte count is passed explicitly, and the output is UTF-8 whatever the locale is.
void printUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

QString roffEntryHead(const HelpEntry& entry) {
    QString head = QStringLiteral("\\fB") + roffText(entry.name) + QStringLiteral("\\fR");
    if (!entry.argument.isEmpty()) head += u' ' + roffText(entry.argument);
    return head;
}

}  // namespace

HelpEntry helpEntry(const char* name, const char* argument, const char* text) {
    return {QString::fromUtf8(name), QString::fromUtf8(argument), QString::fromUtf8(text), {}};
}

// These names must match the strings runHelpOption compares; a switch added to one place needs
// adding to the other.
QList<HelpEntry> helpOptionEntries() {
    return {helpEntry("--help", "", "Print this help and exit."),
            helpEntry("--version", "", "Print the version and exit."),
            helpEntry("--man", "", "Print this help as a manual page (roff) and exit.")};
}

QString helpText(const HelpPage& page) {
    QString out = QStringLiteral("usage: ") + page.synopsis + u'\n';
    for (const QString& paragraph : page.description) {
        out += u'\n';
        appendWrapped(out, QString(), paragraph, 0);
    }
    for (const HelpSection& section : page.sections) {
        out += u'\n' + section.title.toLower() + QStringLiteral(":\n");
        for (const HelpEntry& entry : section.entries) {
            // Options sit deeper than their entry: the head starts at column 6 instead of 2, and
            // the text at 28 instead of 14.
            appendWrapped(out, QStringLiteral("  ") + entryHead(entry), entry.text, 14);
            for (const HelpEntry& option : entry.options)
                appendWrapped(out, QStringLiteral("      ") + entryHead(option), option.text, 28);
        }
    }
    return out;
}

QString manPage(const HelpPage& page, const QString& version) {
    const QString name = page.program.toUpper();
    // The three values go into one arg() call, so a "%1" inside the program name or version is not
    // taken for a placeholder. The empty quoted field is the page's date.
    QString out = QStringLiteral(".TH %1 1 \"\" \"%2 %3\" \"User Commands\"\n")
                      .arg(name, roffText(page.program), roffText(version));
    out +=
        QStringLiteral(".SH NAME\n%1 \\- %2\n").arg(roffText(page.program), roffText(page.summary));
    out += QStringLiteral(".SH SYNOPSIS\n%1\n").arg(roffText(page.synopsis));
    out += QStringLiteral(".SH DESCRIPTION\n");
    for (qsizetype i = 0; i < page.description.size(); ++i) {
        // The heading already starts the first paragraph, so the macro goes only between
        // paragraphs.
        if (i > 0) out += QStringLiteral(".PP\n");
        out += roffText(page.description[i]) + u'\n';
    }
    for (const HelpSection& section : page.sections) {
        out += QStringLiteral(".SH ") + roffText(section.title) + u'\n';
        for (const HelpEntry& entry : section.entries) {
            // .TP takes the next line as the tag and what follows as its indented body, so the
            // head and the text must stay on separate lines.
            out += QStringLiteral(".TP\n") + roffEntryHead(entry) + u'\n' + roffText(entry.text) +
                   u'\n';
            if (entry.options.isEmpty()) continue;
            // .RS moves the nested options to the right and .RE moves back; without the closing
            // one, the following entries would stay indented.
            out += QStringLiteral(".RS\n");
            for (const HelpEntry& option : entry.options)
                out += QStringLiteral(".TP\n") + roffEntryHead(option) + u'\n' +
                       roffText(option.text) + u'\n';
            out += QStringLiteral(".RE\n");
        }
    }
    if (!page.seeAlso.isEmpty())
        out += QStringLiteral(".SH SEE ALSO\n") +
               roffText(page.seeAlso.join(QStringLiteral(", "))) + u'\n';
    return out;
}

int runHelpOption(const char* argument, HelpPage (*page)()) {
    // A null argument becomes an empty array, matches nothing and ends in -1, so a program started
    // without arguments can pass it on.
    const QByteArray option(argument);
    if (option == "--help" || option == "-h") {
        printUtf8(helpText(page()));
        return 0;
    }
    if (option == "--version") {
        printUtf8(page().program + u' ' + QString::fromLatin1(version::kText) + u'\n');
        return 0;
    }
    if (option == "--man") {
        printUtf8(manPage(page(), QString::fromLatin1(version::kText)));
        return 0;
    }
    return -1;
}

}  // namespace tesuvo::platform
