// Command-line switches, screen-saver mode and what start-up opens.
#include "app/CommandLineInfo.h"
#include "app/StartupDecision.h"

#include <gtest/gtest.h>

namespace tesuvo::app {
namespace {

using Shell = CommandLineInfo::ShellCommand;

// Each row states the full parse result, so a switch that disturbs an unrelated flag fails too.
// The first argument that is not a switch becomes the file name and turns FileNew into FileOpen;
// later ones are dropped, as "-pt x y z" keeps only "x".
TEST(CommandLineInfo, SwitchTable) {
    struct Case {
        QStringList arguments;
        QString fileName;
        Shell shell;
        // Set by "-p" alone. "-pt" leaves it false, so the whole word has to match, not its first
        // letter.
        bool preview;
        // Starts true and is cleared by "-s", "/s" and "-p". "-c" leaves it true, so by these
        // fields a configure run looks the same as a start without switches.
        bool noScreenSaverSwitch;
        bool embedded;
        bool automated;
        // True unless "-dde", "-embedding" or "-AUTOMATION" is given.
        bool oleUserControl;
    };
    // The register and unregister words match in either case, while "s" and "dde" are exact. An
    // unknown word after a dash is skipped and the scan goes on, so "-whatever a b" opens "a";
    // after a slash it is taken as a path.
    const Case cases[] = {
        {{}, "", Shell::FileNew, false, true, false, false, true},
        {{"/pictures/a.jpg"}, "/pictures/a.jpg", Shell::FileOpen, false, true, false, false, true},
        {{"-s"}, "", Shell::FileNew, false, false, false, false, true},
        {{"/s"}, "", Shell::FileNew, false, false, false, false, true},
        {{"-p", "12345"}, "12345", Shell::FileOpen, true, false, false, false, true},
        {{"-c"}, "", Shell::FileNew, false, true, false, false, true},
        {{"-pt", "x", "y", "z"}, "x", Shell::FileOpen, false, true, false, false, true},
        {{"-S"}, "", Shell::FileNew, false, true, false, false, true},  // exact: S is not s
        {{"-REGSERVER"}, "", Shell::Register, false, true, false, false, true},
        {{"/Register"}, "", Shell::Register, false, true, false, false, true},
        {{"-unregister"}, "", Shell::Unregister, false, true, false, false, true},
        {{"-Unregserver"}, "", Shell::Unregister, false, true, false, false, true},
        {{"-dde"}, "", Shell::Dde, false, true, false, false, false},
        {{"-DDE"}, "", Shell::FileNew, false, true, false, false, true},  // exact only
        {{"-embedding"}, "", Shell::FileNew, false, true, true, false, false},
        {{"-AUTOMATION"}, "", Shell::FileNew, false, true, false, true, false},
        {{"-whatever", "a", "b"}, "a", Shell::FileOpen, false, true, false, false, true},
        {{"/not-a-switch"}, "/not-a-switch", Shell::FileOpen, false, true, false, false, true},
    };
    for (const Case& c : cases) {
        const CommandLineInfo info = CommandLineInfo::parse(c.arguments);
        const std::string label = c.arguments.join(' ').toStdString();
        EXPECT_EQ(info.fileName, c.fileName) << label;
        EXPECT_EQ(info.shellCommand, c.shell) << label;
        EXPECT_EQ(info.previewRequest, c.preview) << label;
        EXPECT_EQ(info.noScreenSaverSwitch, c.noScreenSaverSwitch) << label;
        EXPECT_EQ(info.runEmbedded, c.embedded) << label;
        EXPECT_EQ(info.runAutomated, c.automated) << label;
        EXPECT_EQ(info.oleUserControl, c.oleUserControl) << label;
    }
}

// The word is kept with its dashes, and a file name before it does not end the scan: "a.jpg -S"
// reports "-S". The result is empty when no unknown switch was met.
TEST(CommandLineInfo, TheFirstUnknownSwitchIsNamedAsGiven) {
    const std::pair<QStringList, QString> cases[] = {
        {{"-s", "/pictures/a.jpg", "-p"}, ""},
        {{"--bogus-option", "-x"}, "--bogus-option"},
        {{"a.jpg", "-S"}, "-S"},  // switch words are exact where the table says so
        {{"/dde"}, ""},
        {{"-DDE"}, "-DDE"},
    };
    for (const auto& [arguments, unknown] : cases)
        EXPECT_EQ(CommandLineInfo::parse(arguments).unknownSwitch, unknown)
            << arguments.join(' ').toStdString();
}

TEST(CommandLineInfo, ExistingPathThatLooksLikeASwitchIsOpened) {
    // "/tmp" is no switch word; "/s" would be one unless such a path exists. The root folder
    // always exists, so "/" followed by nothing stays a path too.
    EXPECT_EQ(CommandLineInfo::parse({"/"}).fileName, "/");
    EXPECT_EQ(CommandLineInfo::parse({"/tmp"}).fileName, "/tmp");
}

// Only the suffix of the last path component counts, in any case, and it needs a name before it.
// So ".scr" alone, "tesuvo.scrx" and a program inside a folder called "a.scr" are ordinary starts.
TEST(ScreenSaverMode, ProgramNameTable) {
    struct Case {
        const char* name;
        bool screenSaver;
    };
    const Case cases[] = {
        {"tesuvo", false},           {"tesuvo.scr", true},     {"Tesuvo.SCR", true},
        {"/opt/t/Tesuvo.ScR", true}, {".scr", false},          {"tesuvo.scr.bak", false},
        {"tesuvo.scrx", false},      {"/a.scr/tesuvo", false}, {"x.", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isScreenSaverProgramName(QString::fromLatin1(c.name)), c.screenSaver) << c.name;
}

TEST(StartupPath, PluginFolderGoesFirstOnPath) {
    // The folder's trailing slash is dropped and a colon joins it to the old value, so the plugin
    // folder is searched before "/usr/bin".
    EXPECT_EQ(searchPathWithPluginFolderFirst("/opt/tesuvo/DefaultSPIs/", "/usr/bin:/bin"),
              "/opt/tesuvo/DefaultSPIs:/usr/bin:/bin");
    // Never an empty element, which would search the current folder.
    EXPECT_EQ(searchPathWithPluginFolderFirst("/opt/tesuvo/DefaultSPIs/", ""),
              "/opt/tesuvo/DefaultSPIs");
}

// Outside screen-saver mode the last path is ignored: without an argument the program folder is
// opened even though "/last/" is given. In screen-saver mode the last path is what gets opened,
// with the program folder as the fallback when it is empty.
TEST(StartupOpen, DecisionTable) {
    using Action = StartupOpenPlan::Action;
    struct Case {
        const char* label;
        bool screenSaver;
        QStringList arguments;
        QString lastPath;
        bool openLastImageAuto;
        Action action;
        QString path;
        // Checked against two fields of the plan, because showing the help and leaving
        // screen-saver mode go together in each row.
        bool help;
        // True only for a normal start without a path while openLastImageAuto is on; naming a path
        // or turning the setting off clears it.
        bool lastImageRequest;
    };
    const QString program = "/opt/tesuvo/";
    const Case cases[] = {
        {"normal, no path", false, {}, "/last/", true, Action::Open, program, false, true},
        {"normal, no path, no reopen",
         false,
         {},
         "/last/",
         false,
         Action::Open,
         program,
         false,
         false},
        {"normal with a path",
         false,
         {"/a.jpg"},
         "/last/",
         true,
         Action::Open,
         "/a.jpg",
         false,
         false},
        {"saver preview", true, {"-p", "123"}, "/last/", true, Action::Quit, "", false, false},
        {"saver run",
         true,
         {"-s"},
         "/last/",
         true,
         Action::OpenAsScreenSaver,
         "/last/",
         false,
         false},
        {"saver run, nothing to show", true, {"-s"}, "", true, Action::Open, program, true, false},
        {"saver configure", true, {"-c"}, "/last/", true, Action::Open, "/last/", true, false},
        {"saver, no switch", true, {}, "/last/", true, Action::Open, "/last/", true, false},
    };
    for (const Case& c : cases) {
        StartupOpenInput input;
        input.screenSaverMode = c.screenSaver;
        // The real parser supplies the input, so a change in how "-p", "-s" or "-c" is read can
        // fail rows here as well.
        input.commandLine = CommandLineInfo::parse(c.arguments);
        input.lastPathName = c.lastPath;
        input.programDir = program;
        input.openLastImageAuto = c.openLastImageAuto;
        const StartupOpenPlan plan = decideStartupOpen(input);
        EXPECT_EQ(plan.action, c.action) << c.label;
        // A quitting plan opens nothing, so its path is left unchecked and the empty string in
        // that row is only a filler.
        if (c.action != Action::Quit) {
            EXPECT_EQ(plan.path, c.path) << c.label;
        }
        EXPECT_EQ(plan.showScreenSaverHelp, c.help) << c.label;
        EXPECT_EQ(plan.leaveScreenSaverMode, c.help) << c.label;
        EXPECT_EQ(plan.openLastImageRequest, c.lastImageRequest) << c.label;
    }
}

}  // namespace
}  // namespace tesuvo::app
