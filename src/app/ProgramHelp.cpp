/*
 * Fills a help page with fixed text and returns it by value, reading no setting or environment
 * variable on the way. The sections are appended in the order they are listed on the page, and the
 * options section takes a further batch of entries from the platform code.
 */
#include "app/ProgramHelp.h"

namespace tesuvo::app {

using platform::helpEntry;

platform::HelpPage programHelpPage() {
    platform::HelpPage page;
    page.program = QStringLiteral("tesuvo");
    page.summary = QStringLiteral("hardware-accelerated image viewer");
    page.synopsis = QStringLiteral("tesuvo [SWITCHES] [PATH]");
    // One string per paragraph. The compiler joins the adjacent literals without adding anything,
    // so each piece that continues has to end in its own space.
    page.description = {
        QStringLiteral("tesuvo shows an image, a folder, a ZIP/CBZ or other archive, a PDF or "
                       "PostScript document, or a library file, one image or two side by side, in "
                       "a 3D scene drawn with OpenGL. It walks to the next image and the next "
                       "folder, runs slideshows with animated transitions, plays movies and "
                       "animated GIFs, and keeps a thumbnail database. Every key, mouse button, "
                       "wheel step and gesture runs an editable list of commands (Settings, Key "
                       "settings); the manual (Help, Manual) describes each one."),
        QStringLiteral("Without PATH the viewer opens the last image when the setting asks for "
                       "it, otherwise its program folder. A second start hands PATH to the "
                       "running viewer unless multiple instances are allowed.")};
    page.sections << platform::HelpSection{
        QStringLiteral("OPTIONS"),
        {helpEntry("PATH", "", "The image, folder, archive, document or library file to open."),
         helpEntry("-s", "",
                   "Started as a screen saver (a program file named *.scr): show the last opened "
                   "path as a slideshow."),
         helpEntry("-p", "", "Screen saver preview request: quit at once."),
         helpEntry("-c, -pt", "", "Accepted and ignored.")}};
    // back() is whichever section was appended last, so this has to stay between OPTIONS and
    // ENVIRONMENT; one statement later the shared entries would land under ENVIRONMENT.
    page.sections.back().entries << platform::helpOptionEntries();
    page.sections << platform::HelpSection{
        QStringLiteral("ENVIRONMENT"),
        {helpEntry("TESUVO_HOME", "",
                   "When set, this folder is both the settings and the cache folder."),
         helpEntry(
             "TESUVO_TRACE", "",
             "When 1, print timestamped progress lines (open, first-frame, device-created, ...) "
             "on standard error."),
         helpEntry("XDG_CONFIG_HOME, XDG_CACHE_HOME", "",
                   "Where the settings and the cache folders go (tesuvo/ below each).")}};
    // These paths are the ones without the variables above. By the text of that section,
    // XDG_CONFIG_HOME=/x would put the settings in /x/tesuvo/Tesuvo.ini, and TESUVO_HOME replaces
    // both the settings and the cache folder. A change of a file name or folder elsewhere in the
    // program has to be repeated here by hand.
    page.sections << platform::HelpSection{
        QStringLiteral("FILES"),
        {helpEntry("~/.config/tesuvo/Tesuvo.ini", "", "The settings."),
         helpEntry("~/.config/tesuvo/Tesuvo.key", "", "The key, mouse and gesture bindings."),
         helpEntry("~/.config/tesuvo/tesuvo.his, tesuvo2.his", "", "The histories."),
         helpEntry("~/.config/tesuvo/library/", "", "The library files."),
         helpEntry("~/.cache/tesuvo/TesuvoThumb/", "", "The thumbnail databases."),
         helpEntry("~/.cache/tesuvo/TesuvoTemp/", "",
                   "Files taken out of archives; emptied by the first viewer at start."),
         helpEntry("lib/tesuvo/DefaultSPIs/", "",
                   "The plug-ins that ship with the program, in its installed folder; the setting "
                   "SusiePathName names a folder of more."),
         helpEntry("lib/tesuvo/TesuvoShader/, lib/tesuvo/BaseTextures/", "",
                   "The filter effects and base textures that ship with the program.")}};
    // Manual page notation: the number in parentheses is the manual section, 1 being user
    // commands.
    page.seeAlso = {QStringLiteral("tesuvoctl(1)")};
    return page;
}

}  // namespace tesuvo::app
