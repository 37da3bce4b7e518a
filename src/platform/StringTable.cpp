/*
 * Finds a built-in English text by its number and passes it through Qt's translation. loadString
 * searches the sorted table and gives a hit to translateString, which asks the catalogue;
 * loadStringOr adds a fallback for an empty result. Callers with their own English text can use
 * translateString directly, without the table. No result is kept here, so a catalogue installed
 * later affects the next call.
 */
#include "platform/StringTable.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

namespace tesuvo::platform {

namespace {

// One row of the table. Texts are handed out as they stand: a leading blank, as in 144, or a %1,
// as in 150, is left for the caller to deal with.
struct Entry {
    int id;
    const char* english;
};

// Sorted by number.
constexpr Entry kStrings[] = {
    {129, "Next folder"},
    {130, "Repeat"},
    {134, "Do nothing"},
    {136, "Image to add"},
    {137, "This file is already in the list."},
    {138, "Sound effect file"},
    {139, "No images were found in the following folders."},
    {140, "No images were found in the preceding folders."},
    {141, "Files and folders inside an archive cannot be moved to the trash."},
    {142, "Ask in a dialog"},
    {143,
     "To use Tesuvo as a screensaver, open the folder, archive or library to show, then exit "
     "Tesuvo."},
    {144, " has been modified. Save it?"},
    {145, " could not be saved because of an error."},
    {146, " could not be loaded."},
    {147,
     "No library is open for editing.\nDelete from the library being perused? (That library is "
     "then opened for editing.)"},
    {148, "Select library to edit"},
    {149, "Select library to peruse"},
    {150, "Tesuvo needs OpenGL 3.3; this driver offers %1."},
    {151, "Double-click to hide the loupe"},
    {152, "Drag left or right to change the loupe size"},
    {153, "Drag up or down to change the loupe magnification"},
    {154, "Please show the file list"},
    {156, "There are no files to add."},
    {157, " files will be added to the library. OK?"},
    {281, "Command list"},
    {282, "Reset key settings. OK?"},
    {283, "Failed to save the key settings file."},
    {284, "Failed to copy"},
    {285, "Up/Down: move to another match."},
    {286, "Use ECMAScript or Perl regular expressions."},
    {287, "Wildcards ('*', '?') can be used."},
    {289, "<No configurable plug-ins>"},
    {290, "Finished."},
    {291, "Please select a folder."},
    {292, "Creating thumbnails..."},
    {358, "Can't open thumbnail DB."},
    {359, "Can't open work file."},
    {360, "Optimizing thumbnails..."},
    {361, "Can't copy optimized DB."},
    {362, "The old DB is kept."},
    {363, "Can't restore old DB."},
    {364,
     "The thumbnail database (TesuvoThumb.kcf) is in read-only mode.\nAllow writing and "
     "continue?"},
    {405, "Please restart Tesuvo."},
    {427,
     "Cannot prepare OpenGL drawing. Please try the following:\n\n- Update the graphics "
     "driver (Mesa or the vendor's).\n- Delete 'Tesuvo.ini' to start with default settings.\n- "
     "Run 'glxinfo -B' to see which driver is in use.\n- Read 'tesuvo_d3d.log' in the settings "
     "folder: it names the driver and what it offers."},
    {445, "The program could not be started."},
    {476, "An old thumbnail database file was found.\n\nDelete it?"},
    {478, "The destination already has commands. Overwrite them?"},
};

}  // namespace

QString loadString(int id) {
    // The binary search needs ascending numbers; a row added out of order could hide itself or
    // others.
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const Entry& e, int wanted) { return e.id < wanted; });
    // lower_bound gives the first number not below the wanted one: 131 lands on 134 and is
    // refused, 500 runs past 478 to the end.
    if (it == std::end(kStrings) || it->id != id) return {};
    return translateString(id, it->english);
}

QString loadStringOr(int id, const char* fallback) {
    const QString text = loadString(id);
    // The fallback also serves when the translation itself is empty, and it is returned
    // untranslated.
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

QString translateString(int id, const char* english) {
    // The number lets equal English texts under two numbers be translated differently.
    const QByteArray number = QByteArray::number(id);
    return QCoreApplication::translate("StringTable", english, number.constData());
}

}  // namespace tesuvo::platform
