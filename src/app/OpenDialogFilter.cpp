/*
 * Gathers the extensions from the decoder tables into one set and turns them into the filter text
 * of a file dialog.
 */
#include "app/OpenDialogFilter.h"

#include <QCoreApplication>
#include <QStringList>

namespace tesuvo::app {

QString openDialogFilter(const decode::DecoderTables& tables, bool documents) {
    decode::ExtensionSet openable;
    for (const decode::DecoderRecord& decoder : tables.imageDecoders)
        for (const QString& extension : decoder.extensions.items()) openable.insert(extension);
    decode::CollectArchiveExtensions(tables, openable);
    if (documents)
        for (const QString& extension : decode::documentExtensions()) openable.insert(extension);
    openable.insert(QStringLiteral("tfl"));
    QStringList patterns;
    for (const QString& extension : openable.items())
        if (!extension.isEmpty()) patterns << QStringLiteral("*.") + extension;
    // Qt splits the text at ";;" and reads the patterns from inside the parentheses, so a
    // translation has to keep both parentheses and "%1".
    return QCoreApplication::translate("OpenDialog", "Images and documents (%1)")
               .arg(patterns.join(u' ')) +
           QStringLiteral(";;") + QCoreApplication::translate("OpenDialog", "All files (*)");
}

}  // namespace tesuvo::app
