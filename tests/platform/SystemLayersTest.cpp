// The small operating-system layers: dynamic libraries, ELF sections, folders, random generators.
#include "platform/DynamicLibrary.h"
#include "platform/ElfSection.h"
#include "platform/MpvLibrary.h"
#include "platform/Paths.h"
#include "platform/Random.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesuvo::platform {
namespace {

// Follows a library from opening through lookup, move and failure, using the C math library as one
// that a glibc system has.
TEST(DynamicLibrary, OpensLooksUpAndReportsErrors) {
    DynamicLibrary math;
    ASSERT_TRUE(math.open("libm.so.6")) << math.errorString().toStdString();
    auto cosine = math.symbol<double (*)(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    // A failed lookup has to leave a message behind while the library stays open.
    EXPECT_EQ(math.rawSymbol("no_such_symbol_anywhere"), nullptr);
    EXPECT_FALSE(math.errorString().isEmpty());

    // Moving hands the library over and leaves the source closed, so two objects never hold the
    // same handle.
    DynamicLibrary moved = std::move(math);
    EXPECT_FALSE(math.isOpen());
    EXPECT_TRUE(moved.isOpen());

    DynamicLibrary missing;
    EXPECT_FALSE(missing.open("/nonexistent/library.spi"));
    EXPECT_FALSE(missing.errorString().isEmpty());
    // dlsym treats a null handle on Linux as a search through the whole program, where "cos" may
    // well be found, so a library that failed to open has to answer null itself.
    EXPECT_EQ(missing.rawSymbol("cos"), nullptr);
}

// A section of this test program's own file, read back without loading anything.
__attribute__((used, section(".tesuvo_test_note"))) const char kNote[] = "note\0second part";

TEST(ElfSection, ReadsANamedSectionAndRefusesWhatIsNotThere) {
    // On Linux this link leads to the running executable, so the test finds its own section
    // wherever it was built.
    const QString self = QStringLiteral("/proc/self/exe");
    const std::optional<QByteArray> note = readElfSection(self, ".tesuvo_test_note");
    ASSERT_TRUE(note.has_value());
    // The whole section; an address-sanitizer build pads its globals with zeros after them.
    ASSERT_GE(note->size(), qsizetype(sizeof(kNote)));
    // kNote is 17 bytes: "note", a zero, the 11 characters of "second part" and the final zero.
    // Both sides use the explicit length, because a conversion from a plain C string would stop
    // after "note".
    EXPECT_EQ(note->left(sizeof(kNote)), QByteArray(kNote, sizeof(kNote)));
    // The number of zeros after the note must equal the number of bytes there, so anything but
    // padding fails.
    EXPECT_EQ(note->mid(sizeof(kNote)).count('\0'), note->size() - qsizetype(sizeof(kNote)));
    EXPECT_FALSE(readElfSection(self, ".no_such_section").has_value());

    QTemporaryDir dir;
    QFile original(self);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray program = original.readAll();
    // The damaged files fail at different depths: no ELF signature, a header that points to a
    // section table beyond the end, a cut through the middle of the program, and no bytes to read
    // at all. Each must give no value instead of reading past the data.
    const struct {
        const char* name;
        QByteArray bytes;
    } broken[] = {
        {"text", "not an ELF file at all"},
        {"header only", program.left(64)},
        {"cut before the section table", program.left(program.size() / 2)},
        {"empty", QByteArray()},
    };
    for (const auto& file : broken) {
        const QString path = dir.filePath(QString::fromLatin1(file.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.bytes);
        // Closing flushes the bytes; without it the reader could see a shorter file than the case
        // intends.
        out.close();
        EXPECT_FALSE(readElfSection(path, ".tesuvo_test_note").has_value()) << file.name;
    }
    EXPECT_FALSE(readElfSection(dir.filePath("missing"), ".tesuvo_test_note").has_value());
}

TEST(MpvLibrary, SoundIsReachableThroughADeviceOrAServer) {
    // With sound devices present the first expectation of "not reachable" could not hold, so the
    // test is limited to machines without them.
    if (QFileInfo::exists("/dev/snd")) GTEST_SKIP() << "this machine has sound devices";
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"), pulse = qgetenv("PULSE_SERVER"),
                     pipewire = qgetenv("PIPEWIRE_REMOTE");
    QTemporaryDir session;
    // Points the session folder at an empty one and clears both server variables, so that a sound
    // server of the real session does not count.
    qputenv("XDG_RUNTIME_DIR", session.path().toUtf8());
    qunsetenv("PULSE_SERVER");
    qunsetenv("PIPEWIRE_REMOTE");
    EXPECT_FALSE(soundReachable());
    QDir(session.path()).mkpath("pulse");
    QFile socket(session.filePath("pulse/native"));
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));  // stands for the server's socket
    EXPECT_TRUE(soundReachable());
    // The file goes away before the variable is set, so the next result rests on the variable
    // alone. The host name is a reserved example, so no connection can be behind the answer.
    QFile::remove(session.filePath("pulse/native"));
    qputenv("PULSE_SERVER", "tcp:sound.example:4713");
    EXPECT_TRUE(soundReachable());
    // qgetenv gives a null array for a variable that was not set, and such a variable is removed
    // again. One that was set but empty is put back as empty.
    const auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("XDG_RUNTIME_DIR", runtime);
    restore("PULSE_SERVER", pulse);
    restore("PIPEWIRE_REMOTE", pipewire);
}

TEST(Paths, TesuvoHomeIsTheSettingsAndCacheFolder) {
    QTemporaryDir home;
    // The environment is filled in by hand and passed in, so the results do not depend on the
    // variables of the user who runs the tests.
    PathsEnvironment environment;
    environment.tesuvoHome = home.path();
    const Paths paths("/usr/bin", environment);
    EXPECT_EQ(paths.programDir(), "/usr/bin/");
    EXPECT_EQ(paths.settingsDir(), home.path() + "/");
    EXPECT_EQ(paths.cacheDir(), home.path() + "/");
    EXPECT_EQ(paths.settingsFile(), home.path() + "/Tesuvo.ini");
    EXPECT_EQ(paths.tempDir(), home.path() + "/TesuvoTemp/");
    // The home setting moves settings, cache and temporary files, but the plugins stay beside the
    // program. Folder results end in a slash, so file names can be appended directly.
    EXPECT_EQ(paths.pluginDir(), "/usr/bin/DefaultSPIs/");
}

TEST(Paths, InstalledProgramUsesTheUserFolders) {
    PathsEnvironment environment;
    environment.home = "/home/user";
    const Paths defaults("/usr/bin", environment);
    EXPECT_FALSE(defaults.isPortable());
    EXPECT_EQ(defaults.settingsDir(), "/home/user/.config/tesuvo/");
    EXPECT_EQ(defaults.cacheDir(), "/home/user/.cache/tesuvo/");

    // The XDG folders win over the ones derived from home, which is still set. One is given
    // without a trailing slash and one with it; both must yield exactly one slash before "tesuvo".
    environment.xdgConfigHome = "/cfg";
    environment.xdgCacheHome = "/cache/";
    const Paths xdg("/usr/bin", environment);
    EXPECT_EQ(xdg.settingsDir(), "/cfg/tesuvo/");
    EXPECT_EQ(xdg.cacheDir(), "/cache/tesuvo/");
}

TEST(Paths, WritableProgramFolderIsPortable) {
    QTemporaryDir program;
    PathsEnvironment environment;
    // A home folder is given as well, to show that a writable program folder takes precedence over
    // it.
    environment.home = "/home/user";
    const Paths paths(program.path(), environment);
    EXPECT_TRUE(paths.isPortable());
    EXPECT_EQ(paths.settingsDir(), program.path() + "/");
    EXPECT_EQ(paths.thumbDir(), program.path() + "/TesuvoThumb/");
}

TEST(Random, SimpleGeneratorFollowsItsConstants) {
    // From state 1 the first step gives 214013 + 2531011 = 2745024, and dropping the low 16 bits
    // leaves 41.
    SimpleRandom::Engine engine{1};
    // state = state * 214013 + 2531011; value = bits 16..30.
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) EXPECT_EQ(engine.next(), value);

    // The static functions share one generator, so seeding is needed to restart it; it must then
    // give the same first value as the separate engine.
    SimpleRandom::seed(1);
    EXPECT_EQ(SimpleRandom::next(), 41);
}

TEST(Random, TransitionGeneratorIsSeededAndInRange) {
    TransitionRandom::seed(5489);
    const double first = TransitionRandom::uniform(0.0, 1.0);
    // Seeding again has to restart the sequence, so the same range gives exactly the same number;
    // hence the comparison without a tolerance.
    TransitionRandom::seed(5489);
    EXPECT_EQ(TransitionRandom::uniform(0.0, 1.0), first);
    for (int i = 0; i < 100; ++i) {
        // The lower bound may be returned, the upper one may not.
        const double value = TransitionRandom::uniform(-2.0, 3.0);
        EXPECT_GE(value, -2.0);
        EXPECT_LT(value, 3.0);
    }
}

}  // namespace
}  // namespace tesuvo::platform
