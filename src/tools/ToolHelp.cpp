// The verbs of tesuvoctl with their help: the table the dispatcher, --help and the manual page
// all read.
#include "ToolHelp.h"

#include "Verbs.h"

namespace tesuvo::tools {

using platform::HelpEntry;
using platform::helpEntry;

namespace {

// Named because two rows use it: decode and info both copy this entry, so the option reads the
// same under either verb. As it describes one meaning of T, both handlers have to keep treating
// the value alike.
const HelpEntry kThreshold =
    helpEntry("--threshold", "T",
              "Reduce pictures of more than T pixels while decoding, as the view does (the "
              "ImageSizeThreshold setting; 0 never reduces).");
// Shared by decode and info in the same way as kThreshold. The render row offers neither of the
// two.
const HelpEntry kThumbnail =
    helpEntry("--thumbnail", "", "Decode as the thumbnail maker does (smaller, faster).");

}  // namespace

// The reference stays good until the process ends, and so do the addresses of the rows, which
// findVerb hands out. Lookup takes the first row whose name matches, so a second row of the same
// name would appear in the help but could not be run.
const std::vector<ToolVerb>& toolVerbs() {
    // Built once, on the first call, and const afterwards. A row pairs a handler from Verbs.h with
    // its name, argument line, description and nested entries. A new verb needs its declaration
    // there and a row here, after which lookup and help both find it. The texts are prose only:
    // nothing here parses or checks an option, and the handler gets the raw arguments, so a
    // default quoted in a text, such as 1024x768 for --size, has to be kept in step with the
    // handler by hand. The name "render" is also compared literally in main, to choose the
    // application type, and has to change in both places together.
    static const std::vector<ToolVerb> table = {
        {runDecode,
         {QStringLiteral("decode"),
          QStringLiteral("FILE --out OUT.ppm|OUT.png [OPTIONS]"),
          QStringLiteral("Decode FILE as the viewer would and write its pixels, top row first. "
                         "When nothing decodes it, print what every decoder made of it, one line "
                         "each, and exit 1. An archive member is named archive.zip[member]."),
          {helpEntry("--out", "OUT", "The file to write; .png or .ppm."), kThreshold, kThumbnail}}},
        {runInfo,
         {QStringLiteral("info"),
          QStringLiteral("FILE [OPTIONS]"),
          QStringLiteral(
              "Decode FILE as the viewer would and print one JSON object describing "
              "the picture: decoder, size, source size, colour depth, density, comments, EXIF; "
              "for a movie its size and duration."),
          {kThreshold, kThumbnail}}},
        {runKeys,
         {QStringLiteral("keys"),
          QStringLiteral("[--file F]"),
          QStringLiteral("Print the key bindings: the defaults, then the key file. One line per "
                         "bound trigger: slot, trigger with modifiers, commands."),
          {helpEntry("--file", "F", "Read F instead of Tesuvo.key of the settings folder.")}}},
        {runList,
         {QStringLiteral("list"),
          QStringLiteral("PATH [OPTIONS]"),
          QStringLiteral("Print the file list that opening PATH builds, in list order: a group "
                         "letter (D folder, L library, A archive, F file), a tab, the path."),
          {helpEntry("--sort", "N", "Sort the list by algorithm N (the SortAlgorithm setting)."),
           helpEntry("--rule", "N", "Use sort rule N (the SortRule setting)."),
           helpEntry("--show-unknown", "0|1", "List files no decoder takes (1) or not (0).")}}},
        {runMenus,
         {QStringLiteral("menus"),
          QString(),
          QStringLiteral("Print the main menu: number, text, check mark and enabled state of "
                         "every item."),
          {}}},
        {runPlugins,
         {QStringLiteral("plugins"),
          QString(),
          QStringLiteral("Print the plug-in report: every plug-in found, what it takes, and why "
                         "one was refused."),
          {}}},
        {runRender,
         {QStringLiteral("render"),
          QStringLiteral("PATH --out OUT.png [OPTIONS]"),
          QStringLiteral("Open PATH as the viewer would, draw one frame of the view on the GPU "
                         "and save it. Needs a display (Xvfb does)."),
          {helpEntry("--out", "OUT.png", "The file to write."),
           helpEntry("--size", "WxH", "The client size of the view; 1024x768 by default."),
           helpEntry("--fit", "N", "The fit mode N (the FitAlways setting)."),
           helpEntry("--zoom", "F", "Zoom by the factor F after the fit."),
           helpEntry("--rotate", "x|y|z:DEG",
                     "Turn the picture DEG degrees about an axis; may repeat."),
           helpEntry("--twin", "", "Show two pages side by side."),
           helpEntry("--loupe", "X,Y", "Show the loupe at the client point X,Y."),
           helpEntry("--tex-size", "N", "The texture size setting (TexSize)."),
           helpEntry("--file-list", "", "Draw the file list panel."),
           helpEntry("--thumbnails", "", "Draw the thumbnail panel with its thumbnails."),
           helpEntry("--seek-bar", "", "Draw the image seek bar, unfolded."),
           helpEntry("--info", "", "Draw the image information window."),
           helpEntry("--filter", "NAME", "Draw through the effect file NAME, e.g. grayscale.fx."),
           helpEntry("--base-texture", "FILE",
                     "Combine the picture with the base texture FILE of BaseTextures/.")}}},
        {runSettings,
         {QStringLiteral("settings"),
          QStringLiteral("[--set Section.Key=value]..."),
          QStringLiteral("Print every effective setting as Section.Key=value. With --set, check "
                         "the values as the settings dialog does and write them only when every "
                         "one is accepted."),
          {helpEntry("--set", "Section.Key=value", "A setting to write; may repeat.")}}},
        {runThumb,
         {QStringLiteral("thumb"),
          QStringLiteral("key|get|create|optimize|verify ..."),
          QStringLiteral("The thumbnail database of the settings folder's configuration."),
          {helpEntry("key", "PATH", "Print the key the entry PATH is stored under."),
           helpEntry("get", "PATH --out OUT.png [--no-make]",
                     "Write the stored thumbnail of PATH, making and storing it first unless "
                     "--no-make is given."),
           helpEntry("create", "DIR", "Make the thumbnails of everything below DIR."),
           helpEntry(
               "optimize", "[--drop-optical] [--drop-remote]",
               "Rewrite the database without unused space, optionally dropping the entries of "
               "optical and remote drives."),
           helpEntry("verify", "[DB]",
                     "Check every record of the database (or of the file DB).")}}},
    };
    // Handed out by reference, not copied: a pointer to a row of a temporary copy would dangle as
    // soon as the lookup returned.
    return table;
}

// Builds a new page at each call, from the table and the fixed texts below. main passes this
// function to runHelpOption before it creates an application object, and calls it again afterwards
// when no verb matches, so it has to work with and without one.
platform::HelpPage toolHelpPage() {
    platform::HelpPage page;
    page.program = QStringLiteral("tesuvoctl");
    page.summary = QStringLiteral("the Tesuvo image viewer's cores on the command line");
    page.synopsis = QStringLiteral("tesuvoctl VERB [ARGUMENTS]");
    // Each list element is a paragraph of its own. The exit codes given in the second are a
    // promise to scripts: 2 is what usageError returns and what main returns for a missing or
    // unknown verb, while 0 and 1 have to come from the handlers.
    page.description = {
        QStringLiteral("tesuvoctl reaches the file lists, decoders, thumbnail database, key "
                       "bindings, settings and drawing of the tesuvo viewer without its window, "
                       "for scripts and tests. It reads the same settings folder as the viewer."),
        QStringLiteral("It exits 0 on success, 1 when the work failed, 2 on a usage error.")};
    // Starts with a title and no entries, then takes the help half of each row in table order. The
    // nested entries come along, so decode brings --out, --threshold and --thumbnail with it. The
    // handlers are left out, as a page holds text only.
    platform::HelpSection verbs{QStringLiteral("VERBS"), {}};
    for (const ToolVerb& verb : toolVerbs()) verbs.entries << verb.help;
    // The finished section is copied into the page, so the loop has to come first; an entry added
    // to the local section after this would not appear. Sections keep the order in which they are
    // appended: verbs, options, environment.
    page.sections << verbs;
    // These entries come from the platform code, not from the table, because they belong to the
    // program as a whole and not to one verb. main looks for a help option in the first argument
    // only.
    page.sections << platform::HelpSection{QStringLiteral("OPTIONS"),
                                           platform::helpOptionEntries()};
    // Describes the variable without reading it, so the page is the same whether it is set or not.
    page.sections << platform::HelpSection{
        QStringLiteral("ENVIRONMENT"),
        {helpEntry("TESUVO_HOME", "",
                   "When set, this folder is both the settings and the cache folder.")}};
    page.seeAlso = {QStringLiteral("tesuvo(1)")};
    return page;
}

}  // namespace tesuvo::tools
