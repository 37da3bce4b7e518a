#include "platform/StringTable.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

namespace tesuvo::platform {

namespace {

struct Entry {
    int id;
    const char* english;
};

// Sorted by number.
constexpr Entry kStrings[] = {
    {129, "Next folder"},
    {130, "Repeat"},
    {134, "Nothing to do"},
    {136, "Image to add"},
    {137, "This file already exists in a list."},
    {138, "SE file"},
    {139, "Cannot find any images in following directories."},
    {140, "Cannot find any images in previous directories."},
    {141, "Ignore the file or directory in an archive."},
    {142, "Select by dialog"},
    {143, "For use as a screensaver, exit Tesuvo with opening a directory/arc/library to display."},
    {144, " is modified. Do you save?"},
    {145, " isn't saved. an error occured."},
    {146, " is not loaded correctly."},
    {147,
     "Library to edit is not opend.\nDelete from perusal library? (Perusal library is opened as "
     "library to edit.)"},
    {148, "Select library to edit"},
    {149, "Select library to peruse"},
    {150, "Tesuvo needs OpenGL 3.3; this driver offers %1."},
    {151, "Double click to hide loupe"},
    {152, "L-R Drag to change loupe size"},
    {153, "U-D Drag to change loupe rate"},
    {154, "Please show file list"},
    {156, "There is no file to register."},
    {157, " files are registered. OK?"},
    {281, "Command list"},
    {282, "Reset key settings. OK?"},
    {283, "Fail to save key setting file."},
    {284, "Fail to copy"},
    {285, "Up/Down : move to other candidate."},
    {286, "Use ECMAScript + Perl regular expression."},
    {287, "Wildcards are available. ('*', '?')"},
    {289, "<No configurable plug-ins>"},
    {290, "Finished."},
    {291, "Select folder"},
    {292, "Creating thumbnails..."},
    {358, "Can't open thumbnail DB."},
    {359, "Can't open work file."},
    {360, "Optimizing thumbnail..."},
    {361, "Can't copy optimized DB."},
    {362, "Restore old DB."},
    {363, "Can't restore old DB."},
    {364, "Thumbnail DB(TesuvoThumb.kcf) is read only.\nAllow to write and continue?"},
    {405, "Please reboot Tesuvo."},
    {427,
     "Cannot prepare OpenGL drawing. Please try the following:\n\n- Update the graphics "
     "driver (Mesa or the vendor's).\n- Delete 'Tesuvo.ini' to start with default settings.\n- "
     "Read 'tesuvo_d3d.log' in the settings folder: it names the driver and what it offers."},
    {445, "CreateProcess is failed."},
    {476, "Old thumbnail database file is found.\n\nDelete it?"},
    {478, "Copy destination is already defined. Override?"},
};

}  // namespace

QString loadString(int id) {
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const Entry& e, int wanted) { return e.id < wanted; });
    if (it == std::end(kStrings) || it->id != id) return {};
    return translateString(id, it->english);
}

QString loadStringOr(int id, const char* fallback) {
    const QString text = loadString(id);
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

QString translateString(int id, const char* english) {
    const QByteArray number = QByteArray::number(id);
    return QCoreApplication::translate("StringTable", english, number.constData());
}

}  // namespace tesuvo::platform
